/*
 * Runs a program inside a private tmux server so tests can read its screen. Terminal starts a
 * detached session on its own socket and issues every tmux command as a separate testkit::Run.
 * ParseCapture turns an escape-coloured capture into a Grab holding CP437 characters and PC text
 * attributes for each cell, tracking colours with Sgr. The wait helpers poll every 20 ms until a
 * condition holds or the timeout passes.
 */
#include "tests/tmuxkit/tmux.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "console/cp437.h"
#include "tests/testkit/testkit.h"

namespace tmuxkit {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(20);

// ANSI colour index to PC colour index (the mapping is its own inverse).
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Single-quotes for sh; an embedded quote closes, escapes and reopens: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

// Strips the trailing newline, carriage returns and spaces from tmux replies.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// SGR state while reading a capture.
struct Sgr {
  int fg = 7;           // ANSI index 0-7
  bool fgBright = false;
  int bg = 0;
  bool bold = false, blink = false, reverse = false;

  // Builds a PC attribute byte. Bold red on blue (fg 1, bg 4) gives 12 | 1 << 4 = 0x1C; reversed
  // it is 0x41, because the swapped background loses its bright bit.
  int Attr() const {
    int f = kAnsiToPc[fg & 7] + ((fgBright || bold) ? 8 : 0);
    int b = kAnsiToPc[bg & 7];
    if (reverse) std::swap(f, b), b &= 7;
    return f | (b << 4) | (blink ? 0x80 : 0);
  }

  void Apply(const std::vector<int>& params) {
    // An empty list (ESC[m) resets, like 0.
    if (params.empty()) {
      *this = Sgr{};
      return;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int p = params[i];
      if (p == 0) {
        *this = Sgr{};
      } else if (p == 1) {
        bold = true;
      } else if (p == 22) {
        bold = false;
      } else if (p == 5 || p == 6) {
        blink = true;
      } else if (p == 25) {
        blink = false;
      } else if (p == 7) {
        reverse = true;
      } else if (p == 27) {
        reverse = false;
      } else if (p >= 30 && p <= 37) {
        fg = p - 30, fgBright = false;
      } else if (p == 39) {
        fg = 7, fgBright = false;
      } else if (p >= 90 && p <= 97) {
        fg = p - 90, fgBright = true;
      } else if (p >= 40 && p <= 47) {
        bg = p - 40;
      } else if (p >= 100 && p <= 107) {
        bg = p - 100;
      } else if (p == 49) {
        bg = 0;
      } else if ((p == 38 || p == 48) && i + 1 < params.size()) {
        if (params[i + 1] == 5 && i + 2 < params.size()) {
          const int n = params[i + 2];
          if (p == 38) {
            fg = n & 7, fgBright = n >= 8 && n < 16;
          } else {
            bg = n & 7;
          }
          i += 2;
        } else if (params[i + 1] == 2) {
          // Skips the 2;r;g;b values so they are not read as separate codes.
          i += 4;  // direct colour: not produced by the programs
        }
      }
    }
  }
};

// Atomic so Terminals created on different threads get distinct socket names.
std::atomic<int> g_counter{0};

bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The number of a signal as tmux shows it: a number (tmux 3.3), or a name
// with or without "SIG" (later versions); 0 when unknown.
int SignalNumber(const std::string& text) {
  // "15" gives 15; "SIGTERM" and "TERM" both give 15 through glibc's abbreviation table.
  if (IsNumber(text)) return std::atoi(text.c_str());
  const std::string name = text.starts_with("SIG") ? text.substr(3) : text;
  for (int number = 1; number < NSIG; ++number) {
    const char* abbreviation = ::sigabbrev_np(number);
    if (abbreviation != nullptr && name == abbreviation) return number;
  }
  return 0;
}

}  // namespace

std::vector<std::string> ReportingEnd(const std::string& program, const std::string& args) {
  // sh gets program as $0, and args is spliced in unquoted so the shell splits it. The status line
  // is then printed, and sleep keeps the pane alive to be read.
  return {"/bin/sh", "-c", "\"$0\" " + args + "; echo \"END status=$?\"; sleep 30", program};
}

bool TmuxAvailable() {
  // A missing tmux makes Run's exec fail with 127, so this returns false.
  const auto r = testkit::Run({"tmux", "-V"});
  return r.exitCode == 0;
}

// Rows and columns are 1-based; the cast gives CP437 codes 128 to 255 rather than negatives.
int Grab::Char(int row, int col) const {
  return static_cast<unsigned char>(
      text[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)]);
}

