// The cell operations on the memory back-end, read back as a character grid
// and an attribute grid.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/mouse.h"

namespace {

using namespace tal;

// Every test starts from a reset page. As the checks below show, that page holds blanks in
// attribute 7 and has a bell count of zero.
class Screen : public ::testing::Test {
 protected:
  void SetUp() override { ResetScreen(); }

  // count characters of row from col.
  static std::string Text(int row, int col, int count) {
    // Columns are 1-based, so column 10 starts at index 9 of the row string. substr clips at the
    // row's end.
    return ScreenRowText(row).substr(static_cast<std::size_t>(col - 1),
                                     static_cast<std::size_t>(count));
  }
  // Fills the page with a pattern whose every cell differs.
  static void Pattern() {
    for (int r = 1; r <= kScreenRows; ++r) {
      for (int c = 1; c <= kScreenCols; ++c) {
        // For example, row 1 column 1 gets 'A' + (7 + 1) % 26 = 'I' in attribute 2.
        PrintAt(std::string(1, static_cast<char>('A' + (r * 7 + c) % 26)), r, c, (r + c) & 0xFF);
      }
    }
  }
};

// Cells past the text keep the reset attribute 7.
TEST_F(Screen, PrintAtWritesCellsAndWrapsAtTheRightEdge) {
  PrintAt("Hello", 3, 10, 0x1E);
  EXPECT_EQ(Text(3, 10, 5), "Hello");
  EXPECT_EQ(ScreenAttr(3, 10), 0x1E);
  EXPECT_EQ(ScreenAttr(3, 14), 0x1E);
  EXPECT_EQ(ScreenAttr(3, 15), 7);

  // Only columns 79 and 80 fit on row 4, so "YZ" carries on at row 5 column 1 in the same
  // attribute.
  PrintAt("WXYZ", 4, 79, 0x20);
  EXPECT_EQ(Text(4, 79, 2), "WX");
  EXPECT_EQ(Text(5, 1, 2), "YZ");
  EXPECT_EQ(ScreenAttr(5, 2), 0x20);

  // Past the last cell of the page nothing is written (and nothing breaks).
  PrintAt("123", 25, 79, 0x30);
  // Row 25 column 80 is the last cell of the page, so the '3' is dropped.
  EXPECT_EQ(Text(25, 79, 2), "12");
}

TEST_F(Screen, PrintAtEmptyTextAndAttribute255) {
  FillRect(1, 1, 1, 80, 0x4F, '.');
  // An empty text writes no cell, not even its attribute.
  PrintAt("", 1, 1, 0x12);
  EXPECT_EQ(ScreenCell(1, 1), MakeCell('.', 0x4F));
  // kKeepAttr writes characters only, so both cells keep the 0x4F from FillRect.
  PrintAt("ab", 1, 1, kKeepAttr);
  EXPECT_EQ(ScreenCell(1, 1), MakeCell('a', 0x4F));
  EXPECT_EQ(ScreenCell(1, 2), MakeCell('b', 0x4F));
  // Every byte is a character, 0 and 255 included.
  PrintAt(std::string("\0\xff", 2), 1, 3, 0x07);
  EXPECT_EQ(ScreenChar(1, 3), 0);
  EXPECT_EQ(ScreenChar(1, 4), 255);
}

// PrintAtCursor writes from the cursor's position and leaves the cursor there.
TEST_F(Screen, PrintAtCursorLeavesTheCursor) {
  MoveCursor(7, 20);
  PrintAtCursor("xyz", 0x70);
  EXPECT_EQ(Text(7, 20, 3), "xyz");
  EXPECT_EQ(CursorRow(), 7);
  EXPECT_EQ(CursorColumn(), 20);
}

TEST_F(Screen, PrintArrayAndPrintBufferWriteExactlyWidthCells) {
  FillRect(1, 1, 25, 80, 0x07, '#');
  const std::vector<std::string> lines = {"abcdefghij", "ab", "", "0123456789ABCDEF"};
  MoveCursor(2, 5);
  // Four elements go down from the cursor's row and column, each taken from its second character
  // for six cells. So "abcdefghij" shows "bcdefg", and the cursor stays on row 2.
  PrintArray(lines, 4, 2, 6, 0x1F);
  EXPECT_EQ(Text(2, 4, 8), "#bcdefg#");
  EXPECT_EQ(Text(3, 4, 8), "#b     #");   // shorter than firstChar + width - 1
  EXPECT_EQ(Text(4, 4, 8), "#      #");   // empty element: width blanks
  EXPECT_EQ(Text(5, 4, 8), "#123456#");   // longer: exactly width characters
  EXPECT_EQ(ScreenAttr(3, 10), 0x1F);
  EXPECT_EQ(ScreenAttr(3, 11), 0x07);
  EXPECT_EQ(CursorRow(), 2);

  // An element shorter than firstChar shows blanks only.
  MoveCursor(10, 1);
  // Two elements go from character five, three cells wide. "abcdefghij" shows "efg", and "ab"
  // shows only blanks. kKeepAttr leaves the 0x07 fill.
  PrintArray(lines, 2, 5, 3, kKeepAttr);
  EXPECT_EQ(Text(10, 1, 4), "efg#");
  EXPECT_EQ(Text(11, 1, 4), "   #");
  EXPECT_EQ(ScreenAttr(11, 1), 0x07);

  // Fixed-length records; the last one cut short by the buffer's end.
  MoveCursor(20, 1);
  // There are three records of five bytes, each shown from its second byte for four cells. The
  // third record has only "CC", so it shows "C" and three blanks.
  PrintBuffer("AAAA1BBBB2CC", 5, 3, 2, 4, 0x30);
  EXPECT_EQ(Text(20, 1, 5), "AAA1#");
  EXPECT_EQ(Text(21, 1, 5), "BBB2#");
  EXPECT_EQ(Text(22, 1, 5), "C   #");
}

TEST_F(Screen, FillAndPaint) {
  // The arguments are top, left, bottom and right, then attribute and character. Both corners
  // (2,3) and (4,6) are inside the fill, and column 7 is not.
  FillRect(2, 3, 4, 6, 0x1E, 177);
  EXPECT_EQ(ScreenCell(2, 3), MakeCell(177, 0x1E));
  EXPECT_EQ(ScreenCell(4, 6), MakeCell(177, 0x1E));
  EXPECT_EQ(ScreenCell(4, 7), MakeCell(' ', 7));
  FillRect(2, 3, 4, 6, kKeepAttr, 'x');
  EXPECT_EQ(ScreenCell(3, 4), MakeCell('x', 0x1E));
  // PaintRect sets attributes and keeps the characters already there.
  PaintRect(3, 3, 3, 6, 0x70);
  EXPECT_EQ(ScreenCell(3, 3), MakeCell('x', 0x70));
  EXPECT_EQ(ScreenCell(2, 3), MakeCell('x', 0x1E));
  // PaintRectFast on untouched cells leaves their blanks with the new attribute.
  PaintRectFast(1, 1, 1, 80, 0x08);
  EXPECT_EQ(ScreenCell(1, 80), MakeCell(' ', 0x08));
}

TEST_F(Screen, DrawBoxStyles) {
  struct Style {
    int style, h, v, tl, tr, bl, br;
  };
  // Styles 1 to 4 each have their own horizontal, vertical and corner characters. Any other style,
  // 0 and 219 included, puts its own number in every frame cell.
  const Style styles[] = {
      {1, 196, 179, 218, 191, 192, 217}, {2, 205, 186, 201, 187, 200, 188},
      {3, 205, 179, 213, 184, 212, 190}, {4, 196, 186, 214, 183, 211, 189},
      {7, 7, 7, 7, 7, 7, 7},             {0, 0, 0, 0, 0, 0, 0},
      {219, 219, 219, 219, 219, 219, 219},
  };
  for (const Style& s : styles) {
    ResetScreen();
    FillRect(1, 1, 25, 80, 0x07, '.');
    DrawBox(3, 10, 6, 15, s.style, 0x1F);
    EXPECT_EQ(ScreenChar(3, 10), s.tl) << s.style;
    EXPECT_EQ(ScreenChar(3, 15), s.tr) << s.style;
    EXPECT_EQ(ScreenChar(6, 10), s.bl) << s.style;
    EXPECT_EQ(ScreenChar(6, 15), s.br) << s.style;
    for (int c = 11; c <= 14; ++c) {
      EXPECT_EQ(ScreenChar(3, c), s.h) << s.style;
      EXPECT_EQ(ScreenChar(6, c), s.h) << s.style;
    }
    for (int r = 4; r <= 5; ++r) {
      EXPECT_EQ(ScreenChar(r, 10), s.v) << s.style;
      EXPECT_EQ(ScreenChar(r, 15), s.v) << s.style;
      // Only the frame is drawn; the interior keeps the fill's characters and attribute 0x07.
      EXPECT_EQ(Text(r, 11, 4), "....") << "interior touched, style " << s.style;
      EXPECT_EQ(ScreenAttr(r, 11), 0x07);
    }
    EXPECT_EQ(ScreenAttr(6, 15), 0x1F);
    // The rows just above and below the box are untouched.
    EXPECT_EQ(Text(2, 10, 6), "......");
    EXPECT_EQ(Text(7, 10, 6), "......");
  }
  // Attribute 255 draws the frame's characters only.
  ResetScreen();
  FillRect(1, 1, 3, 3, 0x4E, ' ');
  // kKeepAttr keeps the fill's 0x4E under the double-line corner.
  DrawBox(1, 1, 3, 3, 2, kKeepAttr);
  EXPECT_EQ(ScreenCell(1, 1), MakeCell(201, 0x4E));
}

TEST_F(Screen, RectCellsAndSaveRestore) {
  // Both edges count: rows 5-7 times columns 10-20 is 3 x 11 = 33 cells.
  EXPECT_EQ(RectCells(5, 10, 7, 20), 33);
  EXPECT_EQ(RectCells(1, 1, 25, 80), 2000);
  EXPECT_EQ(RectCells(3, 3, 3, 3), 1);

  Pattern();
  std::vector<Cell> before(2000);
  SaveRectFast(1, 1, 25, 80, before);
  std::vector<Cell> saved(static_cast<std::size_t>(RectCells(5, 10, 7, 20)));
  SaveRect(5, 10, 7, 20, saved);
  EXPECT_EQ(saved.front(), ScreenCell(5, 10));
  // Each row of the rectangle holds 11 cells, so index 11 is the first cell of the second row.
  EXPECT_EQ(saved[11], ScreenCell(6, 10));  // row by row
  EXPECT_EQ(saved.back(), ScreenCell(7, 20));
  FillRect(4, 9, 8, 21, 0x5A, '*');
  RestoreRect(5, 10, 7, 20, saved);
  for (int r = 5; r <= 7; ++r) {
    // before holds the whole page row by row, so cell (r, c) sits at index (r-1)*80 + c-1.
    for (int c = 10; c <= 20; ++c) EXPECT_EQ(ScreenCell(r, c), before[(r - 1) * 80 + c - 1]);
  }
  // The fill reached one cell beyond the rectangle on every side, and the restore leaves those
  // cells alone.
  EXPECT_EQ(ScreenCell(4, 9), MakeCell('*', 0x5A));  // outside the rectangle

  // The fast pair: the monitor's window over the whole page.
  std::vector<Cell> page(2000);
  SaveRectFast(1, 1, 25, 80, page);
  FillRect(1, 1, 25, 80, 0x00, 0);
  RestoreRectFast(1, 1, 25, 80, page);
  std::vector<Cell> after(2000);
  SaveRectFast(1, 1, 25, 80, after);
  // Filling the page after the save must leave after unchanged, since the vector holds its own
  // cells.
  FillRect(4, 9, 8, 21, 0x5A, '*');
  EXPECT_EQ(page, after);
}

TEST_F(Screen, RestoreRectFromALargerImage) {
  // Image 6 cells wide; restore its 2 x 3 part starting at image cell 7
  // (row 2, column 2) onto (10, 20).
  std::vector<Cell> image;
  // Image cell i holds the character 'a' + i in attribute i.
  for (int i = 0; i < 24; ++i) image.push_back(MakeCell('a' + i, i));
  // With a width of 6, the second screen row reads from offset 7 + 6 = 13. So (11, 20..22) gets
  // cells 13-15, "nop", and cell 15 has attribute 15.
  RestoreRectFrom(10, 20, 11, 22, 6, std::span<const Cell>(image).subspan(7));
  EXPECT_EQ(Text(10, 20, 3), "hij");
  EXPECT_EQ(Text(11, 20, 3), "nop");
  EXPECT_EQ(ScreenAttr(11, 22), 15);
  // Column 23 is outside the three restored columns and stays blank.
  EXPECT_EQ(ScreenChar(10, 23), ' ');
}

TEST_F(Screen, ScrollsMoveCellsAndBlankKeepingAttributes) {
  // Rows 1-3 of a 3 x 2 rectangle hold "aa", "bb", "cc" in attributes 1-3.
  const auto setUp = [] {
    ResetScreen();
    PrintAt("aa", 1, 1, 1);
    PrintAt("bb", 2, 1, 2);
    PrintAt("cc", 3, 1, 3);
    PrintAt("zz", 4, 1, 4);
  };
  setUp();
  // The rectangle is rows 1-3, columns 1-2; it scrolls down by one.
  ScrollRectDown(1, 1, 3, 2, 1, 255);
  EXPECT_EQ(Text(1, 1, 2), "  ");
  EXPECT_EQ(ScreenAttr(1, 1), 1);  // blanked row keeps its attribute
  EXPECT_EQ(Text(2, 1, 2), "aa");
  EXPECT_EQ(ScreenAttr(2, 1), 1);  // attributes travel with the characters
  EXPECT_EQ(Text(3, 1, 2), "bb");
  EXPECT_EQ(Text(4, 1, 2), "zz");  // nothing leaves the rectangle

  setUp();
  // Scrolling by the rectangle's full height blanks all three rows, and each row keeps its own
  // attribute even with 0 as the last argument.
  ScrollRectDown(1, 1, 3, 2, 3, 0);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(Text(r, 1, 2), "  ");
    EXPECT_EQ(ScreenAttr(r, 1), r);
  }

