// The monitor's status window: six double frames drawn smallest first, two
// banner lines, a separator, and status lines from row 11 on; at the end the
// frames shrink away and the screen as it was comes back.
//
// Geometry (rows and columns 1-based): frame k (k = 5 ... 0) runs from
// (7 + k, 14 + 3k) to (20 - k, 64 - 3k); banner at rows 8 and 9, column 16;
// separator at row 10 from column 14; status lines at column 16.
//
// Without a terminal the window is not drawn and nothing pauses; every status
// line (not the banner) goes to an echo stream as one text line instead.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace tal {

inline constexpr int kAttrFrame = 25;   // frames and window background
inline constexpr int kAttrBanner = 31;
inline constexpr int kAttrStatus = 27;  // ordinary status lines
inline constexpr int kAttrError = 28;   // error lines

inline constexpr int kWindowTop = 7;
inline constexpr int kWindowLeft = 14;
inline constexpr int kWindowBottom = 20;
inline constexpr int kWindowRight = 64;
inline constexpr int kStatusColumn = kWindowLeft + 2;
inline constexpr int kFirstStatusRow = kWindowTop + 4;
inline constexpr int kFrameCount = 6;

inline constexpr std::string_view kBannerLine1 = "TALLIVOS drop carrier monitor 1.0";
inline constexpr std::string_view kBannerLine2 = "Counts and sanctions dropped calls";

struct StatusWindowOptions {
  bool draw = true;            // draw on the screen page
  bool pause = true;           // the frames' timer-tick pauses
  std::FILE* echo = nullptr;   // status lines as text lines (headless mode)
};

class StatusWindow {
 public:
  explicit StatusWindow(StatusWindowOptions options) : options_(options) {}
  StatusWindow(const StatusWindow&) = delete;
  StatusWindow& operator=(const StatusWindow&) = delete;

  // Saves the screen and draws the frames, banner and separator.
  void Open();
  // Writes text at the current status line; the line does not advance.
  void Show(std::string_view text, int attr);
  void Advance() { ++line_; }
  // Show, then Advance.
  void Print(std::string_view text, int attr = kAttrStatus) {
    Show(text, attr);
    Advance();
  }
  // Restores the saved screens newest first and puts the cursor at (23, 1).
  void Close();

  int line() const { return line_; }

 private:
  void Pause(int ticks);

  StatusWindowOptions options_;
  std::vector<std::vector<Cell>> saves_;
  int line_ = kFirstStatusRow;
};

}  // namespace tal
