// Key reading, the field editor and the pick list on the memory back-end
// with scripted keys.
#include "console/input.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/mouse.h"
#include "console/screen.h"
#include "tests/console_fixture.h"

namespace {

using namespace tal;

using Input = tal::testing::ConsoleTest;

TEST_F(Input, ReadKeyAndShiftState) {
  QueueInput("\x1bOP\r\x01\x1b[1;2A");
  EXPECT_EQ(ReadKey(), -59);
  EXPECT_EQ(ReadKey(), 13);
  EXPECT_EQ(ReadKey(), 1);
  EXPECT_EQ(ShiftPressed(), 0);
  EXPECT_EQ(ReadKey(), -72);
  EXPECT_EQ(ShiftPressed(), -1);
  // With nothing more to come a key read gives Escape at once.
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(ShiftPressed(), 0);
}

TEST_F(Input, KeyPeekLeavesTheKeyWaiting) {
  EXPECT_EQ(KeyPeek(), 0);
  EXPECT_FALSE(InputPending());
  QueueKey(-72, true);
  QueueKey('x');
  EXPECT_EQ(KeyPeek(), -72);
  EXPECT_EQ(ShiftPressed(), -1);  // the Shift of the key peeked
  EXPECT_EQ(KeyPeek(), -72);
  EXPECT_EQ(ReadKey(), -72);
  EXPECT_EQ(KeyPeek(), 'x');
  EXPECT_EQ(ShiftPressed(), 0);
  EXPECT_EQ(ReadKeyNoWait(), 'x');
  EXPECT_EQ(ReadKeyNoWait(), 0);
  // A key typed only later is not waiting yet.
  QueuePause();
  QueueKey(-80);
  EXPECT_EQ(KeyPeek(), 0);
  EXPECT_EQ(ReadKey(), -80);
}

// Keys of text pasted through the terminal say so, as Shift is said: for the
// key last read or peeked. Typed keys around the paste do not.
TEST_F(Input, KeyPastedMarksTheKeysOfPastedText) {
  QueueInput("a\x1b[200~b\r\x1b[201~c");
  const std::pair<int, int> expected[] = {{'a', 0}, {'b', -1}, {13, -1}, {'c', 0}};
  for (const auto& [code, pasted] : expected) {
    EXPECT_EQ(KeyPeek(), code);
    EXPECT_EQ(KeyPasted(), pasted) << code << " peeked";
    EXPECT_EQ(ReadKey(), code);
    EXPECT_EQ(KeyPasted(), pasted) << code << " read";
  }
  EXPECT_EQ(ReadKey(), 27);  // the script has run out
  EXPECT_EQ(KeyPasted(), 0);
}

// The call of a wait call runs when the program waits, not when it only
// looks, and sees the page as it stands then.
TEST_F(Input, WaitCallRunsOnceTheProgramWaits) {
  std::vector<std::string> seen;
  QueueWaitCall([&seen] { seen.push_back(ScreenRowText(1).substr(0, 5)); });
  QueueKey('k');
  PrintAt("first", 1, 1, 7);
  EXPECT_EQ(KeyPeek(), 0);
  EXPECT_TRUE(seen.empty());
  PrintAt("later", 1, 1, 7);
  EXPECT_EQ(ReadKey(), 'k');
  EXPECT_EQ(seen, std::vector<std::string>{"later"});
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(seen.size(), 1u);
}

// WaitForInput waits past a pause for a key or a button change and takes
// nothing; with the script spent it says no input will come.
TEST_F(Input, WaitForInputTakesNothing) {
  QueuePause();
  QueueKey('k');
  EXPECT_EQ(KeyPeek(), 0);
  EXPECT_TRUE(WaitForInput());
  EXPECT_EQ(ReadKeyNoWait(), 'k');

  int present = 0;
  MouseInit(present);
  QueuePause();
  QueueMouse(3, 4, 1);
  EXPECT_TRUE(WaitForInput());
  EXPECT_EQ(KeyPeek(), 0);
  int col = 0, row = 0, buttons = 0;
  MouseState(col, row, buttons);
  EXPECT_EQ(buttons, 1);

  EXPECT_FALSE(WaitForInput());
}

TEST_F(Input, WaitKeyOrClickIgnoresKeysTypedBefore) {
  QueueKey('a');
  QueueKey('b');
  QueuePause();
  QueueKey('c');
  int row = 7, col = 9;
  EXPECT_EQ(WaitKeyOrClick(row, col), 'c');
  EXPECT_EQ(row, 7);
  EXPECT_EQ(col, 9);
}

TEST_F(Input, WaitKeyOrClickWithTheMouse) {
  int present = 0;
  MouseInit(present);
  ASSERT_EQ(present, -1);
  // A button held from before the call must be let go first.
  QueueMouse(3, 3, 1);
  QueuePause();
  QueueMouse(3, 3, 0);
  QueueMouse(12, 40, 2);
  int row = 0, col = 0;
  EXPECT_EQ(WaitKeyOrClick(row, col), 1001);
  EXPECT_EQ(row, 12);
  EXPECT_EQ(col, 40);

  QueueMouse(12, 40, 0);
  QueuePause();
  QueueMouse(2, 2, 0);  // movement alone is no click
  QueueMouse(5, 6, 4);
  EXPECT_EQ(WaitKeyOrClick(row, col), 1002);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 6);
  int status, count, x, y;
  MouseButtonPress(3, status, count, x, y);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 5 * 8);
  EXPECT_EQ(y, 4 * 8);

  // A button held when the input runs out is no click.
  QueueMouse(7, 7, 1);
  int r2 = 0, c2 = 0;
  EXPECT_EQ(WaitKeyOrClick(r2, c2), 27);
  EXPECT_EQ(r2, 0);
}