  setUp();
  // Scrolling up by two moves "cc" to row 1 and blanks rows 2 and 3. Row 2 keeps attribute 2.
  ScrollRectUp(1, 1, 3, 2, 2, 255);
  EXPECT_EQ(Text(1, 1, 2), "cc");
  EXPECT_EQ(Text(2, 1, 2), "  ");
  EXPECT_EQ(ScreenAttr(2, 1), 2);
  EXPECT_EQ(Text(3, 1, 2), "  ");

  setUp();
  // A count of 0 moves nothing.
  ScrollRectUp(1, 1, 3, 2, 0, 255);
  EXPECT_EQ(Text(1, 1, 2), "aa");

  ResetScreen();
  PrintAt("abcdef", 1, 1, 0x11);
  PrintAt("g", 1, 7, 0x22);
  // Scrolling left by two within columns 2-5 moves "de" to columns 2-3 and blanks columns 4-5,
  // giving "ade  fg".
  ScrollRectLeft(1, 2, 1, 5, 2, 255);  // columns 2-5 "bcde"
  EXPECT_EQ(Text(1, 1, 7), "ade  fg");
  EXPECT_EQ(ScreenAttr(1, 5), 0x11);
  // Scrolling right by one within columns 1-4 turns "ade " into " ade".
  ScrollRectRight(1, 1, 1, 4, 1, 255);
  EXPECT_EQ(Text(1, 1, 7), " ade fg");
  // A count equal to the width blanks all seven columns, and column 7 keeps 0x22.
  ScrollRectRight(1, 1, 1, 7, 7, 255);
  EXPECT_EQ(Text(1, 1, 7), "       ");
  EXPECT_EQ(ScreenAttr(1, 7), 0x22);
}

