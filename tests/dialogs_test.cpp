// The message window, its stack, the prompt with the mouse and the input
// dialog, on the memory back-end with scripted keys and mouse reports.
#include "console/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input.h"
#include "console/mouse.h"
#include "console/screen.h"
#include "tests/console_fixture.h"

namespace tal {
namespace {

class Dialogs : public testing::ConsoleTest {
 protected:
  static std::vector<Cell> Page() {
    std::vector<Cell> cells(static_cast<std::size_t>(kScreenRows * kScreenCols));
    SaveRect(1, 1, kScreenRows, kScreenCols, cells);
    return cells;
  }
  static void MouseOn() {
    int present = 0;
    MouseInit(present);
    ASSERT_EQ(present, -1);
  }
  // A press and release of the left button at (row, col).
  static MsgWindowRequest Window(std::string_view text, int background = 1) {
    MsgWindowRequest request;
    request.text = text;
    request.background = background;
    return request;
  }
  static MsgWindowRequest At(std::string_view text, int top, int left) {
    MsgWindowRequest request = Window(text);
    request.top = -top;
    request.left = -left;
    return request;
  }
  static void Click(int row, int col) {
    QueuePause();
    QueueMouse(row, col, 1);
    QueueMouse(row, col, 0);
  }

  ColourTable colours_{true};
  int ended_ = 0;
  MsgWindowStack stack_{colours_, [this] { ++ended_; }};
  DialogKeyReader reader_;
};

TEST(ColourTableTest, ColourAndMonochromeSets) {
  const ColourTable colour(true);
  const ColourTable mono(false);
  EXPECT_EQ(colour(14, 1), 0x1E);
  EXPECT_EQ(colour(0, 7), 0x70);
  EXPECT_EQ(colour(15, 0), 0x0F);
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) EXPECT_EQ(mono(fg, bg), bg == 7 ? 112 : 15) << fg << "/" << bg;
  }
}

TEST(WrapTextTest, BreaksAtTheLastBlankThatFits) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"short", 70, {"short"}},
      {"abcde fghij", 11, {"abcde fghij"}},
      {"abcde fghijk", 11, {"abcde", "fghijk"}},
      // A blank just past the width ends the line exactly there.
      {"abcdefghij klm", 10, {"abcdefghij", "klm"}},
      {"ab cd ef gh", 5, {"ab cd", "ef gh"}},
      // A word longer than the width is cut at the width.
      {"abcdefghijkl mn", 5, {"abcde", "fghij", "kl mn"}},
      {"", 70, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.width), c.lines) << "'" << c.text << "'";

  std::string words;
  for (int i = 0; i < 24; ++i) words += "word" + std::to_string(i % 10) + " ";
  const std::vector<std::string> lines = WrapText(words, 5);
  EXPECT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines.back(), "word2");
}

TEST(WrapTextTest, TextOf120CharactersWrapsAtTheLastBlankBeforeColumn70) {
  std::string text;
  while (text.size() < 120) text += "lorem ipsum ";
  text.resize(120);
  const std::vector<std::string> lines = WrapText(text, 70);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_LE(lines[0].size(), 70u);
  EXPECT_EQ(text[lines[0].size()], ' ');
  EXPECT_EQ(lines[0] + " " + lines[1], text);
}

TEST_F(Dialogs, ExitQuestionOnRedShowsItsHotKeyLabels) {
  WindowRect rect;
  MsgWindowRequest request = Window("Exit to dos (Y)es (N)o?", 4);
  request.hotKeys = "(Y)es,(N)o";
  request.width = request.minWidth = 23;
  ASSERT_TRUE(stack_.Open(request, rect));
  EXPECT_EQ(rect.top, 10);
  EXPECT_EQ(rect.left, 27);
  EXPECT_EQ(rect.bottom, 12);
  EXPECT_EQ(rect.right, 51);
  EXPECT_EQ(rect.textWidth, 23);
  EXPECT_EQ(Text(11, 28, 23), "Exit to dos (Y)es (N)o?");
  // Frame 7/4, text 15/4, shadow 8.
  EXPECT_EQ(ScreenChar(10, 27), 218);
  EXPECT_EQ(ScreenAttr(10, 27), 0x47);
  EXPECT_EQ(ScreenAttr(11, 28), 0x4F);
  EXPECT_EQ(ScreenAttr(13, 53), 8);
  EXPECT_EQ(ScreenAttr(11, 53), 8);
  EXPECT_EQ(ScreenAttr(13, 28), 7);
  // "(Y)es" from column 40: grey parentheses, light cyan key, yellow word.
  const std::vector<int> expected = {0x47, 0x4B, 0x47, 0x4E, 0x4E};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ScreenAttr(11, 40 + i), expected[i]) << i;
  EXPECT_EQ(ScreenAttr(11, 46), 0x47);  // "(" of "(N)o"
  EXPECT_EQ(ScreenAttr(11, 47), 0x4B);
}