TEST_F(Input, MouseOperationsDoNothingUntilInit) {
  QueueMouse(10, 10, 1);
  int a = 9, b = 9, c = 9, d = 9;
  MouseState(a, b, c);
  EXPECT_EQ(a + b + c, 0);
  MouseButtonPress(1, a, b, c, d);
  EXPECT_EQ(a + b + c + d, 0);
  EXPECT_FALSE(MousePresent());
  int row = 1, col = 1;
  ClearInput();
  QueuePause();
  QueueKey('k');
  EXPECT_EQ(WaitKeyOrClick(row, col), 'k');
}

TEST_F(Input, MouseStateAndRange) {
  int present = 0;
  MouseInit(present);
  QueueMouse(25, 80, 1);
  QueueKey('k');
  EXPECT_EQ(ReadKey(), 'k');
  int col, row, buttons, x, y;
  MouseState(col, row, buttons);
  EXPECT_EQ(col, 80);
  EXPECT_EQ(row, 25);
  EXPECT_EQ(buttons, 1);
  MouseStatePixels(x, y, buttons);
  EXPECT_EQ(x, 79 * 8);
  EXPECT_EQ(y, 24 * 8);
  MouseRange(5, 10, 20, 70);
  MouseState(col, row, buttons);
  EXPECT_EQ(col, 70);
  EXPECT_EQ(row, 20);
}

// The field editor: (text, cursor, keys) -> (field afterwards, exit code,
// usedLen, cursor column).
struct FieldCase {
  const char* name;
  std::string text;
  int cursorCol;      // relative: 1 = first cell of the field
  bool insert;        // cursor shape on entry
  int numeric, upper;
  std::vector<KeyEvent> keys;
  std::string after;  // the field on screen and in text
  int exitCode;
  int usedLen;
  int cursorAfter;    // relative
};

