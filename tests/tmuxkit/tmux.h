// Runs a program in a real terminal for screen tests: a private tmux server
// (its own socket, an empty configuration, status bar off), one 80 x 25 pane,
// keys sent by name or as raw bytes, and the pane read back as code page 437
// characters plus attribute bytes, the same grid the program drew.
//
// Waiting never sleeps blindly: every Wait* polls the pane until the condition
// holds or a deadline passes, and reports which.
//
// tmux may not read the last output of a program that ends at once: to read
// what such a program wrote, run it under a shell that stays a moment
// (ReportingEnd), and wait for "END status=".
//
//   tmuxkit::Terminal t({testkit::BuiltProgram("screen_probe"), "keys"});
//   ASSERT_TRUE(t.WaitForText("READY"));
//   t.SendKeys({"S-Up"});
//   ASSERT_TRUE(t.WaitForTitle("k=1"));
//   tmuxkit::Grab g = t.Capture();
//   EXPECT_EQ(g.Attr(1, 1), 0x1F);
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tmuxkit {

// Whether a tmux binary can be run here (tests skip themselves otherwise).
bool TmuxAvailable();

// The argv that runs program with args (a blank-separated tail, "" for none)
// under a shell that prints "END status=N" when it ends and stays a moment,
// so that its last screen and its exit status can be read.
std::vector<std::string> ReportingEnd(const std::string& program, const std::string& args = "");

struct StartOptions {
  int cols = 80;
  int rows = 25;
  std::string term = "tmux-256color";   // TERM inside the pane
  std::string cwd;                      // "" = the test's current directory
  std::map<std::string, std::string> env;  // added to TERM, LANG=C.UTF-8, ESCDELAY=25
};

// What the pane showed: characters as code page 437 bytes (a blank where the
// pane holds a character outside code page 437) and attribute bytes decoded
// from the pane's colours (fg | bg << 4 | blink << 7; bold with fg 0-7 adds 8).
struct Grab {
  int rows = 0;
  int cols = 0;
  std::vector<std::string> text;        // rows strings of cols code page 437 bytes
  std::vector<std::vector<int>> attrs;  // rows x cols attribute bytes
  std::vector<std::string> utf8;        // the pane's lines as tmux gave them

  int Char(int row, int col) const;  // 1-based
  int Attr(int row, int col) const;  // 1-based
  // The cells of one row (1-based) from col, count cells, as code page 437.
  std::string Text(int row, int col = 1, int count = -1) const;
};

// Turns the output of `tmux capture-pane -p -e -N` into a Grab. SGR state
// carries from one line to the next. Exposed for its own test.
Grab ParseCapture(std::string_view capture, int rows, int cols);

class Terminal {
 public:
  // Starts argv (argv[0] a path) in a new private tmux server. ok() tells
  // whether the pane is up.
  explicit Terminal(const std::vector<std::string>& argv,
                    const StartOptions& options = {});
  // Kills the server (and the program, if it still runs).
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool ok() const { return ok_; }

  // Key names as tmux send-keys knows them ("Up", "S-F1", "C-IC", "BTab",
  // "Escape", "M-c", "Enter"); all names of one call arrive in one read.
  void SendKeys(const std::vector<std::string>& names);
  // Raw bytes, sent as they stand.
  void SendBytes(std::string_view bytes);
  // Literal UTF-8 text, no key-name parsing.
  void SendText(std::string_view utf8);

  // Polls until the pane's text contains text / the pane title equals title /
  // the program has ended. Deadline in milliseconds.
  bool WaitForText(std::string_view text, int timeoutMs = 5000);
  bool WaitForTitle(std::string_view title, int timeoutMs = 5000);
  bool WaitForTitleStart(std::string_view prefix, int timeoutMs = 5000);
  bool WaitForExit(int timeoutMs = 5000);
  // Polls until the count cells from (row, col) show something other than
  // what they show now (a clock, a progress line).
  bool WaitForChange(int row, int col, int count, int timeoutMs = 5000);
  // Polls until two captures 50 ms apart match.
  bool WaitForStable(int timeoutMs = 5000);

  Grab Capture();
  std::string Title();
  // Exit status once the program has ended and tmux has reaped it, else -1;
  // 128 + the signal's number when a signal ended it, as a shell reports it.
  int ExitStatus();
  // Cursor position (1-based), and whether the cursor is shown.
  int CursorRow();
  int CursorCol();
  bool CursorShown();
  // Whether the pane is on its alternate screen.
  bool AlternateScreen();
  // The pane's process id (0 when unknown), to send it a signal.
  int Pid();
  // Runs one tmux command against this server and returns its output.
  std::string Tmux(const std::vector<std::string>& args, int* status = nullptr);

 private:
  std::string Display(const std::string& format);

  std::string socket_;
  std::string conf_;
  bool ok_ = false;
};

}  // namespace tmuxkit
