#include "console/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console/cp437.h"

namespace tal {

bool TermCanPosition(std::string_view term) {
  if (term.empty()) return false;
  static constexpr std::array<std::string_view, 9> kNoCursor = {
      "dumb", "unknown", "network", "dialup", "glasstty", "printer", "lpr", "tty33", "emacs"};
  for (std::string_view name : kNoCursor) {
    if (term == name) return false;
  }
  return true;
}

bool TermReportsMouse(std::string_view term) {
  if (!TermCanPosition(term)) return false;
  if (term == "linux" || term.starts_with("linux-")) return false;
  if (term.starts_with("vt") || term == "cons25" || term == "sun") return false;
  return true;
}

std::vector<std::string> SizeNoticeLines(int rows, int cols) {
  const std::string text = "Tallivos needs a terminal of at least " +
                           std::to_string(kScreenCols) + " x " + std::to_string(kScreenRows) +
                           " characters (this one is " + std::to_string(cols) + " x " +
                           std::to_string(rows) + ")";
  const std::size_t width = static_cast<std::size_t>(std::max(cols, 1));
  std::vector<std::string> lines;
  std::string line;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    while (word.size() > width) {  // a word wider than the terminal is cut
      if (!line.empty()) lines.push_back(std::move(line)), line.clear();
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string SizeNotice(int rows, int cols) {
  const std::vector<std::string> lines = SizeNoticeLines(rows, cols);
  std::string out = "\x1b[0m\x1b[?25l\x1b[2J";
  const int n = static_cast<int>(lines.size());
  const int top = std::max(1, (rows - n) / 2 + 1);
  for (int i = 0; i < n && top + i <= rows; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    const int col = std::max(1, (cols - static_cast<int>(line.size())) / 2 + 1);
    out += "\x1b[" + std::to_string(top + i) + ';' + std::to_string(col) + 'H';
    out += line;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Renderer

Renderer::Renderer(ColourDepth depth) : depth_(depth) {}

void Renderer::Invalidate() {
  valid_ = false;
  cursorShown_ = -1;
  shape_ = -1;
}

void Renderer::SetTerminalSize(int rows, int cols) {
  if (rows != termRows_ || cols != termCols_) {
    termRows_ = rows;
    termCols_ = cols;
    valid_ = false;
  }
}

void Renderer::MoveTo(int row, int col, std::string& out) {
  out += "\x1b[";
  if (row != 1 || col != 1) {
    out += std::to_string(row);
    if (col != 1) {
      out += ';';
      out += std::to_string(col);
    }
  }
  out += 'H';
  row_ = row;
  col_ = col;
}

namespace {

// The cells of two rows (cols wide) that differ, counted in blocks of eight;
// once more than limit differ the count stops there. Four cells at a time
// are compared as one 64-bit word: each 16-bit lane that differs has its
// lowest bit set once the lane's bits are folded into it.
int RowMismatches(const Cell* a, const Cell* b, int cols, int limit) {
  static_assert(sizeof(Cell) == 2);
  constexpr std::uint64_t kLaneBits = 0x0001000100010001u;
  const auto differing = [&](int c) {
    std::uint64_t x, y;
    std::memcpy(&x, a + c, sizeof x);
    std::memcpy(&y, b + c, sizeof y);
    x ^= y;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    // The four lane bits summed into the top lane (no population count
    // instruction is assumed).
    return static_cast<int>(((x & kLaneBits) * kLaneBits) >> 48);
  };
  int n = 0;
  int c = 0;
  for (; c + 8 <= cols; c += 8) {
    n += differing(c) + differing(c + 4);
    if (n > limit) return n;
  }
  for (; c < cols; ++c) n += a[c] != b[c] ? 1 : 0;
  return n;
}

// What a band scroll must save, in cells, before it is sent: its own bytes
// (cursor hidden, SGR reset, margins, the line feeds or reverse indexes,
// margins reset: about 26 for one line) and the cursor positions of the runs
// it splits are paid for several times over.
constexpr int kMinScrollGain = 40;

}  // namespace

void Renderer::ScrollBand(const Frame& frame, int rows, int cols,
                          std::array<bool, kScreenRows>& sendAll, std::string& out) {
  const auto row = [](const Frame& f, int r) {
    return f.cells.data() + static_cast<std::ptrdiff_t>((r - 1) * kScreenCols);
  };
  const auto at = [](int r) { return static_cast<std::size_t>(r); };
  // Cells each row would send without a scroll. Only a changed row can gain
  // from a move, so a band's moved rows lie between the first and the last
  // changed row.
  std::array<int, kScreenRows + 1> changed{};
  int first = 0, last = 0, total = 0;
  for (int r = 1; r <= rows; ++r) {
    if (std::equal(row(frame, r), row(frame, r) + cols, row(shown_, r))) continue;
    changed[at(r)] = RowMismatches(row(frame, r), row(shown_, r), cols, cols);
    total += changed[at(r)];
    if (first == 0) first = r;
    last = r;
  }
  // A band saves at most its rows' changed cells less a whole row for each
  // row it uncovers, so less than a row and a half of changed cells (a
  // typed character, a moved bar, a field left for the next) ends the
  // search here.
  if (total - cols < kMinScrollGain) return;

  // For a shift by k (k > 0: the rows moved up, the terminal scrolls up;
  // k < 0: down), the band's moved rows a..b gain what they would send
  // unshifted less what they send after the move; the k rows it uncovers
  // (below b, or above a) are sent whole. A row belongs to a band only when
  // three quarters of its cells match the row it came from: counting stops
  // past that, so rows of unrelated text cost a few blocks each.
  const int limit = cols / 4;
  int bestGain = kMinScrollGain - 1, bestTop = 0, bestBottom = 0, bestShift = 0;
  std::array<int, kScreenRows + 1> gainSum{};     // prefix sums of the moved rows' gain
  std::array<int, kScreenRows + 1> exposedSum{};  // prefix sums of an uncovered row's gain
  std::array<bool, kScreenRows + 1> fits{};       // the row moved with the shift
  for (int r = 1; r <= rows; ++r) {
    exposedSum[at(r)] = exposedSum[at(r - 1)] + changed[at(r)] - cols;
  }
  const auto exposed = [&](int from, int to) {
    return exposedSum[at(to)] - exposedSum[at(from - 1)];
  };
  for (int k = 1; k < rows; ++k) {
    for (const int shift : {k, -k}) {
      // Rows a..b of the new frame come from a+shift..b+shift of shown_.
      const int from = shift > 0 ? first : std::max(first, k + 1);
      const int to = shift > 0 ? std::min(last, rows - k) : last;
      if (from > to) continue;
      int upperBound = 0;  // all the moved rows' gains together
      gainSum[at(from - 1)] = 0;
      for (int r = from; r <= to; ++r) {
        const int m = RowMismatches(row(frame, r), row(shown_, r + shift), cols, limit);
        fits[at(r)] = m <= limit;
        const int g = fits[at(r)] ? changed[at(r)] - m : 0;
        gainSum[at(r)] = gainSum[at(r - 1)] + g;
        upperBound += std::max(g, 0);
      }
      if (upperBound <= bestGain) continue;
      for (int a = from; a <= to; ++a) {
        for (int b = a; b <= to && fits[at(b)]; ++b) {
          const int gain = gainSum[at(b)] - gainSum[at(a - 1)] +
                           (shift > 0 ? exposed(b + 1, b + k) : exposed(a - k, a - 1));
          if (gain > bestGain) {
            bestGain = gain;
            bestTop = shift > 0 ? a : a - k;
            bestBottom = shift > 0 ? b + k : b;
            bestShift = shift;
          }
        }
      }
    }
  }
  if (bestShift == 0) return;

  // Hidden cursor across the scroll; the default colours, so that the rows
  // it uncovers are blank in the terminal's own background (an erase takes
  // the current background).
  if (cursorShown_ != 0) {
    out += "\x1b[?25l";
    cursorShown_ = 0;
  }
  if (attr_ != kSgrDefault) {
    out += "\x1b[0m";
    attr_ = kSgrDefault;
  }
  // The band scrolls by index (a line feed on the bottom margin) or reverse
  // index (ESC M on the top margin), once per line: every terminal of the
  // VT100 line has them, where the Linux console lacks SU and SD. The line
  // feed is sent raw (output processing is off; a carriage return added by
  // a cooked terminal would leave the cursor in column 1, where it is).
  const int k = std::abs(bestShift);
  out += "\x1b[" + std::to_string(bestTop) + ';' + std::to_string(bestBottom) + 'r';
  if (bestShift > 0) {
    MoveTo(bestBottom, 1, out);
    out.append(static_cast<std::size_t>(k), '\n');
  } else {
    MoveTo(bestTop, 1, out);
    for (int i = 0; i < k; ++i) out += "\x1bM";
  }
  // Resetting the margins homes the cursor.
  out += "\x1b[r";
  row_ = col_ = 1;

  const auto shownRow = [&](int r) {
    return shown_.cells.begin() + static_cast<std::ptrdiff_t>((r - 1) * kScreenCols);
  };
  if (bestShift > 0) {
    std::copy(shownRow(bestTop + k), shownRow(bestBottom + 1), shownRow(bestTop));
    for (int r = bestBottom - k + 1; r <= bestBottom; ++r) sendAll[at(r - 1)] = true;
  } else {
    std::copy_backward(shownRow(bestTop), shownRow(bestBottom - k + 1), shownRow(bestBottom + 1));
    for (int r = bestTop; r < bestTop + k; ++r) sendAll[at(r - 1)] = true;
  }
}

void Renderer::Render(const Frame& frame, std::string& out) {
  if (!valid_) {
    // Clear in the default colours so that a terminal larger than the page
    // shows nothing beside it; every cell is then sent.
    out += "\x1b[0m\x1b[2J";
    attr_ = kSgrDefault;
    row_ = col_ = -1;
  }
  const int rows = std::min(kScreenRows, termRows_);
  const int cols = std::min(kScreenCols, termCols_);
  std::array<bool, kScreenRows> sendAll{};
  if (valid_) ScrollBand(frame, rows, cols, sendAll, out);
  for (int r = 1; r <= rows; ++r) {
    const bool whole = !valid_ || sendAll[static_cast<std::size_t>(r - 1)];
    for (int c = 1; c <= cols; ++c) {
      const std::size_t i = static_cast<std::size_t>((r - 1) * kScreenCols + (c - 1));
      const Cell cell = frame.cells[i];
      if (!whole && shown_.cells[i] == cell) continue;
      if (cursorShown_ != 0) {
        out += "\x1b[?25l";  // no cursor flicker across the update
        cursorShown_ = 0;
      }
      if (row_ != r || col_ != c) MoveTo(r, c, out);
      const int attr = CellAttr(cell);
      if (attr != attr_) {
        out += "\x1b[";
        out += AttrToSgr(attr, depth_);
        out += 'm';
        attr_ = attr;
      }
      AppendUtf8(out, Cp437ToUnicode(CellChar(cell)));
      // After the last column the terminal holds a pending wrap (tmux, xterm
      // and the Linux console defer it), so the bottom-right cell does not
      // scroll; the cursor position is then taken as unknown.
      if (c == termCols_) {
        row_ = col_ = -1;
      } else {
        ++col_;
      }
    }
  }
  shown_.cells = frame.cells;
  valid_ = true;

  if (frame.cursorVisible) {
    const int shape = frame.cursorTall ? 2 : 4;  // DECSCUSR steady block / underline
    if (shape != shape_) {
      out += "\x1b[";
      out += std::to_string(shape);
      out += " q";
      shape_ = shape;
    }
    if (row_ != frame.cursorRow || col_ != frame.cursorCol) {
      MoveTo(frame.cursorRow, frame.cursorCol, out);
    }
    if (cursorShown_ != 1) {
      out += "\x1b[?25h";
      cursorShown_ = 1;
    }
  } else if (cursorShown_ != 0) {
    out += "\x1b[?25l";
    cursorShown_ = 0;
  }
}

// ---------------------------------------------------------------------------
// Terminal device

namespace terminal {
namespace {

constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;

// What undoes everything Open and EnableMouse set; written from signal
// handlers, so these are constants. The main-screen forms leave the
// alternate screen alone, so that what the program drew stays visible.
constexpr char kLeave[] =
    "\x1b[0m\x1b[?1000l\x1b[?1002l\x1b[?1006l\x1b[?2004l\x1b[0 q\x1b[?25h\x1b[?1049l";
constexpr char kEnter[] = "\x1b[?1049h\x1b[?2004h\x1b[?25l";
constexpr char kLeaveMain[] =
    "\x1b[0m\x1b[?1000l\x1b[?1002l\x1b[?1006l\x1b[?2004l\x1b[0 q\x1b[?25h";
constexpr char kEnterMain[] = "\x1b[?2004h\x1b[?25l";
// Button-event tracking (1002: presses, releases, movement with a button
// down) in the SGR form (1006), which says which button was released and has
// no limit on the column. 1000 is named when switching off as well, in case
// something before the program left plain press reporting on.
constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1000l\x1b[?1002l\x1b[?1006l";

struct termios g_saved;
struct termios g_raw;
volatile sig_atomic_t g_open = 0;     // Open succeeded and Close has not run
volatile sig_atomic_t g_inRaw = 0;    // the terminal is in raw mode now
volatile sig_atomic_t g_redraw = 0;
volatile sig_atomic_t g_mouse = 0;
volatile sig_atomic_t g_alternate = 1;  // Open's choice of screen
volatile sig_atomic_t g_deferEnd = 0;
volatile sig_atomic_t g_endSignal = 0;
bool g_atexit = false;

constexpr std::array<int, 11> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS,
                                          SIGFPE, SIGILL, SIGABRT, SIGTSTP, SIGCONT};
std::array<struct sigaction, kSignals.size()> g_oldActions;
struct sigaction g_oldWinch;

void WriteAll(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(kOut, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd pfd = {kOut, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
        continue;
      }
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Async-signal-safe: write() and tcsetattr() only.
void LeaveRaw() {
  if (!g_inRaw) return;
  if (g_alternate) {
    WriteAll(kLeave, sizeof kLeave - 1);
  } else {
    WriteAll(kLeaveMain, sizeof kLeaveMain - 1);
  }
  ::tcsetattr(kIn, TCSADRAIN, &g_saved);
  g_inRaw = 0;
}

void EnterRaw() {
  ::tcsetattr(kIn, TCSADRAIN, &g_raw);
  if (g_alternate) {
    WriteAll(kEnter, sizeof kEnter - 1);
  } else {
    WriteAll(kEnterMain, sizeof kEnterMain - 1);
  }
  if (g_mouse) WriteAll(kMouseOn, sizeof kMouseOn - 1);
  g_inRaw = 1;
  g_redraw = 1;
}

int SignalIndex(int sig) {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] == sig) return static_cast<int>(i);
  }
  return -1;
}

void OnSignal(int sig) {
  const int saved = errno;
  if (sig == SIGTSTP) {
    // Stopped from outside: give the shell a sane terminal, stop, and come
    // back in raw mode on SIGCONT (handled below).
    LeaveRaw();
    ::signal(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);
    errno = saved;
    return;
  }
  if (sig == SIGCONT) {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTSTP, &sa, nullptr);
    if (g_open && !g_inRaw) EnterRaw();
    errno = saved;
    return;
  }
  if ((sig == SIGHUP || sig == SIGTERM) && g_deferEnd) {
    if (g_endSignal == 0) g_endSignal = sig;
    errno = saved;
    return;
  }
  LeaveRaw();
  g_open = 0;
  const int i = SignalIndex(sig);
  if (i >= 0) ::sigaction(sig, &g_oldActions[static_cast<std::size_t>(i)], nullptr);
  // The signal is blocked while this handler runs: it reaches the previous
  // handler (or the default action) as soon as the handler returns. A fault
  // would also meet it again by re-running the faulting instruction.
  ::raise(sig);
  errno = saved;
}

void OnWinch(int) { g_redraw = 1; }

void AtExit() {
  LeaveRaw();
  g_open = 0;
}

void EnsureUtf8Locale() {
  // Only the character type: numbers and dates of the other layers keep
  // the C conventions.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

}  // namespace

bool Open(bool alternateScreen) {
  if (g_open) return true;
  if (!::isatty(kIn) || !::isatty(kOut)) return false;
  if (::tcgetattr(kIn, &g_saved) != 0) return false;
  EnsureUtf8Locale();
  g_raw = g_saved;
  g_raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  g_raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  g_raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  g_raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  g_raw.c_cflag |= CS8;
  g_raw.c_cc[VMIN] = 1;
  g_raw.c_cc[VTIME] = 0;
  if (::tcsetattr(kIn, TCSADRAIN, &g_raw) != 0) return false;
  g_open = 1;
  g_inRaw = 1;
  g_mouse = 0;
  g_alternate = alternateScreen ? 1 : 0;
  if (g_alternate) {
    WriteAll(kEnter, sizeof kEnter - 1);
  } else {
    WriteAll(kEnterMain, sizeof kEnterMain - 1);
  }

  if (!g_atexit) {
    std::atexit(AtExit);
    g_atexit = true;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], &sa, &g_oldActions[i]);
  }
  struct sigaction wa {};
  wa.sa_handler = OnWinch;
  sigemptyset(&wa.sa_mask);
  ::sigaction(SIGWINCH, &wa, &g_oldWinch);
  g_redraw = 1;
  return true;
}

void Close() {
  if (!g_open) return;
  LeaveRaw();
  g_open = 0;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], &g_oldActions[i], nullptr);
  }
  ::sigaction(SIGWINCH, &g_oldWinch, nullptr);
}

bool IsOpen() { return g_open != 0; }

void Write(std::string_view bytes) { WriteAll(bytes.data(), bytes.size()); }

bool Read(std::string& out, int timeoutMs) {
  struct pollfd pfd = {kIn, POLLIN, 0};
  const int r = ::poll(&pfd, 1, timeoutMs);
  if (r < 0) return errno == EINTR;
  if (r == 0) return true;
  if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL) && !(pfd.revents & POLLIN)) return false;
  char buf[4096];
  const ssize_t n = ::read(kIn, buf, sizeof buf);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;
  out.append(buf, static_cast<std::size_t>(n));
  return true;
}

bool Size(int& rows, int& cols) {
  struct winsize ws {};
  if (::ioctl(kOut, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

bool TakeRedrawRequest() {
  if (!g_redraw) return false;
  g_redraw = 0;
  return true;
}

void EnableMouse(bool on) {
  g_mouse = on ? 1 : 0;
  if (!g_inRaw) return;
  if (on) {
    WriteAll(kMouseOn, sizeof kMouseOn - 1);
  } else {
    WriteAll(kMouseOff, sizeof kMouseOff - 1);
  }
}

void Suspend() {
  if (g_open) LeaveRaw();
}

void DeferEndSignals() { g_deferEnd = 1; }

int EndSignal() { return g_endSignal; }

void Resume() {
  if (g_open && !g_inRaw) EnterRaw();
}

}  // namespace terminal
}  // namespace tal
