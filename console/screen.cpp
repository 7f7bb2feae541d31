/*
 * Keeps one 80 x 25 page of cells in file-wide state and carries out every drawing, scrolling,
 * save/restore, clock and teletype operation on it. When a session has a terminal back-end, it
 * turns that state into terminal output. All cell writes go through Put, PutAttr and SetCell,
 * which drop coordinates outside the page, so the public operations need no bounds checks of their
 * own. The owning ConsoleSession creates the single optional TerminalBackend, and UpdateScreen
 * copies cells, cursor and shape into a Frame that the Renderer turns into output. The clock and
 * the bell counter share the same state and are cleared by ResetScreen, which the owning session's
 * constructor calls first.
 */
#include "console/screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <optional>

#include <unistd.h>

#include "console/colour.h"
#include "console/mouse.h"
#include "console/terminal.h"
#include "dos/dates.h"

namespace tal {
namespace {

// Number of cells on the page (2000); WriteLinear and ReadScreenText stop linear positions at this
// bound.
constexpr int kCells = kScreenRows * kScreenCols;
constexpr int kDefaultAttr = 7;
// The clock's tick step: 18 ticks per shown second.
constexpr int kTicksPerSecond = 18;

// countdown holds the ticks left before the next shown second; ClockStep lowers it by one per tick
// and sets it back to kTicksPerSecond after each second.
struct ClockState {
  bool running = false;
  int row = 1, col = 1, attr = 7;
  int hour = 0, minute = 0, second = 0;
  int countdown = 0;
  long lastTick = 0;  // monotonic tick number of the last service
};

// Cells are kept row by row from (1,1); the cell for (row, col) is at (row - 1) * 80 + (col - 1).
struct ScreenState {
  std::array<Cell, kCells> cells;
  int cursorRow = 1, cursorCol = 1;
  bool cursorVisible = true;
  int shapeStart = -1, shapeEnd = -1;  // -1: the display's default
  int ttyAttr = kDefaultAttr;
  ClockState clock;
  int monitor = 0;  // 0 until DetectMonitor has decided
  // Raised by SoundBell whatever the back-end, and zeroed only by ResetScreen.
  int bells = 0;