TEST_F(Screen, ReadScreenTextKeepsTheLength) {
  PrintAt("Drop monitor", 5, 70, 7);
  std::string dest = "xxxxxxxxxxxxxx";
  // dest is filled to its own length of 14 cells from (5,70), which gives "Drop monitor" and two
  // blanks.
  ReadScreenText(5, 70, dest);
  EXPECT_EQ(dest, "Drop monitor  ");
  std::string empty;
  ReadScreenText(5, 70, empty);
  EXPECT_EQ(empty, "");
}

TEST_F(Screen, SplitAttr) {
  struct Case {
    int attr, fg, bg;
  };
  // The low four bits are the foreground and bits 4-6 the background, and bit 7 adds 16 to the
  // foreground. So 143 = 0x8F gives 15 + 16 = 31 on 0. The background is also the return value.
  const Case cases[] = {{143, 31, 0}, {0x1E, 14, 1}, {0x70, 0, 7}, {0xFF, 31, 7}, {0x07, 7, 0}};
  for (const Case& c : cases) {
    int fg = -1, bg = -1;
    EXPECT_EQ(SplitAttr(c.attr, fg, bg), c.bg) << c.attr;
    EXPECT_EQ(fg, c.fg) << c.attr;
    EXPECT_EQ(bg, c.bg) << c.attr;
  }
}

