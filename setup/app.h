// The setup program's run-wide state and its two ways out.
//
// Every screen of TALSETUP works on one SetupApp: the colour table chosen at
// start, the stack of message windows with the key reader of the dialogs,
// the program directory, the configuration values it edits in place and the
// table open mode that follows from them. Screens take it by reference; no
// screen keeps state of its own between calls.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "console/dialogs.h"
#include "data/config.h"
#include "data/fatal_error.h"
#include "dbase/dbase.h"

namespace tal {

// What start-up found on the screen and gives back at program exit.
struct StartScreen {
  int cursorStart = 0;
  int cursorEnd = 0;
  int videoMode = 3;
  int page = 0;
  int rows = 25;
  int cols = 80;
};

class SetupApp {
 public:
  // colour selects the colour set of the colour table, else the monochrome
  // set. A sixth stacked message window ends the program (ProgramExit).
  explicit SetupApp(bool colour);
  SetupApp(const SetupApp&) = delete;
  SetupApp& operator=(const SetupApp&) = delete;

  // Attribute fg/bg from the colour table.
  int Attr(int fg, int bg) const { return colours(fg, bg); }

  ColourTable colours;
  MsgWindowStack windows;
  DialogKeyReader reader;
  StartScreen start;
  std::string programDir;  // ends in "/"
  ConfigRecord config;
  int openMode = kOpenSingle;
};

// A message prompt (console/dialogs.h) on the app's window stack: shows
// text, waits for a key or a press, returns the key.
int Ask(SetupApp& app, std::string_view hotKeys, std::string_view highlights,
        std::string_view text, int width, int background);

// The input dialog on the app's window stack.
int Input(SetupApp& app, const InputDialogRequest& request, std::string& value);

// A window's key help line: help at (row, col) in bright white on
// background, then each key's name again at its column in blinking yellow.
struct HelpKey {
  std::string_view name;
  int col;
};
void DrawKeyHelp(const SetupApp& app, std::string_view help, int row, int col, int background,
                 std::initializer_list<HelpKey> keys);

// The joining line across a double frame from column left to column right
// at row: a T at each end and the double line between them.
void DrawJoinLine(int row, int left, int right, int attr);

// Stops the clock, gives back the screen size found at start, clears the
// page in light grey on black and ends the program with status 0. The
// console session restores the terminal on the way out.
[[noreturn]] void ProgramExit(const SetupApp& app);

// The fatal-error exit: text completed by kind (data/fatal_error.h) shown in
// a message prompt on red, at most 75 wide; after a key the program ends
// through ProgramExit. code is the DOS error number for kSystem (the one
// set now when not given), the table status for kTable.
[[noreturn]] void FatalExit(SetupApp& app, FailKind kind, std::string_view text, int code);
[[noreturn]] void FatalExit(SetupApp& app, FailKind kind, std::string_view text);

}  // namespace tal