TEST_F(Input, EditFieldRules) {
  const int kEnter = 13, kEsc = 27;
  const FieldCase cases[] = {
      {"insert x", "ABC  ", 2, true, 0, 0, {{'x'}, {kEnter}}, "AxBC ", kEnter, 4, 3},
      {"insert x upper", "ABC  ", 2, true, 0, 1, {{'x'}, {kEnter}}, "AXBC ", kEnter, 4, 3},
      {"overtype", "ABC  ", 2, false, 0, 0, {{'x'}, {kEnter}}, "AxC  ", kEnter, 3, 3},
      {"insert loses the last cell", "ABCDE", 1, true, 0, 0, {{'z'}, {kEsc}}, "zABCD", kEsc, 5, 2},
      {"upper-case shown on entry", "ab{z", 1, false, 0, 1, {{kEnter}}, "AB{Z", kEnter, 4, 1},
      {"numeric ignores q, takes e", "     ", 1, false, 1, 0, {{'q'}, {'e'}, {'5'}, {kEnter}},
       "e5   ", kEnter, 2, 3},
      {"numeric signs and point", "     ", 1, false, 1, 0, {{'-'}, {'1'}, {'.'}, {'E'}, {'+'}},
       "-1.E+", '+', 5, 5},
      {"typing into the last cell ends", "AB ", 3, false, 0, 0, {{'q'}}, "ABq", 'q', 3, 3},
      {"a blank into the last cell", "AB ", 3, false, 0, 0, {{' '}}, "AB ", ' ', 2, 3},
      {"backspace on the first column", "ABC", 1, false, 0, 0, {{8}}, "ABC", 8, 3, 1},
      {"backspace deletes left", "ABCD", 3, false, 0, 0, {{8}, {kEnter}}, "ACD ", kEnter, 3, 2},
      {"del pulls left", "ABCD", 2, false, 0, 0, {{-83}, {kEnter}}, "ACD ", kEnter, 3, 2},
      {"left at first ends", "AB", 1, false, 0, 0, {{-75}}, "AB", -75, 2, 1},
      {"right at last ends", "AB", 1, false, 0, 0, {{-77}, {-77}}, "AB", -77, 2, 2},
      {"home", "ABCD", 4, false, 0, 0, {{-71}, {'x'}, {kEnter}}, "xBCD", kEnter, 4, 2},
      {"end after last char", "AB   ", 1, false, 0, 0, {{-79}, {'x'}, {kEnter}}, "ABx  ", kEnter,
       3, 4},
      {"end on full field", "ABCD", 1, false, 0, 0, {{-79}, {kEnter}}, "ABCD", kEnter, 4, 4},
      {"end on blank field", "    ", 3, false, 0, 0, {{-79}, {kEnter}}, "    ", kEnter, 0, 1},
      {"alt-c clears", "ABCD", 3, false, 0, 0, {{-46}, {kEnter}}, "    ", kEnter, 0, 1},
      {"alt-r redraws the entry text", "ABCD", 3, false, 0, 0,
       {{-46}, {'x'}, {-19}, {kEnter}}, "ABCD", kEnter, 4, 2},
      {"ins toggles insert", "ABC ", 1, false, 0, 0, {{-82}, {'x'}, {-82}, {'y'}, {kEnter}},
       "xyBC", kEnter, 4, 3},
      {"tab ends", "AB", 1, false, 0, 0, {{9}}, "AB", 9, 2, 1},
      {"other extended keys end", "AB", 2, false, 0, 0, {{-72}}, "AB", -72, 2, 2},
      {"shift-tab ends", "AB", 2, false, 0, 0, {{-15, true}}, "AB", -15, 2, 2},
      {"cursor clamped into field", "ABC", 9, false, 0, 0, {{'x'}}, "ABx", 'x', 3, 3},
      {"cursor clamped from the left", "ABC", -4, false, 0, 0, {{kEsc}}, "ABC", kEsc, 3, 1},
      {"code page 437 characters type", "  ", 1, false, 0, 1, {{130}, {kEnter}}, "\x82 ",
       kEnter, 1, 2},
  };
  for (const FieldCase& c : cases) {
    ResetScreen();
    ClearInput();
    FillRect(10, 1, 10, 80, 0x07, '#');
    SetCursor(true, c.insert ? 3 : 6, 7);
    for (const KeyEvent& k : c.keys) QueueKey(k.code, k.shift);
    std::string text = c.text;
    int used = -1, exitCode = -1, row = 10, col = 20, cursorCol = 19 + c.cursorCol;
    EditField(text, used, exitCode, c.numeric, c.upper, 0x1F, 0x70, row, col, cursorCol);
    EXPECT_EQ(text, c.after) << c.name;
    EXPECT_EQ(Text(10, 20, static_cast<int>(c.after.size())), c.after) << c.name;
    EXPECT_EQ(exitCode, c.exitCode) << c.name;
    EXPECT_EQ(used, c.usedLen) << c.name;
    EXPECT_EQ(cursorCol, 19 + c.cursorAfter) << c.name;
    EXPECT_EQ(row, 10) << c.name;
    EXPECT_EQ(col, 20) << c.name;
    // The whole field ends in doneAttr, and nothing beside it changed.
    for (int i = 0; i < static_cast<int>(c.after.size()); ++i) {
      EXPECT_EQ(ScreenAttr(10, 20 + i), 0x1F) << c.name;
    }
    EXPECT_EQ(ScreenCell(10, 19), MakeCell('#', 7)) << c.name;
    EXPECT_EQ(ScreenCell(10, 20 + static_cast<int>(c.after.size())), MakeCell('#', 7))
        << c.name;
    // The cursor shape found on entry is back.
    int start, end;
    GetCursorShape(start, end);
    EXPECT_EQ(start, c.insert ? 3 : 6) << c.name;
    EXPECT_FALSE(InputPending()) << c.name << ": keys left over";
  }
}