  // A program that draws without any session starts from the same blank page in attribute 7 that
  // ResetScreen produces.
  ScreenState() { cells.fill(MakeCell(' ', kDefaultAttr)); }
};

// The one page state; the terminal back-end only mirrors it during UpdateScreen, so reads always
// come from here.
ScreenState g;

// The terminal back-end of the running session, if any.
struct TerminalBackend {
  TerminalBackend(ColourDepth d, bool needsFullPage)
      : depth(d), renderer(d), fullPage(needsFullPage) {}
  ColourDepth depth;
  Renderer renderer;
  // Output buffer reused by UpdateScreen; it is cleared before each Render.
  std::string out;
  bool fullPage;
  // The terminal size the size notice is shown for; 0 while the page is shown.
  int noticeRows = 0, noticeCols = 0;
};
// Set only by an owning session whose terminal::Open succeeded, and reset in its destructor;
// ConsoleIsTerminal and DetectMonitor test its presence.
std::optional<TerminalBackend> g_terminal;
// True while an owning session exists; a session constructed while it is set becomes a non-owner
// whose destructor does nothing.
bool g_session = false;

// An empty value counts as unset, so NO_COLOR set to an empty string leaves colour on.
bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

std::string EnvText(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

bool InPage(int row, int col) {
  return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

// No range check: (2,1) gives 80 and (25,80) gives 1999; coordinates off the page give negative or
// too-large positions.
int Index(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }

// Writes one cell; attr 255 keeps the cell's attribute. Cells outside the
// page are not written (callers keep inside it; this keeps memory safe).
void Put(int row, int col, int ch, int attr) {
  if (!InPage(row, col)) return;
  Cell& cell = g.cells[static_cast<std::size_t>(Index(row, col))];
  // With kKeepAttr the old attribute stays: Put(1,1,'A',255) on a cell in attribute 0x1F leaves
  // 0x1F with 'A'.
  const int a = attr == kKeepAttr ? CellAttr(cell) : attr;
  cell = MakeCell(ch, a);
}

void PutAttr(int row, int col, int attr) {
  if (!InPage(row, col)) return;
  Cell& cell = g.cells[static_cast<std::size_t>(Index(row, col))];
  cell = MakeCell(CellChar(cell), attr);
}

Cell Get(int row, int col) {
  // Reads off the page return a blank in attribute 7, so a scroll or save that reaches past the
  // page sees blanks.
  if (!InPage(row, col)) return MakeCell(' ', kDefaultAttr);
  return g.cells[static_cast<std::size_t>(Index(row, col))];
}

void SetCell(int row, int col, Cell c) {
  if (!InPage(row, col)) return;
  g.cells[static_cast<std::size_t>(Index(row, col))] = c;
}

// Writes text cell after cell from the linear position pos (0-based),
// continuing on the next row past the right edge, stopping at the page end.
void WriteLinear(std::string_view text, int pos, int attr) {
  for (char ch : text) {
    // Checked per character: a text running past cell 1999 stops there, and a negative start
    // writes nothing.
    if (pos < 0 || pos >= kCells) return;
    // Position 85 lands on row 2, column 6.
    Put(pos / kScreenCols + 1, pos % kScreenCols + 1, static_cast<unsigned char>(ch), attr);
    ++pos;
  }
}

// Mouse pointer guard of the operations that work on the active page.
struct PointerHidden {
  // Hides on entry and shows on every exit path, so the mouse visibility counter ends where it
  // began.
  PointerHidden() { MouseHide(); }
  ~PointerHidden() { MouseShow(); }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;
};

// Used only while no shape was set; DetectMonitor yields 1 or 7 here, so the first pair applies to
// a monochrome display.
void DefaultShape(int& start, int& end) {
  const int type = DetectMonitor();
  if (type == 1 || type == 2) {
    start = 12, end = 13;
  } else {
    start = 6, end = 7;
  }
}

void WriteClock() {
  const ClockState& c = g.clock;
  // 12-hour display: hour 0 shows as 12 am, hour 13 as 1 pm.
  int h12 = c.hour % 12;
  if (h12 == 0) h12 = 12;
  // Eleven characters "hh:mm:ss am"; for 13:05:09 the text is "01:05:09 pm", with position 8 left
  // blank.
  std::string text(11, ' ');
  const auto two = [&](int at, int v) {
    text[static_cast<std::size_t>(at)] = static_cast<char>('0' + v / 10);
    text[static_cast<std::size_t>(at + 1)] = static_cast<char>('0' + v % 10);
  };
  two(0, h12);
  text[2] = ':';
  two(3, c.minute);
  text[5] = ':';
  two(6, c.second);
  text[9] = c.hour < 12 ? 'a' : 'p';
  text[10] = 'm';
  // The clock addresses an 80-column page 0 itself.
  WriteLinear(text, (c.row - 1) * 80 + (c.col - 1), c.attr);
}

// One timer tick; the time advances and is redrawn only when the countdown reaches 0, so with
// countdown 18 the 18th call shows the next second.
void ClockStep() {
  ClockState& c = g.clock;
  if (--c.countdown > 0) return;
  // Seconds carry into minutes and hours; 23:59:59 steps to 00:00:00.
  if (++c.second == 60) {
    c.second = 0;
    if (++c.minute == 60) {
      c.minute = 0;
      if (++c.hour == 24) c.hour = 0;
    }
  }
  WriteClock();
  c.countdown = kTicksPerSecond;
}

// Copies in the direction that never overwrites an unread source row (top downwards when scrolling
// up). Lines are clamped to the height, so a count at or above it blanks the whole rectangle. Rows
// 1-5 up by 2: rows 1-3 take rows 3-5, and rows 4-5 are blanked.
void ScrollVertical(int top, int left, int bottom, int right, int lines, bool up) {
  if (lines <= 0 || top > bottom || left > right) return;
  const int height = bottom - top + 1;
  lines = std::min(lines, height);
  for (int i = 0; i < height - lines; ++i) {
    const int dst = up ? top + i : bottom - i;
    const int src = up ? dst + lines : dst - lines;
    for (int c = left; c <= right; ++c) SetCell(dst, c, Get(src, c));
  }
  for (int i = 0; i < lines; ++i) {
    const int r = up ? bottom - i : top + i;
    // Uncovered cells get a blank but keep their attribute.
    for (int c = left; c <= right; ++c) Put(r, c, ' ', kKeepAttr);
  }
}

// The horizontal twin of ScrollVertical: each row is copied in the safe direction, columns are
// clamped to the width, and the uncovered columns are blanked with their attributes kept.
void ScrollHorizontal(int top, int left, int bottom, int right, int columns, bool toLeft) {
  if (columns <= 0 || top > bottom || left > right) return;
  const int width = right - left + 1;
  columns = std::min(columns, width);
  for (int r = top; r <= bottom; ++r) {
    for (int i = 0; i < width - columns; ++i) {
      const int dst = toLeft ? left + i : right - i;
      const int src = toLeft ? dst + columns : dst - columns;
      SetCell(r, dst, Get(r, src));
    }
    for (int i = 0; i < columns; ++i) Put(r, toLeft ? right - i : left + i, ' ', kKeepAttr);
  }
}

// Stops when the buffer is full, so a short buffer holds the leading cells, row by row.
void SaveCells(int top, int left, int bottom, int right, std::span<Cell> buffer) {
  std::size_t k = 0;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (k >= buffer.size()) return;
      buffer[k++] = Get(r, c);
    }
  }
}

void RestoreCells(int top, int left, int bottom, int right, std::span<const Cell> buffer) {
  std::size_t k = 0;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (k >= buffer.size()) return;
      SetCell(r, c, buffer[k++]);
    }
  }
}

