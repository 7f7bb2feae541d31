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
  // The note that talview stands in for a DOS viewer has been shown.
  bool viewerNoteShown = false;
};

// How a screen (or the whole run) ended. A failure carries its fatal message,
// which only the program's top level shows, once every table, index and
// lock on the way up has been released by its owner: no lock is held while
// the sysop reads. kEnded is a hang-up or SIGTERM (EndSignal, console/
// input.h): the screen left at once, writing nothing more.
class Outcome {
 public:
  enum class State { kDone, kFailed, kEnded, kNotConfigured };

  static Outcome Done() { return Outcome(State::kDone); }
  // code: the DOS error number for kSystem, the table status for kTable.
  static Outcome Failed(FailKind kind, std::string text, int code);
  static Outcome Ended() { return Outcome(State::kEnded); }
  // First-time setup was left: nothing was written.
  static Outcome NotConfigured() { return Outcome(State::kNotConfigured); }

  State state() const { return state_; }
  bool done() const { return state_ == State::kDone; }
  // The fatal message, completed (data/fatal_error.h).
  std::string Message() const { return FatalErrorText(kind_, text_, code_); }
  // For a failure that a missing permission may explain, keeps the cause
  // line of the file its message names (dos/access_note.h).
  void NoteAccessCause(const std::string& programDir, const std::string& wildcatDir) const;

 private:
  explicit Outcome(State state) : state_(state) {}

  State state_;
  FailKind kind_ = FailKind::kPlain;
  std::string text_;
  int code_ = 0;
};

// A failure of the file layer: text completed by the DOS error number set now.
Outcome SystemFailure(std::string text);

// Syncs the named files of dir to the disk, so that a change the sysop was
// shown as done survives a crash of the machine too. Returns the first name
// that failed (the DOS error number set), nullptr when all went.
const char* SyncFiles(const std::string& dir, std::initializer_list<const char*> names);

// Whether the program is to end (a hang-up or SIGTERM): a loop that would
// wait for the sysop again leaves instead.
bool Ending();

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

// Stops the clock, gives back the screen size found at start and clears the
// page in light grey on black, for the program's end.
void RestoreStartScreen(const SetupApp& app);

// RestoreStartScreen, then the program ends with status 0 (the sixth stacked
// message window, which cannot be shown). The console session restores the
// terminal on the way out.
[[noreturn]] void ProgramExit(const SetupApp& app);

// The program's end for outcome: a failure's message in a message prompt on
// red, at most 75 wide, waiting for a key (not after a hang-up); then the
// start screen back. Returns the exit status: 0, or 128 + the signal for a
// hang-up (129) or SIGTERM (143).
int EndProgram(SetupApp& app, const Outcome& outcome);

}  // namespace tal