TEST_F(Input, EditFieldEmptyTextTouchesNothing) {
  QueueKey('x');
  std::string text;
  int used = 5, exitCode = 6, row = 3, col = 4, cursorCol = 7;
  EditField(text, used, exitCode, 0, 0, 0x1F, 0x70, row, col, cursorCol);
  EXPECT_EQ(used, 5);
  EXPECT_EQ(exitCode, 6);
  EXPECT_EQ(cursorCol, 7);
  EXPECT_EQ(ScreenCell(3, 4), MakeCell(' ', 7));
  EXPECT_EQ(ReadKey(), 'x') << "no key was read";
}

TEST_F(Input, EditFieldWithTheMouse) {
  int present;
  MouseInit(present);
  MouseShow();
  // A left press inside the field moves the cursor; a press elsewhere ends.
  QueueMouse(4, 13, 1);
  QueueMouse(4, 13, 0);
  QueueKey('z');
  QueueMouse(9, 2, 2);
  std::string text = "ABCDE";
  int used, code = 0, row = 4, col = 10, cursorCol = 10;
  EditField(text, used, code, 0, 0, 7, 7, row, col, cursorCol);
  EXPECT_EQ(text, "ABCzE");
  EXPECT_EQ(code, 1001);
  EXPECT_EQ(row, 9);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(cursorCol, 14);
  EXPECT_TRUE(MousePointerShown());
}

// The field holds its own text: a window drawn over it while it waits (a
// message box of the setup program) does not become part of it, and the
// next run draws it back and goes on from its own cursor.
TEST_F(Input, FieldTextSurvivesAWindowDrawnOverIt) {
  FieldEditor field(10, 20, "ABCDE", {.editAttr = 0x70, .doneAttr = 0x1F});
  field.SetCursorCol(22);
  QueueKey('x');
  QueueKey(9);
  int row = 0, col = 0;
  EXPECT_EQ(RunField(field, row, col), 9);
  EXPECT_EQ(field.text(), "ABxDE");
  EXPECT_EQ(field.cursorCol(), 23);

  FillRect(8, 15, 12, 40, 0x4F, ' ');
  DrawBox(8, 15, 12, 40, 2, 0x4F);
  EXPECT_EQ(field.text(), "ABxDE");

  QueueKey(-75);
  QueueKey('z');
  QueueKey(13);
  EXPECT_EQ(RunField(field, row, col), 13);
  EXPECT_EQ(field.text(), "ABzDE");
  EXPECT_EQ(field.usedLength(), 5);
  EXPECT_EQ(Text(10, 20, 5), "ABzDE");
  for (int c = 20; c <= 24; ++c) EXPECT_EQ(ScreenAttr(10, c), 0x1F) << c;
  EXPECT_EQ(ScreenCell(10, 25), MakeCell(' ', 0x4F)) << "the window beside the field stays";
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 0);
}

class Picks : public Input {
 protected:
  // What the page shows: one string per slot, in slot order.
  std::vector<std::string> Slots(int rowsPerColumn, int columns) {
    std::vector<std::string> out;
    for (int k = 0; k < rowsPerColumn * columns; ++k) {
      out.push_back(Text(11 + k % rowsPerColumn, 13 + (k / rowsPerColumn) * 5, 2));
    }
    return out;
  }
  const std::vector<std::string> items_ = {"i1", "i2", "i3", "i4", "i5", "i6", "i7"};
};

TEST_F(Picks, PagesAndBar) {
  // 7 items, 3 rows, 2 columns, gap 3, at (11, 13).
  QueueKey(27);
  int count = 7, code = 0;
  PickList(items_, 6, count, code, 0x70, 0x0F, 3, 2, 3, 11, 13);
  EXPECT_EQ(Slots(3, 2), (std::vector<std::string>{"i1", "i2", "i3", "i4", "i5", "i6"}));
  EXPECT_EQ(ScreenAttr(13, 18), 0x0F);  // item 6 under the bar
  EXPECT_EQ(ScreenAttr(12, 18), 0x70);
  EXPECT_EQ(code, 27);
  EXPECT_EQ(count, 6);

  // Down from item 6: the page moves on by one column's worth.
  QueueKey(-80);
  QueueKey(13);
  count = 7;
  code = 0;
  PickList(items_, 6, count, code, 0x70, 0x0F, 3, 2, 3, 11, 13);
  EXPECT_EQ(Slots(3, 2), (std::vector<std::string>{"i4", "i5", "i6", "i7", "  ", "  "}));
  EXPECT_EQ(ScreenAttr(11, 18), 0x0F);
  EXPECT_EQ(ScreenAttr(12, 18), 0x70);  // blank slots in the normal attribute
  EXPECT_EQ(code, 13);
  EXPECT_EQ(count, 7);
}