TEST_F(Dialogs, TwoCharacterKeysWildcardsAndHighlights) {
  WindowRect rect;
  MsgWindowRequest request = At("NOTE: (F1)Help (Q)", 3, 5);
  request.hotKeys = "(F1)Help,(?)";
  request.highlights = "NOTE";
  ASSERT_TRUE(stack_.Open(request, rect));
  EXPECT_EQ(rect.top, 3);
  EXPECT_EQ(rect.left, 5);
  // "(F1)Help" at column 12: key "F1" in 14/1, ")" in 7/1, word in 4/1.
  EXPECT_EQ(ScreenAttr(4, 12), 0x17);
  EXPECT_EQ(ScreenAttr(4, 13), 0x1E);
  EXPECT_EQ(ScreenAttr(4, 14), 0x1E);
  EXPECT_EQ(ScreenAttr(4, 15), 0x17);
  EXPECT_EQ(ScreenAttr(4, 16), 0x14);
  // "(?)" matched "(Q)", and the line's own letter stays on the page.
  EXPECT_EQ(Text(4, 21, 3), "(Q)");
  EXPECT_EQ(ScreenAttr(4, 22), 0x1E);
  // The highlight word in 11/1.
  EXPECT_EQ(ScreenAttr(4, 6), 0x1B);
  EXPECT_EQ(ScreenAttr(4, 10), 0x1F);
}

TEST_F(Dialogs, ShadowStopsAtTheRightEdgeAndCloseRestoresThePage) {
  FillRect(1, 1, kScreenRows, kScreenCols, 0x30, 176);
  const std::vector<Cell> before = Page();
  for (const int left : {60, 61, 62}) {  // right 78, 79 and 80
    WindowRect rect;
    ASSERT_TRUE(stack_.Open(At("abcdefghijklmnopq", 23, left), rect));
    EXPECT_EQ(rect.bottom, 25);
    EXPECT_EQ(rect.right, left + 18);
    if (rect.right < kScreenCols) {
      EXPECT_EQ(ScreenAttr(24, 80), 8);
    }
    stack_.Close();
    EXPECT_EQ(Page(), before) << left;
  }
}

TEST_F(Dialogs, FiveLevelsStackAndTheSixthEndsTheProgram) {
  const std::vector<Cell> before = Page();
  WindowRect rect;
  for (int i = 0; i < MsgWindowStack::kLevels; ++i) {
    const std::string text = "level " + std::to_string(i);
    ASSERT_TRUE(stack_.Open(At(text, 2 + 3 * i, 2 + 3 * i), rect));
  }
  EXPECT_EQ(stack_.Depth(), 5);
  EXPECT_FALSE(stack_.Open(Window("one too many"), rect));
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(Text(1, 1, 35), MsgWindowStack::kLimitText);
  EXPECT_EQ(ScreenAttr(1, 1), 143);
  EXPECT_EQ(stack_.Depth(), 5);
  PrintAt(std::string(35, ' '), 1, 1, 7);
  for (int i = 0; i < 5; ++i) stack_.Close();
  EXPECT_EQ(Page(), before);
}

TEST_F(Dialogs, MonochromeWindowsUseOnlyTheTwoAttributes) {
  const ColourTable mono(false);
  MsgWindowStack stack(mono, nullptr);
  WindowRect rect;
  MsgWindowRequest request = Window("(Y)es", 4);
  request.hotKeys = "(Y)es";
  ASSERT_TRUE(stack.Open(request, rect));
  for (int col = rect.left; col <= rect.right; ++col) {
    for (int row = rect.top; row <= rect.bottom; ++row) EXPECT_EQ(ScreenAttr(row, col), 15);
  }
  stack.Close();
  ASSERT_TRUE(stack.Open(Window("grey", 7), rect));
  EXPECT_EQ(ScreenAttr(rect.top, rect.left), 112);
  EXPECT_EQ(ScreenAttr(rect.top + 1, rect.left + 1), 112);
}

TEST_F(Dialogs, PromptAnswersWithAKeyUpperCased) {
  const std::vector<Cell> before = Page();
  QueuePause();
  QueueInput("y");
  EXPECT_EQ(MessagePrompt(stack_, reader_, "(Y)es,(N)o", "", "Exit to dos (Y)es (N)o?", 0, 4), 'Y');
  EXPECT_EQ(stack_.Depth(), 0);
  EXPECT_EQ(Page(), before);
  QueuePause();
  QueueInput("\x1b[A");
  EXPECT_EQ(MessagePrompt(stack_, reader_, "", "", "Anything", 0, 1), -72);
}