int Grab::Attr(int row, int col) const {
  return attrs[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
}

std::string Grab::Text(int row, int col, int count) const {
  const std::string& line = text[static_cast<std::size_t>(row - 1)];
  const std::size_t from = static_cast<std::size_t>(col - 1);
  // A negative count returns the rest of the row.
  return count < 0 ? line.substr(from) : line.substr(from, static_cast<std::size_t>(count));
}

// Each newline-ended line fills one row; missing lines become blank rows, and text past cols is
// cut off. utf8 keeps the raw characters of each line.
Grab ParseCapture(std::string_view capture, int rows, int cols) {
  Grab g;
  g.rows = rows;
  g.cols = cols;
  Sgr sgr;
  std::size_t pos = 0;
  for (int r = 0; r < rows; ++r) {
    std::string chars;
    std::vector<int> attrs;
    std::string utf8;
    while (pos < capture.size() && capture[pos] != '\n') {
      const char c = capture[pos];
      if (c == '\x1b' && pos + 1 < capture.size() && capture[pos + 1] == '[') {
        std::size_t i = pos + 2;
        std::vector<int> params;
        int value = 0;
        bool any = false;
        while (i < capture.size() && ((capture[i] >= '0' && capture[i] <= '9') ||
                                      capture[i] == ';' || capture[i] == ':')) {
          // ':' is treated like ';', so "\x1b[1;31m" gives {1, 31}.
          if (capture[i] == ';' || capture[i] == ':') {
            params.push_back(value);
            value = 0;
            any = false;
          } else {
            value = value * 10 + (capture[i] - '0');
            any = true;
          }
          ++i;
        }
        // "\x1b[m" leaves params empty (a reset), while "\x1b[1;m" gives {1, 0}.
        if (any || !params.empty()) params.push_back(value);
        if (i < capture.size() && capture[i] == 'm') sgr.Apply(params);
        // Sequences ending in anything but 'm' are consumed without effect, including their final
        // byte.
        pos = i + 1;
        continue;
      }
      if (c == '\x1b') {  // another escape (OSC and the like): skip to its end
        std::size_t i = pos + 1;
        while (i < capture.size() && capture[i] != '\x07' && capture[i] != '\\' &&
               capture[i] != '\n') {
          ++i;
        }
        // Ends at BEL or at the backslash of ESC \; it stops before a newline so the row still
        // ends there.
        pos = i < capture.size() && capture[i] != '\n' ? i + 1 : i;
        continue;
      }
      char32_t cp = 0;
      int n = tal::DecodeUtf8(capture.substr(pos), cp);
      // An undecodable byte counts as one character shown as '?'.
      if (n <= 0) {
        n = 1;
        cp = '?';
      }
      utf8.append(capture.substr(pos, static_cast<std::size_t>(n)));
      pos += static_cast<std::size_t>(n);
      const int code = tal::GlyphToCp437(cp);
      // A glyph with no CP437 code becomes a space.
      chars += static_cast<char>(code < 0 ? ' ' : code);
      attrs.push_back(sgr.Attr());
    }
    if (pos < capture.size()) ++pos;  // the line end
    while (static_cast<int>(chars.size()) < cols) {
      chars += ' ';
      // Padding uses 7, grey on black, which is Sgr's default.
      attrs.push_back(7);
    }
    chars.resize(static_cast<std::size_t>(cols));
    attrs.resize(static_cast<std::size_t>(cols));
    g.text.push_back(chars);
    g.attrs.push_back(attrs);
    g.utf8.push_back(utf8);
  }
  return g;
}

Terminal::Terminal(const std::vector<std::string>& argv, const StartOptions& options) {
  // Process id plus counter makes each Terminal's server separate from other tests and other
  // Terminals.
  socket_ = "tal" + std::to_string(::getpid()) + "x" + std::to_string(g_counter++);
  // exec replaces the shell tmux starts, so the pane's process is the program under env.
  std::string command = "exec env TERM=" + Quote(options.term) + " LANG=C.UTF-8 ESCDELAY=25";
  for (const auto& [name, value] : options.env) command += " " + Quote(name + "=" + value);
  for (const std::string& a : argv) command += " " + Quote(a);
  // One tmux call chains commands with ";". status off gives the program every row, and
  // remain-on-exit keeps the dead pane readable for ExitStatus.
  std::vector<std::string> args = {"start-server", ";", "set", "-g", "status", "off", ";",
                                   "set", "-g", "remain-on-exit", "on", ";",
                                   "new-session", "-d", "-s", "app",
                                   "-x", std::to_string(options.cols),
                                   "-y", std::to_string(options.rows)};
  if (!options.cwd.empty()) {
    args.push_back("-c");
    args.push_back(options.cwd);
  }
  args.push_back(command);
  int status = 0;
  Tmux(args, &status);
  ok_ = status == 0;
}

// Kills the whole private server and with it the program.
Terminal::~Terminal() { Tmux({"kill-server"}); }

std::string Terminal::Tmux(const std::vector<std::string>& args, int* status) {
  // -f /dev/null skips any user configuration; TMUX is unset so an enclosing tmux session does not
  // affect the command.
  std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  testkit::RunOptions options;
  options.unsetEnv = {"TMUX"};
  const auto r = testkit::Run(argv, options);
  if (status != nullptr) *status = r.exitCode;
  return r.out;
}

std::string Terminal::Display(const std::string& format) {
  return Trim(Tmux({"display", "-p", "-t", "app", format}));
}

void Terminal::SendKeys(const std::vector<std::string>& names) {
  std::vector<std::string> args = {"send-keys", "-t", "app"};
  args.insert(args.end(), names.begin(), names.end());
  Tmux(args);
}

void Terminal::SendBytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "app", "-H"};
  for (unsigned char c : bytes) {
    char hex[4];
    // Each byte goes as two hex digits for -H, so ESC becomes "1b".
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.push_back(hex);
  }
  Tmux(args);
}