// Characters first .. first + width - 1 (1-based) of element, blank-padded.
void PrintSlice(std::string_view element, int row, int col, int firstChar, int width, int attr) {
  for (int i = 0; i < width; ++i) {
    const long pos = static_cast<long>(firstChar) + i;  // 1-based
    int ch = ' ';
    if (pos >= 1 && pos <= static_cast<long>(element.size())) {
      ch = static_cast<unsigned char>(element[static_cast<std::size_t>(pos - 1)]);
    }
    Put(row, col + i, ch, attr);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Session

bool TerminalUsable() {
  // A terminal already open counts as usable without repeating the tty and TERM checks.
  if (terminal::IsOpen()) return true;
  return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) && TermCanPosition(EnvText("TERM"));
}

ConsoleSession::ConsoleSession(ConsoleRequest request) {
  if (g_session) {  // a nested session shares the first
    terminal_ = ConsoleIsTerminal();
    return;
  }
  owner_ = true;
  g_session = true;
  // The page is reset and the monitor type cleared before the back-end is chosen, because the
  // colour depth that decides the type may differ.
  ResetScreen();
  g.monitor = 0;
  // kMemory never tries the terminal, and a failed Open leaves the memory back-end; Open gets
  // false only for kAutoMainScreen.
  if (request != ConsoleRequest::kMemory && TerminalUsable() &&
      terminal::Open(request != ConsoleRequest::kAutoMainScreen)) {
    g_terminal.emplace(ColourDepthFor(EnvText("TERM"), EnvText("COLORTERM"), EnvSet("NO_COLOR")),
                       request == ConsoleRequest::kFullPage);
    terminal_ = true;
  }
}

// Only the owner cleans up. The last page is sent before Close, the clock is stopped, and the
// monitor type is cleared so the next session detects it again.
ConsoleSession::~ConsoleSession() {
  if (!owner_) return;
  if (g_terminal) {
    UpdateScreen();
    terminal::Close();
    g_terminal.reset();
  }
  ShowClock(0, 0, 0, 0);
  g_session = false;
  g.monitor = 0;
}

bool ConsoleSession::IsTerminal() const { return terminal_; }

bool ConsoleIsTerminal() { return g_terminal.has_value(); }

void UpdateScreen() {
  if (!g_terminal || !terminal::IsOpen()) return;
  TerminalBackend& t = *g_terminal;
  // A repaint request, such as one after a size change, invalidates the renderer so that the whole
  // page is sent.
  const bool redraw = terminal::TakeRedrawRequest();
  if (redraw) t.renderer.Invalidate();
  int rows = kScreenRows, cols = kScreenCols;
  // If the size cannot be read, the page size is assumed; the notice check and SetTerminalSize are
  // then skipped.
  const bool sized = terminal::Size(rows, cols);
  if (t.fullPage && sized && (rows < kScreenRows || cols < kScreenCols)) {
    // Only a change of size (or a repaint asked for) rewrites the notice;
    // the key-wait loop calls here every tick.
    if (redraw || rows != t.noticeRows || cols != t.noticeCols) {
      terminal::Write(SizeNotice(rows, cols));
      t.noticeRows = rows;
      t.noticeCols = cols;
    }
    // Invalidated so that once the terminal is large enough the whole page repaints over the
    // notice.
    t.renderer.Invalidate();
    return;
  }
  // Zero marks the page as shown, which is what ConsolePageVisible reads.
  t.noticeRows = t.noticeCols = 0;
  if (sized) t.renderer.SetTerminalSize(rows, cols);
  Frame frame;
  frame.cells = g.cells;
  frame.cursorRow = g.cursorRow;
  frame.cursorCol = g.cursorCol;
  // A cursor moved off the page is not shown.
  frame.cursorVisible = g.cursorVisible && InPage(g.cursorRow, g.cursorCol);
  int start = 0, end = 0;
  GetCursorShape(start, end);
  // The span decides block or underline: the default pairs span 1 (underline), while
  // SetCursor(true, 0, 7) spans 7 (block).
  frame.cursorTall = end - start >= 4;
  t.out.clear();
  t.renderer.Render(frame, t.out);
  if (!t.out.empty()) terminal::Write(t.out);
}

bool ConsolePageVisible() { return !g_terminal || g_terminal->noticeRows == 0; }

void SuspendConsole() {
  if (!g_terminal) return;
  // The latest page is sent first, so the terminal holds it when the outside program takes over.
  UpdateScreen();
  terminal::Suspend();
}

void ResumeConsole() {
  if (!g_terminal) return;
  terminal::Resume();
  // The outside program drew over the terminal, so the renderer's idea of its contents is dropped
  // and the whole page is resent.
  g_terminal->renderer.Invalidate();
  UpdateScreen();
}

// Leaves the monitor type, the back-end and the session untouched.
void ResetScreen() {
  g.cells.fill(MakeCell(' ', kDefaultAttr));
  g.cursorRow = g.cursorCol = 1;
  g.cursorVisible = true;
  g.shapeStart = g.shapeEnd = -1;
  g.ttyAttr = kDefaultAttr;
  g.clock = ClockState{};
  g.bells = 0;
}

Cell ScreenCell(int row, int col) { return Get(row, col); }
int ScreenChar(int row, int col) { return CellChar(Get(row, col)); }
int ScreenAttr(int row, int col) { return CellAttr(Get(row, col)); }

std::string ScreenRowText(int row) {
  std::string s(kScreenCols, ' ');
  for (int c = 1; c <= kScreenCols; ++c) {
    s[static_cast<std::size_t>(c - 1)] = static_cast<char>(ScreenChar(row, c));
  }
  return s;
}

// ---------------------------------------------------------------------------
// Display identification

int DetectMonitor() {
  // Cached until a session's constructor or destructor clears it; without a terminal, only
  // NO_COLOR decides.
  if (g.monitor == 0) {
    bool colour = !EnvSet("NO_COLOR");
    if (colour && g_terminal) colour = g_terminal->depth != ColourDepth::kMono;
    g.monitor = colour ? 7 : 1;
  }
  return g.monitor;
}

void GetVideoInfo(int& mode, int& page, int& pageBytes, int& rows, int& cols) {
  mode = DetectMonitor() == 1 ? 7 : 3;
  page = 0;
  pageBytes = 4096;
  rows = kScreenRows;
  cols = kScreenCols;
}

// ---------------------------------------------------------------------------
// Cell operations

void PrintAt(std::string_view text, int row, int col, int attr) {
  // Unlike PrintAtCursor, this does not hide the mouse pointer.
  WriteLinear(text, Index(row, col), attr);
}

void PrintAtCursor(std::string_view text, int attr) {
  PointerHidden hidden;
  WriteLinear(text, Index(g.cursorRow, g.cursorCol), attr);
}

void PrintArray(std::span<const std::string> elements, int rows, int firstChar, int width,
                int attr) {
  // rows is limited to the number of elements, so a larger count reads nothing past the span, and
  // rows of 0 or less print nothing.
  const int n = std::min<long>(rows, static_cast<long>(elements.size()));
  for (int i = 0; i < n; ++i) {
    PrintSlice(elements[static_cast<std::size_t>(i)], g.cursorRow + i, g.cursorCol, firstChar,
               width, attr);
  }
}

void PrintBuffer(std::string_view buffer, int recordLen, int rows, int firstChar, int width,
                 int attr) {
  // A record length of 0 or less prints nothing.
  if (recordLen <= 0) return;
  for (int i = 0; i < rows; ++i) {
    const std::size_t start = static_cast<std::size_t>(i) * static_cast<std::size_t>(recordLen);
    // substr shortens the last partial record. Records starting past the end are empty and print
    // as blank rows: 10 bytes with recordLen 4 give "0-3", "4-7", "8-9", then empty.
    const std::string_view record =
        start < buffer.size() ? buffer.substr(start, static_cast<std::size_t>(recordLen))
                              : std::string_view();
    PrintSlice(record, g.cursorRow + i, g.cursorCol, firstChar, width, attr);
  }
}

void FillRect(int top, int left, int bottom, int right, int attr, int ch) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) Put(r, c, ch, attr);
  }
}