TEST_F(Picks, MovementKeys) {
  struct Case {
    const char* name;
    int start;
    std::vector<int> keys;
    int chosen;
    std::string firstSlot;
  };
  const Case cases[] = {
      {"left from 2 goes to 1", 2, {-75}, 1, "i1"},
      {"left from 5", 5, {-75}, 2, "i1"},
      {"right stops at the last", 5, {-77}, 7, "i4"},
      {"up at the first stays", 1, {-72}, 1, "i1"},
      {"down at the last stays", 7, {-80}, 7, "i7"},
      {"up moves the page back", 7, {-72, -72, -72, -72}, 3, "i1"},
      {"left from 7 back into the page", 7, {-75, -75}, 1, "i1"},
  };
  for (const Case& c : cases) {
    ResetScreen();
    ClearInput();
    for (int k : c.keys) QueueKey(k);
    QueueKey(13);
    int count = 7, code = 0;
    PickList(items_, c.start, count, code, 0x70, 0x0F, 3, 2, 3, 11, 13);
    EXPECT_EQ(count, c.chosen) << c.name;
    EXPECT_EQ(code, 13) << c.name;
    EXPECT_EQ(Slots(3, 2)[0], c.firstSlot) << c.name;
  }
}

TEST_F(Picks, ResumeKeepsPageAndBar) {
  QueueKey(-80);
  QueueKey(-80);
  QueueKey(-59);  // F1: an extended key the list does not handle
  int count = 7, code = 0;
  PickList(items_, 5, count, code, 0x70, 0x0F, 3, 2, 3, 11, 13);
  EXPECT_EQ(code, -59);
  EXPECT_EQ(count, 7);
  // Resume: start and count are not read; the list goes on where it was.
  ResetScreen();
  QueueKey(-72);
  QueueKey('v');
  int ignored = 99;
  code = 3;
  PickList({}, 1, ignored, code, 0, 0, 1, 1, 0, 1, 1);
  EXPECT_EQ(code, 'v');
  EXPECT_EQ(ignored, 6);
  EXPECT_EQ(Slots(3, 2)[0], "i4");
  EXPECT_EQ(ScreenAttr(13, 13), 0x0F);  // item 6 is the third slot now
}

// Lists that live at once, as a dialog's list over the main one, each keep
// their own bar and page; neither disturbs the list PickList resumes.
TEST_F(Picks, ListsAliveAtOnceKeepTheirOwnChoices) {
  QueueKey(-80);
  QueueKey(-59);
  int count = 7, code = 0;
  PickList(items_, 5, count, code, 0x70, 0x0F, 3, 2, 3, 11, 13);
  ASSERT_EQ(count, 6);

  const std::vector<std::string> colours = {"red  ", "green", "blue "};
  ListPicker menu(items_, 1,
                  {.top = 2, .left = 2, .rowsPerColumn = 2, .columns = 2, .gap = 1,
                   .normalAttr = 0x07, .barAttr = 0x70});
  ListPicker dialog(colours, 3,
                    {.top = 20, .left = 60, .rowsPerColumn = 3, .columns = 1, .gap = 0,
                     .normalAttr = 0x1F, .barAttr = 0x4F});
  QueueKey(-77);
  QueueKey(-80);
  QueueKey(13);
  EXPECT_EQ(RunPickList(menu), 13);
  EXPECT_EQ(menu.choice(), 4);
  QueueKey(-72);
  QueueKey(27);
  EXPECT_EQ(RunPickList(dialog), 27);
  EXPECT_EQ(dialog.choice(), 2);
  EXPECT_EQ(Text(21, 60, 5), "green");
  EXPECT_EQ(ScreenAttr(21, 60), 0x4F);

  // Back in the main list: it goes on from its own bar.
  QueueKey(-80);
  QueueKey(13);
  EXPECT_EQ(RunPickList(menu), 13);
  EXPECT_EQ(menu.choice(), 5);
  EXPECT_EQ(menu.firstShown(), 3);
  EXPECT_EQ(Text(2, 2, 2), "i3");
  EXPECT_EQ(ScreenAttr(2, 5), 0x70);  // item 5 heads the page's second column
  EXPECT_EQ(dialog.choice(), 2);

  QueueKey('v');
  code = 3;
  PickList({}, 1, count, code, 0, 0, 1, 1, 0, 1, 1);
  EXPECT_EQ(code, 'v');
  EXPECT_EQ(count, 6) << "the resumed list is the one PickList left";
}

}  // namespace
