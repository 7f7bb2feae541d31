// The text screen: an 80 x 25 page of cells (character in code page 437 in
// the low byte, attribute in the high byte), every drawing operation the
// programs call, the teletype path, the title-band clock, and the console
// session that decides where the cells go.
//
// Coordinates are 1-based: (1,1) is the top-left cell. The operations do not
// check coordinates; callers keep rectangles and texts inside the page.
//
// Where the cells go: a ConsoleSession picks the back-end once. The terminal
// back-end is used only when standard input and output are terminals and TERM
// can position the cursor; otherwise the cells stay in memory and nothing is
// written (a monitor started from a BBS script, and every test). Without a
// session the memory back-end is in use, so library code and tests can draw
// and read back without any set-up.
//
// The terminal sees the page when the program waits for a key (ReadKey,
// KeyPeek, EditField, ...), when UpdateScreen is called (before a timed pause
// of an animation, for example) and when the session ends; only the cells that
// changed since the last update are sent.
//
// Single-threaded: every operation runs on the caller's thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tal {

// One screen cell: character in the low byte, attribute in the high byte
// (bits 0-3 foreground, 4-6 background, 7 blink). Save buffers are arrays of
// cells, row by row, RectCells(...) of them.
using Cell = std::uint16_t;

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// An attribute argument of 255 writes characters only and leaves each cell's
// attribute as it is (PrintAt, PrintAtCursor, PrintArray, PrintBuffer,
// FillRect, DrawBox).
inline constexpr int kKeepAttr = 255;

constexpr Cell MakeCell(int ch, int attr) {
  return static_cast<Cell>(((attr & 0xFF) << 8) | (ch & 0xFF));
}
constexpr int CellChar(Cell c) { return c & 0xFF; }
constexpr int CellAttr(Cell c) { return c >> 8; }

// ---------------------------------------------------------------------------
// Console session (RAII)

enum class ConsoleRequest {
  kAuto,    // the terminal when TerminalUsable(), else memory
  kMemory,  // memory only, whatever the environment (tests, batch runs)
  // As kAuto, but on the terminal's main screen instead of the alternate
  // one: what the program drew stays on the terminal after it ends, as the
  // output of a teletype-style program (a banner) should.
  kAutoMainScreen,
  // As kAuto, for a program that needs the whole page on the terminal (the
  // setup program): a terminal smaller than 80 x 25 shows, in place of a cut
  // page, a centred notice of the size needed and the size it has, and gets
  // the page in full as soon as it has been made large enough. Keys typed and
  // mouse presses made while the notice is up are dropped: they would act on
  // a page the user cannot see.
  kFullPage,
};

// Starts the console: with the terminal back-end it ensures a UTF-8 locale,
// puts the terminal into raw mode, switches to the alternate screen, hides the
// cursor until the page is first shown, enables bracketed paste, and installs
// handlers so that the terminal is restored on every exit path (normal end,
// exit(), SIGINT/SIGTERM/SIGHUP, and crash signals). The destructor shows the
// last page state, then restores the terminal exactly as it was found.
// The screen starts blank in attribute 7 with the cursor at (1,1).
// At most one session exists at a time; a nested one only shares the first.
class ConsoleSession {
 public:
  explicit ConsoleSession(ConsoleRequest request = ConsoleRequest::kAuto);
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  // True when this session draws on a real terminal.
  bool IsTerminal() const;

 private:
  bool owner_ = false;
  bool terminal_ = false;
};

// Whether the terminal back-end would be chosen now: standard input and
// output are terminals and TERM names a terminal that positions the cursor.
// A program that cannot run without a terminal (the setup program) asks this
// before it starts its session.
bool TerminalUsable();

// Whether the running console draws on a real terminal (false without a
// session, and in a memory session).
bool ConsoleIsTerminal();

// Sends the changed cells, the cursor position and shape to the terminal.
// Does nothing on the memory back-end. A size change (SIGWINCH, noted by its
// handler) is acted on here: the next update repaints the whole page.
void UpdateScreen();

// False while a kFullPage session shows its size notice instead of the page;
// true otherwise (and on the memory back-end).
bool ConsolePageVisible();

// Hands the terminal to an outside program that draws on it (a viewer) and
// takes it back afterwards, repainting the page. Nothing on the memory
// back-end. ConsoleSuspended does both around a scope.
void SuspendConsole();
void ResumeConsole();
class ConsoleSuspended {
 public:
  ConsoleSuspended() { SuspendConsole(); }
  ~ConsoleSuspended() { ResumeConsole(); }
  ConsoleSuspended(const ConsoleSuspended&) = delete;
  ConsoleSuspended& operator=(const ConsoleSuspended&) = delete;
};

// Puts the page back to its start state (blank cells in attribute 7, cursor
// at (1,1), visible, default shape, teletype colour 7 on 0, clock stopped).
void ResetScreen();

// Reading the page back (tests, and the monitor's headless status lines).
Cell ScreenCell(int row, int col);
int ScreenChar(int row, int col);
int ScreenAttr(int row, int col);
// The 80 character bytes of one row, code page 437.
std::string ScreenRowText(int row);

// ---------------------------------------------------------------------------
// Display identification

// Monitor type: 7 (VGA on a colour display) for a terminal with colours and
// for the memory back-end; 1 (monochrome adapter) when the terminal has no
// colours or NO_COLOR is set in the environment. Decided once, on first use.
int DetectMonitor();

// Video mode 3 (or 7 when DetectMonitor() is 1), page 0, page length 4096,
// and the page's rows and columns.
void GetVideoInfo(int& mode, int& page, int& pageBytes, int& rows, int& cols);