// Changes attributes only; the Fast variants skip the pointer guard that PaintRect, SaveRect and
// RestoreRect add.
void PaintRectFast(int top, int left, int bottom, int right, int attr) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) PutAttr(r, c, attr);
  }
}

void PaintRect(int top, int left, int bottom, int right, int attr) {
  PointerHidden hidden;
  PaintRectFast(top, left, bottom, right, attr);
}

void DrawBox(int top, int left, int bottom, int right, int style, int attr) {
  struct Parts {
    int h, v, tl, tr, bl, br;
  };
  static constexpr std::array<Parts, 4> kStyles = {{
      {196, 179, 218, 191, 192, 217},  // 1 single
      {205, 186, 201, 187, 200, 188},  // 2 double
      {205, 179, 213, 184, 212, 190},  // 3 double horizontal, single vertical
      {196, 186, 214, 183, 211, 189},  // 4 single horizontal, double vertical
  }};
  // For a style outside 1-4, its low byte becomes every part of the frame.
  const Parts p = style >= 1 && style <= 4
                      ? kStyles[static_cast<std::size_t>(style - 1)]
                      : Parts{style & 0xFF, style & 0xFF, style & 0xFF, style & 0xFF,
                              style & 0xFF, style & 0xFF};
  Put(top, left, p.tl, attr);
  for (int c = left + 1; c < right; ++c) Put(top, c, p.h, attr);
  Put(top, right, p.tr, attr);
  // Side cells are drawn only between the top and bottom rows, so corners are not overwritten.
  for (int r = top + 1; r < bottom; ++r) {
    Put(r, left, p.v, attr);
    Put(r, right, p.v, attr);
  }
  Put(bottom, left, p.bl, attr);
  for (int c = left + 1; c < right; ++c) Put(bottom, c, p.h, attr);
  Put(bottom, right, p.br, attr);
}

