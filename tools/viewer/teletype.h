// Plays a display file onto the 80 x 25 screen page the way a caller's
// terminal shows it: characters at a cursor that moves on, wraps after
// column 80 (deferred, as ANSI terminals do, so a full 80-character line
// followed by CR LF takes one row) and scrolls the page up past row 25.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "tools/viewer/display_codes.h"

namespace tal::viewer {

inline constexpr int kStartAttr = 0x07;  // light grey on black, as a terminal starts
inline constexpr std::string_view kPausePrompt = "Press any key to continue...";
inline constexpr std::string_view kEndPrompt = "End of file - press any key...";

// Waits for a key; returns false when the caller wants to stop viewing.
using KeyWait = std::function<bool()>;

class Teletype {
 public:
  Teletype();

  // Plays the tokens; each pause shows kPausePrompt at the cursor (on that
  // row, moved left as far as it must to fit), waits and puts the covered
  // cells back. Returns false when a wait asked to stop.
  bool Play(const std::vector<DisplayToken>& tokens, const KeyWait& wait);
  // Shows kEndPrompt on a row of its own after the text and waits, unless
  // nothing was drawn since the last pause (the caller has seen it all and
  // the viewer ends at once).
  void FinalWait(const KeyWait& wait);

  int Row() const { return row_; }
  int Col() const { return col_; }
  int Attr() const { return attr_; }

 private:
  void Put(unsigned char c);
  void Text(std::string_view text);
  void NewLine();
  void Clear();
  bool Pause(const KeyWait& wait);

  int row_ = 1;
  int col_ = 1;
  bool wrapPending_ = false;
  int attr_ = kStartAttr;
  bool drawnSincePause_ = false;
};

}  // namespace tal::viewer