// ---------------------------------------------------------------------------
// Cell operations

// One cell per character from (row, col); a text passing the right edge goes
// on at column 1 of the next row. Empty text writes nothing.
void PrintAt(std::string_view text, int row, int col, int attr);
// The same from the cursor cell; the cursor does not move.
void PrintAtCursor(std::string_view text, int attr);

// From the cursor cell, row i (0-based) below it shows characters
// firstChar ... firstChar + width - 1 (1-based) of elements[i], padded with
// blanks to exactly width cells. rows may not exceed elements.size().
void PrintArray(std::span<const std::string> elements, int rows, int firstChar,
                int width, int attr);
// The same with element i taken as the recordLen bytes at i * recordLen of
// buffer (a record cut short by the end of buffer ends there).
void PrintBuffer(std::string_view buffer, int recordLen, int rows, int firstChar,
                 int width, int attr);

void FillRect(int top, int left, int bottom, int right, int attr, int ch);
void PaintRect(int top, int left, int bottom, int right, int attr);
void PaintRectFast(int top, int left, int bottom, int right, int attr);

// PC colour numbers: foregrounds 0-15, backgrounds 0-7.
namespace colour {
inline constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5,
                     kBrown = 6, kGrey = 7, kDarkGrey = 8, kLightCyan = 11, kYellow = 14,
                     kWhite = 15;
}  // namespace colour
// Added to an attribute: the foreground blinks.
inline constexpr int kBlink = 128;
// The drop shadow under windows and menus: dark grey on black.
inline constexpr int kShadowAttr = 8;
inline constexpr int kSingleFrame = 1;
inline constexpr int kDoubleFrame = 2;

// Box styles: 1 single, 2 double, 3 double horizontal / single vertical,
// 4 single horizontal / double vertical; any other value draws the frame
// entirely of that character code. Needs bottom >= top + 2, right >= left + 2.
void DrawBox(int top, int left, int bottom, int right, int style, int attr);

// (bottom - top + 1) * (right - left + 1)
int RectCells(int top, int left, int bottom, int right);

// Save buffers hold RectCells(...) cells row by row; a shorter span is
// filled (or read) only as far as it reaches.
void SaveRect(int top, int left, int bottom, int right, std::span<Cell> buffer);
void RestoreRect(int top, int left, int bottom, int right,
                 std::span<const Cell> buffer);
void SaveRectFast(int top, int left, int bottom, int right, std::span<Cell> buffer);
void RestoreRectFast(int top, int left, int bottom, int right,
                     std::span<const Cell> buffer);
// Restores the rectangle from a larger image whose rows are sourceRowCells
// cells long; source[0] lands on (top, left).
void RestoreRectFrom(int top, int left, int bottom, int right, int sourceRowCells,
                     std::span<const Cell> source);

// Move the rectangle's cells by count rows / columns; the uncovered cells get
// character 32 and keep their attributes. There is one page: page 0 and 255
// (the active page) both address it.
void ScrollRectUp(int top, int left, int bottom, int right, int lines, int page = 255);
void ScrollRectDown(int top, int left, int bottom, int right, int lines, int page = 255);
void ScrollRectLeft(int top, int left, int bottom, int right, int columns, int page = 255);
void ScrollRectRight(int top, int left, int bottom, int right, int columns, int page = 255);

// Overwrites dest's characters (its length stays) with the characters on
// screen from (row, col) on.
void ReadScreenText(int row, int col, std::string& dest);

// mode 1 starts the clock "hh:mm:ss am" at (row, col) in attr, mode 0 stops
// it, other modes do nothing. The clock reads the local time once and then
// counts its own seconds, one every 18 timer ticks; it is advanced from the
// key-wait loop (ServiceClock), never from a signal handler.
void ShowClock(int row, int col, int attr, int mode);
// Starts the clock as ShowClock mode 1 does, with the time given instead of
// the local time (tests, and a caller that has read the time already).
void StartClockAt(int row, int col, int attr, int hour, int minute, int second);
// Runs the clock's tick step the given number of times.
void AdvanceClock(int ticks);
// Advances the clock by the timer ticks (1/18.2065 s of the monotonic clock)
// that passed since its last service. Called by every key-wait loop.
void ServiceClock();
bool ClockRunning();

void GetCursorShape(int& startLine, int& endLine);

// Sounds the terminal's bell (BEL) at once; the memory back-end counts it.
void SoundBell();
// Bells sounded since the last ResetScreen.
int BellCount();

// fg = (attr & 15) + 16 when bit 7 is set, else attr & 15; bg = (attr >> 4) & 7.
// Returns bg.
int SplitAttr(int attr, int& fg, int& bg);

// ---------------------------------------------------------------------------
// Teletype path (cursor-driven output)

// Blanks the page in the teletype colour and puts the cursor at (1,1).
void ClearScreen();
// Colour of later PrintLine output and ClearScreen (fg 0-15, 16-31 blinking; bg 0-7).
void SetTextColor(int fg, int bg);
// Selects the page size; the programs ask for 80 x 25, the only size kept.
void SetScreenSize(int cols, int rows);
void MoveCursor(int row, int col);
// Shows or hides the cursor; a shape is set when both lines are >= 0. A tall
// shape (endLine - startLine >= 4) is shown as a block (insert), a low one as
// an underline (overtype).
void SetCursor(bool visible, int startLine = -1, int endLine = -1);
// Writes text at the cursor in the teletype colour and moves to the start of
// the next line, scrolling the page up by one row past the last row. A text
// longer than the rest of the row wraps onto the next row.
void PrintLine(std::string_view text);
int CursorRow();
int CursorColumn();
bool CursorVisible();

}  // namespace tal