int RectCells(int top, int left, int bottom, int right) {
  // No check of order: a reversed rectangle gives zero or a negative count.
  return (bottom - top + 1) * (right - left + 1);
}

void SaveRect(int top, int left, int bottom, int right, std::span<Cell> buffer) {
  PointerHidden hidden;
  SaveCells(top, left, bottom, right, buffer);
}

void RestoreRect(int top, int left, int bottom, int right, std::span<const Cell> buffer) {
  PointerHidden hidden;
  RestoreCells(top, left, bottom, right, buffer);
}

void SaveRectFast(int top, int left, int bottom, int right, std::span<Cell> buffer) {
  SaveCells(top, left, bottom, right, buffer);
}

void RestoreRectFast(int top, int left, int bottom, int right, std::span<const Cell> buffer) {
  RestoreCells(top, left, bottom, right, buffer);
}

// Row r of the rectangle is read from (r - top) * sourceRowCells, so width 10 in an 80-cell image
// reads source[80..89] for the second row; copying stops at the first index past the source.
void RestoreRectFrom(int top, int left, int bottom, int right, int sourceRowCells,
                     std::span<const Cell> source) {
  PointerHidden hidden;
  const int width = right - left + 1;
  if (width <= 0 || sourceRowCells < 0) return;
  for (int r = top; r <= bottom; ++r) {
    const std::size_t rowStart =
        static_cast<std::size_t>(r - top) * static_cast<std::size_t>(sourceRowCells);
    for (int i = 0; i < width; ++i) {
      const std::size_t k = rowStart + static_cast<std::size_t>(i);
      if (k >= source.size()) return;
      SetCell(r, left + i, source[k]);
    }
  }
}

