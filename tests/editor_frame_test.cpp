// The editor's frame (ruler, markers, numbers) and its help window, on the
// memory back-end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input.h"
#include "console/keys.h"
#include "console/mouse.h"
#include "console/screen.h"
#include "editor/blocks.h"
#include "editor/frame.h"
#include "tests/console_fixture.h"

namespace tal::editor {
namespace {

using tal::testing::ConsoleTest;
namespace typed = tal::testing::typed;

// Checks the editor's frame pieces: the column ruler and its margin markers, where the scroll
// markers sit, the frame and highlight attributes, and the help text. It tests them first as plain
// functions and then as drawn on the memory screen. The screen tests share one window with its
// first text cell at row 6, column 2, 18 rows by 78 columns. So the ruler falls on row 5, the
// vertical track on column 80, and the horizontal track and the line:column numbers on row 24. The
// help tests queue keys, mouse events and wait callbacks before calling ShowHelp, which runs until
// one of them closes it.
constexpr char kTee = '\xc2', kCross = '\xc5';

TEST(EditorRuler, DigitsEveryTenColumnsAndTheMargins) {
  const std::string ruler = BuildRuler();
  ASSERT_EQ(ruler.size(), 260U);
  struct Case {
    int position;
    char ch;
  };
  const Case cases[] = {{1, '0'},   {2, kTee},  {6, kCross}, {10, kTee}, {11, '1'}, {16, kCross},
                        {51, '5'},  {91, '9'},  {101, '0'},  {111, '1'}, {251, '5'}, {256, kCross},
                        {260, kTee}};
  // Positions are 1-based, so each is read at index position - 1. There is a digit every ten
  // positions, a cross five after it and tees elsewhere; the digit counts tens modulo 10, so
  // position 101 shows '0' again.
  for (const auto& c : cases) EXPECT_EQ(ruler[static_cast<std::size_t>(c.position - 1)], c.ch) << c.position;

  // The result is indexed by column, index c standing over column c, with markers replacing the
  // characters at column 1 and at the wrap column.
  const std::string margins = MarginRuler(ruler, 250);
  EXPECT_EQ(margins[1], '\x10');    // ► over column 1
  EXPECT_EQ(margins[250], '\x11');  // ◄ over column 250
  // A wrap column of 0 sets no right marker, leaving the ruler's digit in place.
  EXPECT_EQ(MarginRuler(ruler, 0)[250], '5');

  // The window's ruler from column scrollCol: "1" over column 10, and with
  // scrollCol 173 the margin in the window's last column.
  EXPECT_EQ(RulerView(margins, 1, 78).substr(0, 11), std::string("\x10") + kTee + kTee + kTee +
                                                          kCross + kTee + kTee + kTee + kTee + "1" +
                                                          kTee);
  // View character i shows column scrollCol + i, so with 173 the last of 78 characters, index 77,
  // is column 250.
  const std::string far = RulerView(margins, 173, 78);
  EXPECT_EQ(far[77], '\x11');
  EXPECT_EQ(far[7], '8');   // column 180
  EXPECT_EQ(far[2], kCross);  // column 175
  EXPECT_EQ(far[3], kTee);    // column 176
}

TEST(EditorMarkers, FollowTheirFormulas) {
  struct Case {
    int cursorLine, lastLine, cursorCol, wrapColumn;
    int v, h;
  };
  const Case cases[] = {
      {1, 17, 1, 250, 0, 0},     // fewer lines than rows: v stays 0
      {17, 17, 3, 250, 0, 0},    // columns 1-3 in the first cell
      {1, 30, 4, 250, 0, 1},
      {15, 30, 248, 250, 7, 67},  // from column 248 in the last cell
      {30, 30, 255, 250, 15, 67},
      {30, 18, 128, 0, 15, 34},  // no margin: M = 256
  };
  for (const auto& c : cases) {
    EditState st;
    st.rows = 18;
    st.width = 78;
    st.cursorLine = c.cursorLine;
    st.lastLine = c.lastLine;
    st.cursorCol = c.cursorCol;
    st.wrapColumn = c.wrapColumn;
    EXPECT_EQ(VerticalMarker(st), c.v) << c.cursorLine << "/" << c.lastLine;
    EXPECT_EQ(HorizontalMarker(st), c.h) << c.cursorCol;
  }
}

// Each frame case equals the text attribute with bit 0x08 added, so 0x1F stays 0x1F; the highlight
// cases map 0x17 to 0x70 and 0x70 back to 0x07.
TEST(EditorAttributes, FrameAndHighlight) {
  EXPECT_EQ(FrameAttr(0x17), 0x1F);
  EXPECT_EQ(FrameAttr(0x07), 0x0F);
  EXPECT_EQ(FrameAttr(0x1F), 0x1F);
  EXPECT_EQ(HighlightAttr(0x17), 0x70);
  EXPECT_EQ(HighlightAttr(0x70), 0x07);
}

TEST(EditorHelp, EighteenLinesOf57) {
  const auto& lines = HelpLines();
  ASSERT_EQ(lines.size(), 18U);
  for (const auto& line : lines) EXPECT_EQ(line.size(), 57U) << line;
  EXPECT_EQ(lines[0].substr(24, 8), "\xb5 Help \xc6");
  EXPECT_EQ(lines[8].back(), '\x12');
  EXPECT_EQ(lines[17].back(), '\x12');
  EXPECT_EQ(lines[11].substr(1, 14), " Use the Shift");
  // The block page ends with the second paste key.
  EXPECT_EQ(lines[17].substr(1, 55), kAltPasteHelpLine);
}

class EditorFrameScreen : public ConsoleTest {
 protected:
  EditState Window() {
    EditState st;
    st.topRow = 6;
    st.leftCol = 2;
    st.rows = 18;
    st.width = 78;
    st.wrapColumn = 250;
    st.textAttr = 0x17;
    st.scrollCol = st.scrollLine = st.cursorCol = st.cursorLine = 1;
    return st;
  }
};

TEST_F(EditorFrameScreen, MarkersMoveAndLeaveTheTrackBehind) {
  EditState st = Window();
  st.lastLine = 30;
  const std::string margins = MarginRuler(BuildRuler(), 250);
  EditFrame frame;
  // Draw puts the arrow ends of both tracks and the corner cell, which takes FrameAttr(0x17).
  frame.Draw(st, margins);
  EXPECT_EQ(ScreenChar(6, 80), 30);   // ▲
  EXPECT_EQ(ScreenChar(23, 80), 31);  // ▼
  EXPECT_EQ(ScreenChar(24, 10), 17);  // ◄
  EXPECT_EQ(ScreenChar(24, 79), 16);  // ►
  EXPECT_EQ(ScreenChar(24, 80), 4);
  EXPECT_EQ(ScreenAttr(24, 80), 0x1F);

  // Update places the markers in the first track cells for v = 0 and h = 0, so the horizontal
  // marker stands at column 11 + h.
  frame.Update(st, margins);
  EXPECT_EQ(ScreenChar(7, 80), 8);  // v = 0: the row under ▲
  EXPECT_EQ(ScreenChar(24, 11), 8);
  st.cursorLine = 30;
  st.cursorCol = 250;
  st.scrollCol = 173;
  frame.Update(st, margins);
  EXPECT_EQ(ScreenChar(7, 80), 176);
  EXPECT_EQ(ScreenChar(22, 80), 8);  // v = 15
  EXPECT_EQ(ScreenChar(24, 11), 176);
  EXPECT_EQ(ScreenChar(24, 78), 8);  // h = 67
  EXPECT_EQ(ScreenAttr(24, 78), 0x70);
  // The numbers field is eight characters on row 24 from column 2, right-aligned.
  EXPECT_EQ(tal::testing::ConsoleTest::Text(24, 2, 8), "  30:250");
  EXPECT_EQ(ScreenChar(5, 79), 17);  // the ruler scrolled: ◄ over the last column
}

TEST_F(EditorFrameScreen, HelpPagesClockAndTheKeyThatClosesIt) {
  // Fills the screen and starts a clock so the test can check that the help restores both.
  FillRect(1, 1, 25, 80, 0x1E, 177);
  StartClockAt(2, 68, 0x31, 10, 20, 30);
  const std::string before = ScreenRowText(12);
  std::vector<std::string> seen;
  std::vector<bool> clock;
  // Each time the help waits for input, records the help's second row (columns 22 to 78) and
  // whether the clock is running.
  auto look = [&seen, &clock] {
    seen.push_back(ScreenRowText(3).substr(21, 57));
    clock.push_back(ClockRunning());
  };
  // Queued in order: look, Down, look, PgUp, look, then x. The three snapshots show the first
  // page, the page after Down, and the first page again.
  QueueWaitCall(look);
  QueueInput(typed::kDown);
  QueueWaitCall(look);
  QueueInput(typed::kPgUp);
  QueueWaitCall(look);
  QueueInput("x");
  EditState st = Window();
  ShowHelp(st);

  ASSERT_EQ(seen.size(), 3U);
  EXPECT_EQ(seen[0], HelpLines()[1]);
  // After a page change only the first 56 characters are compared.
  EXPECT_EQ(seen[1].substr(0, 56), HelpLines()[10].substr(0, 56));
  EXPECT_EQ(seen[2].substr(0, 56), HelpLines()[1].substr(0, 56));
  EXPECT_EQ(clock, (std::vector<bool>{false, false, false}));
  // Closed by "x", which stays waiting for the editor; the page and the
  // clock are back.
  EXPECT_EQ(KeyPeek(), 'x');
  EXPECT_TRUE(ClockRunning());
  EXPECT_EQ(ScreenRowText(12), before);
  EXPECT_EQ(ScreenRowText(2).substr(67, 11).size(), 11U);
  EXPECT_EQ(ScreenAttr(2, 68), 0x31);
  EXPECT_EQ(ScreenChar(2, 70), ':');
}

TEST_F(EditorFrameScreen, EscapeIsTakenAndAMousePressCloses) {
  QueueInput(typed::kEsc);
  EditState st = Window();
  ShowHelp(st);
  // Escape closes the help and is consumed, so no key is left waiting.
  EXPECT_EQ(KeyPeek(), 0);
  EXPECT_FALSE(ClockRunning());  // none was running: none is started

  int present = 0;
  // The test requires -1 before queueing mouse events; a pause, then a press and release, close
  // the help and count one press.
  MouseInit(present);
  ASSERT_EQ(present, -1);
  QueuePause();
  QueueMouse(8, 30, 1);
  QueueMouse(8, 30, 0);
  ShowHelp(st);
  EXPECT_EQ(st.mousePresses, 1);
}

}  // namespace
}  // namespace tal::editor