TEST_F(Screen, ClockCountsItsOwnSecondsAndRollsOver) {
  struct Case {
    int h, m, s;
    const char* first;     // shown at once
    int ticks;             // then this many ticks
    const char* after;
  };
  // The first display is one second past the given time, and each further second takes 18 ticks.
  // So 17 ticks still show 11:59:59 and 18 reach noon. Hour 0 and hour 12 both show as 12.
  const Case cases[] = {
      {11, 59, 58, "11:59:59 am", 18, "12:00:00 pm"},
      {11, 59, 58, "11:59:59 am", 17, "11:59:59 am"},
      {23, 59, 59, "12:00:00 am", 18, "12:00:01 am"},
      {13, 5, 8, "01:05:09 pm", 36, "01:05:11 pm"},
      {0, 0, 0, "12:00:01 am", 0, "12:00:01 am"},
      {12, 59, 59, "01:00:00 pm", 18 * 60, "01:01:00 pm"},
      {9, 59, 59, "10:00:00 am", 0, "10:00:00 am"},
  };
  for (const Case& c : cases) {
    ResetScreen();
    StartClockAt(1, 69, 0x1F, c.h, c.m, c.s);
    EXPECT_EQ(Text(1, 69, 11), c.first) << c.h << ":" << c.m << ":" << c.s;
    EXPECT_EQ(ScreenAttr(1, 79), 0x1F);
    AdvanceClock(c.ticks);
    EXPECT_EQ(Text(1, 69, 11), c.after) << c.h << ":" << c.m << ":" << c.s;
  }
  // Stopped, it writes nothing more; other modes change nothing.
  ShowClock(1, 1, 7, 0);
  EXPECT_FALSE(ClockRunning());
  PrintAt("           ", 1, 69, 7);
  AdvanceClock(100);
  EXPECT_EQ(Text(1, 69, 11), "           ");
  ShowClock(1, 1, 7, 2);
  EXPECT_FALSE(ClockRunning());
  // Mode 1 starts the clock at the given place, and the first colon of "hh:mm:ss" falls in column
  // 3.
  ShowClock(1, 1, 7, 1);
  EXPECT_TRUE(ClockRunning());
  EXPECT_EQ(ScreenChar(1, 3), ':');
  // Mode 0 stops the clock again before the test ends.
  ShowClock(0, 0, 0, 0);
}