// The page argument is ignored because there is only one page.
void ScrollRectUp(int top, int left, int bottom, int right, int lines, int /*page*/) {
  PointerHidden hidden;
  ScrollVertical(top, left, bottom, right, lines, true);
}

void ScrollRectDown(int top, int left, int bottom, int right, int lines, int /*page*/) {
  PointerHidden hidden;
  ScrollVertical(top, left, bottom, right, lines, false);
}

void ScrollRectLeft(int top, int left, int bottom, int right, int columns, int /*page*/) {
  PointerHidden hidden;
  ScrollHorizontal(top, left, bottom, right, columns, true);
}

void ScrollRectRight(int top, int left, int bottom, int right, int columns, int /*page*/) {
  PointerHidden hidden;
  ScrollHorizontal(top, left, bottom, right, columns, false);
}

// Stops at the page end and leaves the rest of dest as it was.
void ReadScreenText(int row, int col, std::string& dest) {
  int pos = Index(row, col);
  for (char& ch : dest) {
    if (pos < 0 || pos >= kCells) return;
    ch = static_cast<char>(CellChar(g.cells[static_cast<std::size_t>(pos++)]));
  }
}

// ---------------------------------------------------------------------------
// Clock

void ShowClock(int row, int col, int attr, int mode) {
  // Stopping leaves the last shown time on the page.
  if (mode == 0) {
    g.clock.running = false;
    return;
  }
  if (mode != 1) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  StartClockAt(row, col, attr, local.tm_hour, local.tm_min, local.tm_sec);
}

void StartClockAt(int row, int col, int attr, int hour, int minute, int second) {
  ClockState& c = g.clock;
  c.row = row;
  c.col = col;
  c.attr = attr;
  c.hour = std::clamp(hour, 0, 23);
  c.minute = std::clamp(minute, 0, 59);
  c.second = std::clamp(second, 0, 59);
  // Countdown 1 makes the ClockStep below advance and draw at once.
  c.countdown = 1;
  c.running = true;
  // Ticks are counted from the start, so the first ServiceClock sees only the time since then.
  c.lastTick = MonotonicTick();
  ClockStep();  // the first display shows the time read plus one second
}

void AdvanceClock(int ticks) {
  // running is tested before each step, so a stopped clock takes no further steps.
  for (int i = 0; i < ticks && g.clock.running; ++i) ClockStep();
}

void ServiceClock() {
  if (!g.clock.running) return;
  const long now = MonotonicTick();
  // A negative difference is clamped to 0 below.
  long passed = now - g.clock.lastTick;
  g.clock.lastTick = now;
  // The ticks of a long wait (an outside program running) are all counted,
  // as the tick handler would have; more than a day's worth cannot change
  // the clock's picture beyond what a day does.
  passed = std::clamp<long>(passed, 0, 24L * 3600 * kTicksPerSecond);
  AdvanceClock(static_cast<int>(passed));
}

