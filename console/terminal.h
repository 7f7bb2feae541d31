// The terminal back-end: a renderer that turns the cell page into ECMA-48 /
// xterm output (only what changed since the last frame), and the terminal
// device itself (raw mode, alternate screen, restore on every exit path,
// reading input bytes).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/colour.h"
#include "console/screen.h"

namespace tal {

// Whether a terminal called term can position the cursor. No terminal
// database is read: every common terminal emulator and console is
// ECMA-48 / xterm compatible; the names that are not (unset, "dumb",
// "unknown", hard-copy and glass teletypes, Emacs' inferior shell) are
// refused.
bool TermCanPosition(std::string_view term);

// Whether a terminal called term reports mouse presses in the xterm way.
// Every emulator does; the Linux console (without a mouse daemon of its own
// kind) and the hardware VT terminals do not.
bool TermReportsMouse(std::string_view term);

// What a program that needs the whole page shows in a terminal of rows x cols
// that is smaller than 80 x 25: the needed and the actual size, in lines no
// wider than cols (broken at blanks).
std::vector<std::string> SizeNoticeLines(int rows, int cols);
// The bytes that clear the terminal and show SizeNoticeLines centred, with
// the cursor hidden.
std::string SizeNotice(int rows, int cols);

// One picture of the page as the terminal should show it.
struct Frame {
  std::array<Cell, kScreenRows * kScreenCols> cells{};
  int cursorRow = 1;
  int cursorCol = 1;
  bool cursorVisible = true;
  bool cursorTall = false;  // insert-mode shape: block; else underline
};

// Produces the bytes that bring a terminal from the last frame it was sent to
// a new one. Knows what the terminal shows, its SGR state and where its
// cursor is. A terminal smaller than the page shows the top-left part.
//
// A band of rows that moved up or down (a window scrolled by a line or a
// few) is sent as a terminal scroll of those rows between margins (DECSTBM,
// then index or reverse index) when that saves clearly more cells than it
// costs; the cells that did not move with the band (a frame's scroll track,
// the rows the scroll uncovered) then go out as any other change.
class Renderer {
 public:
  explicit Renderer(ColourDepth depth);

  // The next Render clears the terminal and sends every cell, the cursor's
  // shape and visibility included (the terminal may have been given to
  // something else meanwhile).
  void Invalidate();
  // The terminal's size, when known (cells beyond it are not sent).
  void SetTerminalSize(int rows, int cols);
  // Appends to out what turns the terminal's picture into frame.
  void Render(const Frame& frame, std::string& out);

 private:
  static constexpr int kSgrDefault = -2;  // no attribute: the terminal's own colours

  void MoveTo(int row, int col, std::string& out);
  // Looks for a band of the visible rows (rows x cols) that frame shows
  // shifted against shown_; when one pays, sends the scroll, moves shown_'s
  // rows with it and marks in sendAll the rows it uncovered (blank in the
  // terminal's default colours, which no cell stands for).
  void ScrollBand(const Frame& frame, int rows, int cols,
                  std::array<bool, kScreenRows>& sendAll, std::string& out);

  ColourDepth depth_;
  Frame shown_{};
  bool valid_ = false;
  int attr_ = -1;              // attribute the terminal's SGR state shows; -1 unknown,
                               // kSgrDefault after an SGR reset
  int row_ = -1, col_ = -1;    // terminal cursor; -1 unknown
  int cursorShown_ = -1;       // -1 unknown, 0 hidden, 1 shown
  int shape_ = -1;             // last DECSCUSR value sent
  int termRows_ = kScreenRows, termCols_ = kScreenCols;
};

// The controlling terminal on standard input and output. At most one is open.
namespace terminal {

// Ensures a UTF-8 locale for the glyphs, saves the terminal state, enters
// raw mode and (when asked) the alternate screen, enables bracketed paste,
// and installs the restoring exit and signal handlers. False when standard
// input is not a terminal or its state cannot be read or set.
bool Open(bool alternateScreen = true);
// Restores the terminal as Open found it (safe to call more than once).
void Close();
bool IsOpen();

// Writes all of bytes (retrying short writes and interruptions).
void Write(std::string_view bytes);

// Waits up to timeoutMs (0 = no wait, -1 = forever) for input and appends
// what is there to out. Returns false when the input has ended (hang-up).
bool Read(std::string& out, int timeoutMs);

// The terminal's size; false when it cannot be read.
bool Size(int& rows, int& cols);

// Set by SIGWINCH and after a stop and continue; cleared by the call.
bool TakeRedrawRequest();

// Enables or disables mouse reports (presses, releases and movement with a
// button down, in the SGR form); every path out of the program (Close, exit(),
// the signals Open handles) switches them off again.
void EnableMouse(bool on);

// Leaves raw mode and the alternate screen for an outside program that uses
// the terminal, and comes back afterwards (the next frame repaints everything).
void Suspend();
void Resume();

// From the call on, SIGHUP and SIGTERM no longer end the program at once:
// the handler notes the signal, and the program ends at its next wait for
// input, between two of its steps, after it has put away what it holds.
void DeferEndSignals();
// The signal noted while deferred (SIGHUP or SIGTERM), 0 when none came.
int EndSignal();

}  // namespace terminal
}  // namespace tal