TEST_F(Screen, BellsAreCountedUntilReset) {
  EXPECT_EQ(BellCount(), 0);
  SoundBell();
  SoundBell();
  EXPECT_EQ(BellCount(), 2);
  // ResetScreen also sets the bell count back to zero.
  ResetScreen();
  EXPECT_EQ(BellCount(), 0);
}

TEST_F(Screen, TeletypePath) {
  SetTextColor(14, 1);
  ClearScreen();
  // ClearScreen fills the whole page with the text colour (foreground 14 on background 1 is 0x1E)
  // and homes the cursor.
  EXPECT_EQ(ScreenCell(25, 80), MakeCell(' ', 0x1E));
  EXPECT_EQ(CursorRow(), 1);
  MoveCursor(24, 1);
  // PrintLine ends by moving the cursor to column 1 of the next row.
  PrintLine("second last");
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(CursorColumn(), 1);
  PrintLine("last");
  // Writing past the last row scrolled the page up by one.
  EXPECT_EQ(Text(23, 1, 11), "second last");
  EXPECT_EQ(Text(24, 1, 4), "last");
  // The row brought in at the bottom is blank in the current colour 0x1E.
  EXPECT_EQ(Text(25, 1, 4), "    ");
  EXPECT_EQ(ScreenAttr(25, 1), 0x1E);
  EXPECT_EQ(CursorRow(), 25);

  SetTextColor(16 + 7, 0);  // blinking white
  MoveCursor(1, 1);
  PrintLine("x");
  // A foreground of 16 + 7 sets bit 7, so the attribute is 0x80 | 0x07 = 0x87.
  EXPECT_EQ(ScreenAttr(1, 1), 0x87);
  EXPECT_EQ(CursorRow(), 2);

  // A line longer than the row wraps.
  MoveCursor(5, 79);
  // Past column 80 the "c" goes on at row 6, and the line end then moves the cursor to row 7.
  PrintLine("abc");
  EXPECT_EQ(Text(5, 79, 2), "ab");
  EXPECT_EQ(Text(6, 1, 1), "c");
  EXPECT_EQ(CursorRow(), 7);
}