bool ClockRunning() { return g.clock.running; }

// ---------------------------------------------------------------------------
// Bell

void SoundBell() {
  ++g.bells;
  if (g_terminal && terminal::IsOpen()) terminal::Write("\a");
}

int BellCount() { return g.bells; }

// ---------------------------------------------------------------------------
// Cursor and attributes

void GetCursorShape(int& startLine, int& endLine) {
  if (g.shapeStart < 0) {
    DefaultShape(startLine, endLine);
  } else {
    startLine = g.shapeStart;
    endLine = g.shapeEnd;
  }
}

int SplitAttr(int attr, int& fg, int& bg) {
  // Attribute 0x9E gives fg 14 + 16 = 30 and bg 1.
  fg = (attr & 15) + ((attr & 0x80) ? 16 : 0);
  bg = (attr >> 4) & 7;
  return bg;
}

// ---------------------------------------------------------------------------
// Teletype path

void ClearScreen() {
  // Unlike ResetScreen, this uses the teletype colour rather than attribute 7.
  g.cells.fill(MakeCell(' ', g.ttyAttr));
  g.cursorRow = g.cursorCol = 1;
}

// SetTextColor(30, 1) gives 14 | 0x10 | 0x80 = 0x9E, which SplitAttr turns back into 30 and 1.
void SetTextColor(int fg, int bg) {
  // fg 16-31 is fg 0-15 blinking, as SplitAttr reports it.
  g.ttyAttr = (fg & 15) | ((bg & 7) << 4) | ((fg & 16) ? 0x80 : 0);
}

void SetScreenSize(int /*cols*/, int /*rows*/) {
  // The page is always 80 x 25; selecting the mode clears it, as the BIOS does.
  ClearScreen();
}

// Not clamped here; PrintLine clamps before writing, and the linear writers stop at the page
// bounds.
void MoveCursor(int row, int col) {
  g.cursorRow = row;
  g.cursorCol = col;
}

// A negative line leaves the current shape as it was.
void SetCursor(bool visible, int startLine, int endLine) {
  g.cursorVisible = visible;
  if (startLine >= 0 && endLine >= 0) {
    g.shapeStart = startLine;
    g.shapeEnd = endLine;
  }
}

void PrintLine(std::string_view text) {
  // On the last row, the whole page scrolls up and the new bottom row is refilled in the teletype
  // colour, since the scroll itself keeps the old attributes.
  const auto newline = [] {
    g.cursorCol = 1;
    if (g.cursorRow >= kScreenRows) {
      ScrollVertical(1, 1, kScreenRows, kScreenCols, 1, true);
      FillRect(kScreenRows, 1, kScreenRows, kScreenCols, g.ttyAttr, ' ');
      g.cursorRow = kScreenRows;
    } else {
      ++g.cursorRow;
    }
  };
  // Clamped so a cursor moved off the page writes from the nearest edge cell.
  g.cursorRow = std::clamp(g.cursorRow, 1, kScreenRows);
  g.cursorCol = std::clamp(g.cursorCol, 1, kScreenCols);
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    // The teletype acts on the control codes it knows, like the BIOS does.
    if (b == '\r') {
      g.cursorCol = 1;
    } else if (b == '\n') {
      // A line feed only moves down; the column is kept.
      const int col = g.cursorCol;
      newline();
      g.cursorCol = col;
    } else if (b == 8) {
      // A backspace moves left without erasing the character.
      if (g.cursorCol > 1) --g.cursorCol;
    } else if (b == 7) {
      // bell: nothing to show
    } else {
      Put(g.cursorRow, g.cursorCol, b, g.ttyAttr);
      // Writing in column 80 moves to column 1 of the next row.
      if (++g.cursorCol > kScreenCols) newline();
    }
  }
  // Every call ends with a new line, so an empty text advances one row.
  newline();
}

int CursorRow() { return g.cursorRow; }
int CursorColumn() { return g.cursorCol; }
bool CursorVisible() { return g.cursorVisible; }

}  // namespace tal
