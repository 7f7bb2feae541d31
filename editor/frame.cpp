/*
 * Draws the editor frame, builds its ruler strings and runs the F1 help window over the page.
 * BuildRuler makes the plain ruler once per set-up. MarginRuler marks the margins on a copy of it,
 * and RulerView cuts out the part the window shows. EditFrame::Draw prints the whole frame and
 * resets what it remembers as shown, so that each later Update rewrites only the numbers, markers
 * or ruler that changed. ShowHelp saves the rectangle it covers and gives it back unchanged before
 * returning.
 */
#include "editor/frame.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/input.h"
#include "console/keys.h"
#include "console/mouse.h"
#include "console/screen.h"
#include "editor/blocks.h"

namespace tal::editor {
namespace {

constexpr char kDiamond = 4, kUpDown = 18, kVertical = static_cast<char>(179),
               kTrack = static_cast<char>(176), kUpArrow = 30, kDownArrow = 31,
               kCorner = static_cast<char>(192), kLeftArrow = 17, kRightArrow = 16,
               kMarker = 8, kTee = static_cast<char>(194), kCross = static_cast<char>(197);

// Where the help window stands, and the clock it covers.
constexpr int kHelpTop = 2, kHelpLeft = 22, kHelpBottom = 12, kHelpRight = 80;
// Help lines are 57 characters from column 22, so their right border falls in column 78; columns
// 79-80 take the shadow.
constexpr int kHelpTextRight = 78;
constexpr int kHelpAttr = 0x70;
constexpr int kPageArrowAttr = 0xF0;
constexpr int kClockRow = 2, kClockCol = 68;
// A page rewrites 56 cells (columns 22-77), so the border and the page arrow in column 78 stay as
// first printed.
constexpr int kPageLines = 8, kPageWidth = 56;

// Pads on the left only: Number(42, 4) gives "  42", while a value wider than width comes back
// whole, e.g. 12345 stays five characters.
std::string Number(int value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

std::string HelpRow(const char* text, char right = static_cast<char>(186)) {
  return static_cast<char>(186) + std::string(text) + right;
}

std::string Repeat(int count, char c) { return std::string(static_cast<std::size_t>(count), c); }

// One help page (lines first .. first + 7) at rows 3-10, column 78 keeping
// its border.
void PrintHelpPage(int first) {
  // HelpLines counts from 1 here, so page 2 prints elements 1-8 in rows 3-10.
  const auto& lines = HelpLines();
  for (int i = 0; i < kPageLines; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(first - 1 + i)];
    PrintAt(std::string_view(line).substr(0, kPageWidth), kHelpTop + 1 + i, kHelpLeft, kHelpAttr);
  }
}

}  // namespace

// Index e holds the digit and indices e+1 .. e+9 the ticks: e = 120 puts '2' at index 120, the
// cross at index 125. The last pass (e = 250) writes index 259, the final cell of the
// 260-character ruler.
std::string BuildRuler() {
  std::string ruler(kRulerLength, ' ');
  for (int e = 0; e <= 250; e += 10) {
    ruler[static_cast<std::size_t>(e)] = static_cast<char>('0' + (e % 100) / 10);
    for (int p = e + 2; p <= e + 10; ++p) {
      ruler[static_cast<std::size_t>(p - 1)] = p == e + 6 ? kCross : kTee;
    }
  }
  return ruler;
}

// Index 1 stands over line column 1. Index wrapColumn stands over the margin column; the bound
// check keeps a wrapColumn above 259 from writing past the end.
std::string MarginRuler(const std::string& ruler, int wrapColumn) {
  std::string margins = ruler;
  margins[1] = kRightArrow;
  if (wrapColumn > 0 && wrapColumn + 1 <= static_cast<int>(margins.size())) {
    margins[static_cast<std::size_t>(wrapColumn)] = kLeftArrow;
  }
  return margins;
}

// Cell i shows line column scrollCol + i; past the 260-character ruler the cells stay blank.
std::string RulerView(const std::string& margins, int scrollCol, int width) {
  std::string view(static_cast<std::size_t>(width), ' ');
  for (int i = 0; i < width; ++i) {
    const auto p = static_cast<std::size_t>(scrollCol + i);  // position scrollCol + 1 + i
    if (p < margins.size()) view[static_cast<std::size_t>(i)] = margins[p];
  }
  return view;
}

// Adding 8 to a foreground of 0-7 makes it 8-15 without touching the background, e.g. 0x17 becomes
// 0x1F.
int FrameAttr(int textAttr) {
  int fg = 0, bg = 0;
  SplitAttr(textAttr, fg, bg);
  return fg < 8 ? textAttr + 8 : textAttr;
}

// A swap: text in 0x70 highlights as 0x07, any other text attribute as 0x70.
int HighlightAttr(int textAttr) { return textAttr == 0x70 ? 0x07 : 0x70; }

// The track between the two arrows has rows - 2 cells, offsets 0 .. rows - 3. With rows 20,
// lastLine 100 and cursorLine 50 the marker stands at 50 * 17 / 100 = 8; a text shorter than the
// window keeps it at 0.
int VerticalMarker(const EditState& st) {
  if (st.lastLine < st.rows || st.lastLine <= 0) return 0;
  return std::min((st.cursorLine * (st.rows - 3)) / st.lastLine, st.rows - 3);
}

// The bottom track has width - 10 cells. The cursor column is scaled against the margin + 1, or
// 256 without wrap. With width 70, no wrap and cursorCol 128 the offset is 60 * 128 / 256 = 30.
int HorizontalMarker(const EditState& st) {
  const int m = st.wrapColumn != 0 ? st.wrapColumn + 1 : 256;
  return std::clamp(((st.width - 10) * st.cursorCol) / m, 0, st.width - 11);
}

void EditFrame::Draw(const EditState& st, const std::string& margins) {
  const int t = st.topRow, l = st.leftCol, r = st.rows, w = st.width;
  const int frame = FrameAttr(st.textAttr);
  MouseHide();
  PrintAt(std::string(1, kDiamond), t - 1, l - 1, frame);
  PrintAt(RulerView(margins, st.scrollCol, w), t - 1, l, kRulerAttr);
  PrintAt(std::string(1, kUpDown), t - 1, l + w, frame);
  for (int row = t; row < t + r; ++row) {
    PrintAt(std::string(1, kVertical), row, l - 1, frame);
    const char track = row == t ? kUpArrow : row == t + r - 1 ? kDownArrow : kTrack;
    PrintAt(std::string(1, track), row, l + w, kRulerAttr);
  }
  const int bottom = t + r;
  PrintAt(std::string(1, kCorner), bottom, l - 1, frame);
  PrintAt(Number(st.cursorLine, 4), bottom, l, kNumberAttr);
  PrintAt(":", bottom, l + 4, kColonAttr);
  PrintAt(Number(st.cursorCol, 3), bottom, l + 5, kNumberAttr);
  PrintAt(std::string(1, kLeftArrow) + Repeat(w - 10, kTrack) + kRightArrow, bottom, l + 8,
          kRulerAttr);
  PrintAt(std::string(1, kDiamond), bottom, l + w, frame);
  MouseShow();
  // Marking both numbers unshown makes the next Update print them and the markers. Offset 0 lies
  // on a plain track cell, so that Update's first erase harmlessly rewrites track there.
  shownLine_ = shownCol_ = -1;
  shownRuler_ = st.scrollCol;
  v_ = h_ = 0;
}

void EditFrame::Update(const EditState& st, const std::string& margins) {
  const int t = st.topRow, l = st.leftCol, r = st.rows, w = st.width;
  const std::string marker(1, kMarker), track(1, kTrack);
  // The old marker cell is cleared before the new one is printed, so an unchanged offset still
  // ends with the marker showing.
  if (st.cursorLine != shownLine_) {
    PrintAt(Number(st.cursorLine, 4), t + r, l, kNumberAttr);
    const int v = VerticalMarker(st);
    PrintAt(track, t + 1 + v_, l + w, kRulerAttr);
    PrintAt(marker, t + 1 + v, l + w, kRulerAttr);
    v_ = v;
    shownLine_ = st.cursorLine;
  }
  if (st.cursorCol != shownCol_) {
    PrintAt(Number(st.cursorCol, 3), t + r, l + 5, kNumberAttr);
    const int h = HorizontalMarker(st);
    PrintAt(track, t + r, l + 9 + h_, kRulerAttr);
    PrintAt(marker, t + r, l + 9 + h, kRulerAttr);
    h_ = h;
    shownCol_ = st.cursorCol;
  }
  if (st.scrollCol != shownRuler_) {
    PrintAt(RulerView(margins, st.scrollCol, w), t - 1, l, kRulerAttr);
    shownRuler_ = st.scrollCol;
  }
}

// Built on the first call and kept. Element 0 and element 9 are the borders, elements 1-8 the key
// page, 10-17 the block page. Each page's last line ends in the page arrow instead of the border.
const std::vector<std::string>& HelpLines() {
  static const std::vector<std::string> lines = {
      static_cast<char>(201) + Repeat(23, static_cast<char>(205)) + static_cast<char>(181) +
          " Help " + static_cast<char>(198) + Repeat(24, static_cast<char>(205)) +
          static_cast<char>(187),
      HelpRow(" Home/End        - Move cursor to start/end of line    "),
      HelpRow(" Ctrl-Home/End   - Move cursor to top/bottom of screen "),
      HelpRow(" PgUp/PgDn       - Display previous/next page          "),
      HelpRow(" Ctrl-PgUp/PgDn  - Display first/last page             "),
      HelpRow(" Ctrl-Left/Right - Move cursor by whole words          "),
      HelpRow(" Ctrl-Y          - Delete the current line             "),
      HelpRow(" Ctrl-N          - Insert a new line above             "),
      HelpRow(" Escape          - Exit edit window                    ", kUpDown),
      static_cast<char>(200) + Repeat(13, static_cast<char>(205)) + static_cast<char>(181) +
          " Press Escape to exit help " + static_cast<char>(198) +
          Repeat(13, static_cast<char>(205)) + static_cast<char>(188),
      HelpRow(std::string(55, ' ').c_str()),
      HelpRow(" Use the Shift-Cursor keys to begin a block operation. "),
      HelpRow(" To mark a column use Shift-Right and then Shift-Down. "),
      HelpRow(" Once a block has been marked, pressing Ctrl Ins will  "),
      HelpRow(" capture it into the Paste buffer.  If Shift Delete is "),
      HelpRow(" pressed, the block will be captured and then deleted. "),
      HelpRow(" Use Shift-Ins to paste the block at a new location.   "),
      HelpRow(std::string(kAltPasteHelpLine).c_str(), kUpDown),
  };
  return lines;
}

void ShowHelp(EditState& state) {
  // The window covers the title band's clock: it stops while the help shows
  // and starts again, in the colours it had, when the help has gone. A page
  // without a running clock gets none.
  const bool clock = ClockRunning();
  // The attribute is read before the clock is stopped, so the clock can restart in its old
  // colours.
  const int clockAttr = ScreenAttr(kClockRow, kClockCol);
  if (clock) ShowClock(kClockRow, kClockCol, clockAttr, 0);
  std::vector<Cell> saved(
      static_cast<std::size_t>(RectCells(kHelpTop, kHelpLeft, kHelpBottom, kHelpRight)));
  SaveRect(kHelpTop, kHelpLeft, kHelpBottom, kHelpRight, saved);

  SetCursor(false);
  MouseHide();
  const auto& lines = HelpLines();
  // The first 10 elements fill rows 2-11: top border, key page, bottom border.
  for (int i = 0; i < 10; ++i) {
    PrintAt(lines[static_cast<std::size_t>(i)], kHelpTop + i, kHelpLeft, kHelpAttr);
  }
  PaintRect(kHelpTop + 1, kHelpTextRight + 1, kHelpBottom - 1, kHelpRight, kShadowAttr);
  PaintRect(kHelpBottom, kHelpLeft + 2, kHelpBottom, kHelpRight, kShadowAttr);
  // The page arrow over the border in column 78 of row 10 is printed in its own attribute; page
  // changes never overwrite it.
  PrintAt(std::string(1, kUpDown), kHelpTop + 8, kHelpTextRight, kPageArrowAttr);

  // A press made before the help opened does not close it.
  int status = 0, count = 0, x = 0, y = 0;
  MouseButtonPress(1, status, count, x, y);
  bool blockPage = false;
  for (;;) {
    const int k = KeyPeek();
    if (k == key::kUp || k == key::kPgUp || k == key::kDown || k == key::kPgDn) {
      ReadKeyNoWait();
      // All four keys flip between the two pages, so the first press of any of them shows the
      // block page.
      blockPage = !blockPage;
      PrintHelpPage(blockPage ? 11 : 2);
      continue;
    }
    if (k == key::kEscape) {
      ReadKeyNoWait();
      break;
    }
    // Any other key ends the help unread, so the editor acts on it next.
    if (k != 0) break;
    MouseButtonPress(1, status, count, x, y);
    state.mousePresses = count;
    if (count > 0) break;
    // The loop also ends when WaitForInput reports false, so it cannot poll forever.
    if (!WaitForInput()) break;  // no keyboard any more
  }
  RestoreRect(kHelpTop, kHelpLeft, kHelpBottom, kHelpRight, saved);
  MouseShow();
  if (clock) ShowClock(kClockRow, kClockCol, clockAttr, 1);
}

}  // namespace tal::editor