TEST_F(Screen, CursorShapeAndMonitorType) {
  // NO_COLOR is cleared first so that the first session sees a colour display.
  unsetenv("NO_COLOR");
  int start = 0, end = 0;
  GetCursorShape(start, end);
  EXPECT_EQ(end - start < 4, true) << "the start shape is the low (overtype) one";
  SetCursor(true, 3, 7);
  GetCursorShape(start, end);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 7);
  // Hiding the cursor keeps the shape set before it.
  SetCursor(false);
  EXPECT_FALSE(CursorVisible());
  GetCursorShape(start, end);
  EXPECT_EQ(start, 3);

  // The memory back-end reports a colour display unless NO_COLOR is set.
  {
    ConsoleSession session(ConsoleRequest::kMemory);
    EXPECT_FALSE(session.IsTerminal());
    EXPECT_FALSE(ConsoleIsTerminal());
    EXPECT_EQ(DetectMonitor(), 7);
    int mode, page, pageBytes, rows, cols;
    GetVideoInfo(mode, page, pageBytes, rows, cols);
    EXPECT_EQ(rows, 25);
    EXPECT_EQ(cols, 80);
    EXPECT_EQ(page, 0);
  }
  setenv("NO_COLOR", "1", 1);
  {
    ConsoleSession session(ConsoleRequest::kMemory);
    EXPECT_EQ(DetectMonitor(), 1);
    GetCursorShape(start, end);
    EXPECT_EQ(start, 12);
    EXPECT_EQ(end, 13);
  }
  // NO_COLOR is cleared again so that later tests see a colour display.
  unsetenv("NO_COLOR");
}

// Without terminals on standard input and output (as under the test runner)
// an automatic session keeps the page in memory.
TEST_F(Screen, AutomaticSessionWithoutATerminalUsesMemory) {
  if (TerminalUsable()) GTEST_SKIP() << "running on a terminal";
  ConsoleSession session;
  EXPECT_FALSE(session.IsTerminal());
  PrintAt("headless", 1, 1, 7);
  // After UpdateScreen the text can still be read back from the memory page.
  UpdateScreen();
  EXPECT_EQ(Text(1, 1, 8), "headless");
}

}  // namespace