TEST_F(Dialogs, PressesOnThePromptBecomeKeys) {
  MouseOn();
  // The window of "Exit to dos (Y)es (N)o?": rows 10-12, columns 27-51;
  // "(N)o" stands at columns 46-49 of row 11.
  struct Case {
    int row, col, key;
  };
  const std::vector<Case> cases = {
      {11, 49, 'N'},  // the "o" of "(N)o"
      {11, 47, 'N'},
      {11, 41, 'Y'},
      {11, 45, 0},     // a blank
      {11, 28, 'E'},
      {5, 5, 1000},    // outside
      {11, 27, 1000},  // the left edge
      {10, 40, 0},     // the frame's line character
  };
  for (const Case& c : cases) {
    ClearInput();
    ResetMouse();
    MouseOn();
    Click(c.row, c.col);
    EXPECT_EQ(MessagePrompt(stack_, reader_, "(Y)es,(N)o", "", "Exit to dos (Y)es (N)o?", 0, 4),
              c.key)
        << c.row << "," << c.col;
    reader_ = DialogKeyReader();
  }
}

TEST_F(Dialogs, KeyAtPressReadsFunctionKeysAndControlLetters) {
  PrintAt("  F3 Save  ^Y Cut  Q", 5, 1, 7);
  struct Case {
    int col, key;
  };
  const std::vector<Case> cases = {{3, -61}, {4, -61}, {6, 'S'}, {9, 'S'}, {12, 0},
                                   {13, 25}, {20, 'Q'}, {2, 0}};
  for (const Case& c : cases) EXPECT_EQ(KeyAtPress(5, c.col, 1, 1000), c.key) << c.col;
  EXPECT_EQ(KeyAtPress(5, 4, 3, 1001), 1001);  // the scan reached the left edge
  // Above 128 stops the scan with no key; 128 itself is looked past.
  PrintAt("X\xC7 X\x80", 6, 1, 7);
  EXPECT_EQ(KeyAtPress(6, 2, 0, 1000), 0);
  EXPECT_EQ(KeyAtPress(6, 5, 0, 1000), 'X');
}

TEST_F(Dialogs, AHeldButtonRepeatsThePress) {
  MouseOn();
  PrintAt("(Q)uit", 3, 3, 7);
  QueuePause();
  QueueMouse(3, 4, 1);
  EXPECT_EQ(reader_.ReadKeyOrClick(1, 1, 10, 40), 'Q');
  // Still down: the same press again without a new report.
  EXPECT_EQ(reader_.ReadKeyOrClick(1, 1, 10, 40), 'Q');
  EXPECT_EQ(reader_.ReadKeyOrClick(1, 1, 10, 40), 'Q');
  QueueMouse(3, 4, 0);
  QueuePause();
  QueueInput("x");
  EXPECT_EQ(reader_.ReadKeyOrClick(1, 1, 10, 40), 'X');
}

TEST_F(Dialogs, InputDialogEditsTheValueAndEscapeEmptiesIt) {
  MoveCursor(7, 9);
  const std::vector<Cell> before = Page();
  std::string value(8, ' ');
  QueueInput("abc\r");
  InputDialogRequest request;
  request.heading = "ENTER A NAME";
  request.label = "Name: ";
  request.upperCase = true;
  EXPECT_EQ(InputDialog(stack_, request, value), 13);
  EXPECT_EQ(value, "ABC     ");
  EXPECT_EQ(CursorRow(), 7);
  EXPECT_EQ(CursorColumn(), 9);
  EXPECT_FALSE(CursorVisible());
  EXPECT_EQ(Page(), before);

  value = "OLD";
  QueueInput("x\x1b");
  request.label = "";
  EXPECT_EQ(InputDialog(stack_, request, value), 27);
  EXPECT_EQ(value, "");
  EXPECT_EQ(stack_.Depth(), 0);
}

// A press outside the field ends the field editor, and the dialog starts it
// again: the press must neither end the next edit at once (a right or middle
// press used to hang the program there) nor move the field to where it was.
TEST_F(Dialogs, PressesOutsideTheFieldLeaveItWhereItIs) {
  MouseOn();
  InputDialogRequest request;
  request.heading = "ENTER A NAME";
  request.label = "Name: ";
  for (const int buttons : {1, 2, 4}) {
    SCOPED_TRACE(buttons);
    std::string value(4, ' ');
    QueuePause();
    QueueMouse(1, 1, buttons);
    QueueMouse(1, 1, 0);
    QueuePause();
    QueueInput("ab");
    std::string row;
    QueueWaitCall([&] { row = testing::Find("Name: ").line; });
    QueueInput("\r");
    EXPECT_EQ(InputDialog(stack_, request, value), 13);
    EXPECT_EQ(value, "ab  ");
    // The text went into the field beside its label, not to row 1.
    EXPECT_NE(row.find("Name: ab"), std::string::npos) << row;
    EXPECT_EQ(stack_.Depth(), 0);
    EXPECT_FALSE(InputPending());
  }
}

}  // namespace
}  // namespace tal