void Terminal::SendText(std::string_view utf8) {
  // -l sends the text literally instead of as key names.
  Tmux({"send-keys", "-t", "app", "-l", std::string(utf8)});
}

namespace {
template <typename F>
bool PollUntil(int timeoutMs, F condition) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}
}  // namespace

bool Terminal::WaitForText(std::string_view text, int timeoutMs) {
  return PollUntil(timeoutMs, [&] {
    // -N keeps trailing spaces so matches can include them.
    return Tmux({"capture-pane", "-p", "-N", "-t", "app"}).find(text) != std::string::npos;
  });
}

bool Terminal::WaitForTitle(std::string_view title, int timeoutMs) {
  return PollUntil(timeoutMs, [&] { return Title() == title; });
}

bool Terminal::WaitForTitleStart(std::string_view prefix, int timeoutMs) {
  return PollUntil(timeoutMs, [&] { return Title().starts_with(prefix); });
}

bool Terminal::WaitForChange(int row, int col, int count, int timeoutMs) {
  // The region is recorded before polling; success means it differs from that snapshot.
  const std::string now = Capture().Text(row, col, count);
  return PollUntil(timeoutMs, [&] { return Capture().Text(row, col, count) != now; });
}

bool Terminal::WaitForExit(int timeoutMs) {
  return PollUntil(timeoutMs, [&] { return ExitStatus() >= 0; });
}

bool Terminal::WaitForStable(int timeoutMs) {
  std::string last;
  // Succeeds when two captures taken at least 30 ms apart are identical; the first compares
  // against an empty string.
  return PollUntil(timeoutMs, [&] {
    std::string now = Tmux({"capture-pane", "-p", "-e", "-N", "-t", "app"});
    const bool same = now == last;
    last = std::move(now);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return same;
  });
}

Grab Terminal::Capture() {
  // The size is read on every capture so a resized pane parses correctly.
  const int rows = std::atoi(Display("#{pane_height}").c_str());
  const int cols = std::atoi(Display("#{pane_width}").c_str());
  return ParseCapture(Tmux({"capture-pane", "-p", "-e", "-N", "-t", "app"}), rows, cols);
}

std::string Terminal::Title() { return Display("#{pane_title}"); }

int Terminal::ExitStatus() {
  // tmux marks a pane dead as soon as its terminal reports the end of the
  // program's output, and learns the exit status only when it reaps the
  // process on SIGCHLD; in between the pane is dead with neither status nor
  // signal, and for this kit it has not ended yet. tmux built with
  // libutempter may lose that SIGCHLD for good: closing the dead pane's
  // terminal runs the utempter helper under utempter's own SIGCHLD handler,
  // and a program that ends meanwhile stays a zombie tmux never reaps. The
  // server, this test's own, is then sent the signal again; it reaps every
  // ended child it has, so an extra signal does no harm.
  const std::string reply = Display("#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}:#{pid}");
  std::vector<std::string> fields;  // dead, status, signal, server's process id
  for (std::size_t from = 0;;) {
    const std::size_t colon = reply.find(':', from);
    fields.push_back(reply.substr(from, colon == std::string::npos ? colon : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  // "1:3::1234" splits into {"1", "3", "", "1234"} and returns 3. A pane that is not dead returns
  // -1.
  if (fields.size() != 4 || fields[0] != "1") return -1;
  if (IsNumber(fields[1])) return std::atoi(fields[1].c_str());
  // Signals map to 128 plus the number, so SIGTERM gives 143, unlike Run's 256 offset.
  if (!fields[2].empty()) return 128 + SignalNumber(fields[2]);
  const int server = std::atoi(fields[3].c_str());
  if (server > 0) ::kill(server, SIGCHLD);
  return -1;
}

// tmux reports cursor positions from 0; these return 1-based values matching Grab.
int Terminal::CursorRow() { return std::atoi(Display("#{cursor_y}").c_str()) + 1; }
int Terminal::CursorCol() { return std::atoi(Display("#{cursor_x}").c_str()) + 1; }
bool Terminal::CursorShown() { return Display("#{cursor_flag}") == "1"; }
bool Terminal::AlternateScreen() { return Display("#{alternate_on}") == "1"; }
int Terminal::Pid() { return std::atoi(Display("#{pane_pid}").c_str()); }

}  // namespace tmuxkit
