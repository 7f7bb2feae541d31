// The editing core's window on the memory back-end: after every key of long
// key sequences the window shows exactly the text at the window's position,
// however the key drew it (a line part, a rectangle scroll, a full redraw),
// the frame shows the cursor's line and column and the ruler from the
// window's first column, and the cursor stands inside the window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input.h"
#include "console/keys.h"
#include "console/screen.h"
#include "editor/edit_file.h"
#include "editor/edit_text.h"
#include "editor/frame.h"
#include "tests/console_fixture.h"

namespace tal::editor {
namespace {

using tal::testing::ConsoleTest;

class TextWindowTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    for (int n = 1; n <= 30; ++n) {
      std::string& line = lines_[static_cast<std::size_t>(n)];
      // Lines of every length up to 250, each character telling its line
      // and column apart from its neighbours'.
      const int length = (n * 37) % 251;
      for (int c = 1; c <= length; ++c) line += static_cast<char>('!' + (n * 3 + c) % 90);
    }
    state_ = FileEditState(true);
    MoveCursor(5, 1);
    int key = 0, mode = 1;
    window_.EditText(key, mode);
  }

  void Press(int code) {
    int key = code, mode = 3;
    window_.EditText(key, mode);
    ASSERT_EQ(key, 0);
  }

  // The window, the frame's numbers and ruler, and the cursor, against the
  // text and the record.
  void Check(const std::string& step) {
    const EditState& st = state_;
    for (int i = 0; i < st.rows; ++i) {
      const int n = st.scrollLine + i;
      std::string expected(static_cast<std::size_t>(st.width), ' ');
      if (n <= 30) {
        const std::string& line = lines_[static_cast<std::size_t>(n)];
        for (int c = 0; c < st.width; ++c) {
          const auto at = static_cast<std::size_t>(st.scrollCol - 1 + c);
          if (at < line.size()) expected[static_cast<std::size_t>(c)] = line[at];
        }
      }
      ASSERT_EQ(Text(st.topRow + i, st.leftCol, st.width), expected) << step << " row " << i;
    }
    const std::string numbers =
        std::string(4 - std::to_string(st.cursorLine).size(), ' ') + std::to_string(st.cursorLine) +
        ":" + std::string(3 - std::to_string(st.cursorCol).size(), ' ') + std::to_string(st.cursorCol);
    ASSERT_EQ(Text(24, 2, 8), numbers) << step;
    ASSERT_EQ(Text(5, 2, 78), RulerView(MarginRuler(BuildRuler(), 250), st.scrollCol, 78)) << step;
    ASSERT_GE(CursorRow(), st.topRow) << step;
    ASSERT_LT(CursorRow(), st.topRow + st.rows) << step;
    ASSERT_GE(CursorColumn(), st.leftCol) << step;
    ASSERT_LT(CursorColumn(), st.leftCol + st.width) << step;
    ASSERT_EQ(CursorRow(), st.topRow + st.cursorLine - st.scrollLine) << step;
    ASSERT_EQ(CursorColumn(), st.leftCol + st.cursorCol - st.scrollCol) << step;
  }

  Lines lines_ = Lines(31);
  EditState state_;
  TextWindow window_{lines_, state_};
};

TEST_F(TextWindowTest, EveryKeyLeavesTheWindowAsARedrawWould) {
  Check("opened");
  // Moves of every kind, the arrows also with a second one waiting, then
  // edits; the same sequence in insert and in overwrite mode.
  const std::vector<int> moves = {
      key::kDown,  key::kDown,      key::kEnd,      key::kRight,    key::kRight,   key::kLeft,
      key::kHome,  key::kHome,      key::kCtrlRight, key::kCtrlRight, key::kPgDn,  key::kUp,
      key::kEnd,   key::kCtrlLeft,  key::kCtrlLeft, key::kPgUp,     key::kCtrlEnd, key::kDown,
      key::kDown,  key::kCtrlHome,  key::kUp,       key::kCtrlPgDn, key::kLeft,    key::kCtrlPgUp};
  const std::vector<int> edits = {'a',        key::kTab, 'b',         key::kBackspace, key::kDel,
                                  key::kEnter, 'c',      key::kShiftTab, key::kEnd,    key::kDel,
                                  25 /* Ctrl-Y */, 14 /* Ctrl-N */, key::kBackspace, 'd'};
  for (int round = 0; round < 2; ++round) {
    int step = 0;
    for (int k : moves) {
      Press(k);
      Check("round " + std::to_string(round) + " move " + std::to_string(step++));
      if (k == key::kDown || k == key::kRight || k == key::kLeft || k == key::kUp) {
        QueueKey(k);
        Press(k);  // the same key waiting is taken with it: two places
        Check("double " + std::to_string(step));
        EXPECT_FALSE(InputPending());
      }
    }
    step = 0;
    for (int k : edits) {
      Press(k);
      Check("round " + std::to_string(round) + " edit " + std::to_string(step++));
    }
    Press(key::kIns);
  }
}

TEST_F(TextWindowTest, RightAlongALongLineScrollsColumnByColumn) {
  Press(key::kDown);
  Press(key::kDown);
  Press(key::kDown);  // line 4: 148 characters
  for (int i = 0; i < 160; ++i) {
    Press(key::kRight);
    Check("right " + std::to_string(i));
  }
  for (int i = 0; i < 160; ++i) {
    Press(key::kLeft);
    Check("left " + std::to_string(i));
  }
}

TEST_F(TextWindowTest, InsTogglesTheCursorShape) {
  int start = 0, end = 0;
  GetCursorShape(start, end);
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(5, 12));  // insert: half-height block
  Press(key::kIns);
  GetCursorShape(start, end);
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(11, 12));  // overwrite: low line
  EXPECT_TRUE(CursorVisible());
}

TEST_F(TextWindowTest, ModeZeroActsUntilEscapeAndCloses) {
  const std::string first = lines_[1];
  QueueInput("ab");
  QueueKey(16);  // Ctrl-P: the Escape after it is typed
  QueueKey(key::kEscape);
  QueueKey(key::kEscape);
  int key = 'x', mode = 0;
  window_.EditText(key, mode);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(lines_[1], "xab\x1b" + first);
  EXPECT_EQ(Text(6, 1, 80), std::string(80, ' '));  // closed: the page is back
}

TEST_F(TextWindowTest, CloseBringsThePageBack) {
  const std::string status = Text(25, 1, 80);
  Press('x');
  int key = 0, mode = 5;
  window_.EditText(key, mode);
  EXPECT_EQ(mode, 1);
  for (int r = 5; r <= 24; ++r) EXPECT_EQ(Text(r, 1, 80), std::string(80, ' ')) << r;
  EXPECT_EQ(Text(25, 1, 80), status);
}

}  // namespace
}  // namespace tal::editor
