// The editor's key actions on the text alone: what each key does to the lines,
// the cursor and the window, and what it asks of the screen.

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/keys.h"
#include "editor/edit_memory.h"
#include "editor/edit_model.h"
#include "editor/text_lines.h"

namespace tal::editor {
namespace {

// Drives EditModel through the Editor harness, one key per Press, and checks the lines, the
// cursor, the window scroll and the ScreenWork each pass returns. Lines are 1-based with index 0
// unused and room for 30. insertMode -1 means insert and 1 overwrite; changed and keyIgnored use
// -1 for set and 0 for clear. The waiting deque stands for keys already typed ahead, which the
// model may take through the callback given to Act. The constants are the ASCII codes of Ctrl-A,
// Ctrl-N, Ctrl-P and Ctrl-Y.
constexpr int kCtrlA = 1, kCtrlN = 14, kCtrlP = 16, kCtrlY = 25;

// The setup program's editor: 30 lines, a window of 18 rows and 78 columns,
// the margin at 250, tab stops every 4 columns, insert mode; the cursor at
// line 1, column 1.
struct Editor {
  Lines lines = Lines(31);
  EditState state;
  // Declared after lines and state, so both exist when the model binds to them; the model edits
  // them in place.
  EditModel model{lines, state};
  std::deque<int> waiting;  // keys typed ahead, for the double arrow moves

  explicit Editor(std::initializer_list<std::string> first = {}) {
    int n = 1;
    for (const auto& line : first) lines[static_cast<std::size_t>(n++)] = line;
    state.rows = 18;
    state.width = 78;
    state.wrapColumn = 250;
    state.tabWidth = 4;
    state.insertMode = -1;
    state.scrollCol = state.cursorCol = state.scrollLine = state.cursorLine = 1;
    state.lastLine = LastNonEmptyLine(lines);
  }

  Editor& At(int line, int col) {
    state.cursorLine = line;
    state.cursorCol = col;
    return *this;
  }

  // One pass of the editing loop on key: the key acted on, then the trailing
  // blanks rule.
  ScreenWork Press(int key) {
    model.BeginPass();
    // Cleared before each key so that Redraw reports only this pass.
    model.core().fullRedraw = false;
    // The callback takes the next waiting key only when it equals the code asked for, so a
    // different key stays queued.
    model.Act(key, [this](int code) {
      if (waiting.empty() || waiting.front() != code) return false;
      waiting.pop_front();
      return true;
    });
    // The trailing-blanks rule runs after the key and before the work is taken.
    model.EndPass();
    return model.TakeWork();
  }

  void Type(const std::string& text) {
    for (unsigned char c : text) Press(c);
  }

  bool Redraw() const { return model.core().fullRedraw; }
  const std::string& Line(int n) const { return lines[static_cast<std::size_t>(n)]; }
};

std::string Word(int length, char c = 'x') { return std::string(static_cast<std::size_t>(length), c); }

TEST(EditorTyping, InsertsOverwritesAndFillsTheGapWithBlanks) {
  struct Case {
    const char* name;
    std::string line;
    int col;
    int insertMode;
    std::string after;
    int printFrom, printCount;  // what the screen must print again
  };
  const Case cases[] = {
      {"insert inside the line", "abcd", 2, -1, "aXbcd", 2, 0},
      {"overwrite inside the line", "abcd", 2, 1, "aXcd", 2, 1},
      {"at the end", "ab", 3, -1, "abX", 3, 1},
      {"beyond the end: blanks fill the gap", "ab", 6, -1, "ab   X", 6, 1},
      {"beyond the end in overwrite mode", "ab", 5, 1, "ab  X", 5, 1},
      {"on an empty line", "", 3, -1, "  X", 3, 1},
  };
  for (const auto& c : cases) {
    Editor e({c.line});
    e.state.insertMode = c.insertMode;
    e.At(1, c.col);
    const ScreenWork work = e.Press('X');
    EXPECT_EQ(e.Line(1), c.after) << c.name;
    EXPECT_EQ(e.state.cursorCol, c.col + 1) << c.name;
    EXPECT_EQ(work.printLine, 1) << c.name;
    EXPECT_EQ(work.printFrom, c.printFrom) << c.name;
    EXPECT_EQ(work.printCount, c.printCount) << c.name;
    EXPECT_FALSE(e.Redraw()) << c.name;
    EXPECT_EQ(e.state.changed, -1) << c.name;
    EXPECT_EQ(e.state.lastLine, 1) << c.name;
  }
}

TEST(EditorTyping, RefusedWhereTheLineIsFull) {
  struct Case {
    const char* name;
    std::string line;
    int lineNo, col;
  };
  const Case cases[] = {
      {"a line of 256 characters", Word(256), 1, 10},
      {"at column 256", "abc", 1, 256},
      {"on the last line once it reaches the margin", Word(250), 30, 10},
  };
  for (const auto& c : cases) {
    Editor e;
    e.lines[static_cast<std::size_t>(c.lineNo)] = c.line;
    e.state.wrapColumn = c.lineNo == 30 ? 250 : 0;
    e.state.lastLine = c.lineNo;
    e.At(c.lineNo, c.col);
    e.Press('X');
    EXPECT_EQ(e.Line(c.lineNo), c.line) << c.name;
    EXPECT_EQ(e.state.cursorCol, c.col) << c.name;
    EXPECT_EQ(e.state.changed, 0) << c.name;
  }
}

// Ctrl-P sets the threshold to 0, so the next code below 32 is typed as a character; after it the
// threshold is back at 32.
TEST(EditorTyping, CtrlPTypesTheNextKeyWhateverItsCode) {
  Editor e({"ab"});
  e.At(1, 3);
  e.Press(kCtrlP);
  EXPECT_EQ(e.model.threshold(), 0);
  e.Press(kCtrlA);
  EXPECT_EQ(e.Line(1), std::string("ab\x01"));
  EXPECT_EQ(e.model.threshold(), 32);
  // Without Ctrl-P a control code is a key, not a character.
  e.Press(kCtrlA);
  EXPECT_EQ(e.Line(1), std::string("ab\x01"));
  EXPECT_EQ(e.state.keyIgnored, -1);
}

TEST(EditorTyping, TrailingBlanksGoWhenTheCursorLeavesTheLine) {
  Editor e({"ab", "next"});
  e.At(1, 6);
  // Typing at column 6 pads "ab" with three blanks; the two typed trailing blanks stay while the
  // cursor is on the line.
  e.Type("x  ");
  EXPECT_EQ(e.Line(1), "ab   x  ");
  e.Press(key::kRight);  // still on the line: nothing trimmed
  EXPECT_EQ(e.Line(1), "ab   x  ");
  e.Press(key::kDown);
  EXPECT_EQ(e.Line(1), "ab   x");
  EXPECT_FALSE(e.model.touched());
  // A line that was only passed over keeps what it has.
  e.lines[3] = "keep  ";
  e.state.lastLine = 3;
  e.Press(key::kDown);
  e.Press(key::kDown);
  EXPECT_EQ(e.Line(3), "keep  ");
}

TEST(EditorTyping, TheStorageWarningComesNearTheBudget) {
  Editor e;
  // The setup program's 30 lines full to 256 characters are far from it.
  for (int n = 1; n <= 30; ++n) e.lines[static_cast<std::size_t>(n)] = Word(256);
  EXPECT_FALSE(e.model.CheckStorage());
  EXPECT_EQ(e.state.lowMemory, 0);
  // A longer text reaches it: 251 lines of 256 characters leave exactly
  // 1280 bytes of the budget, still enough; one more character is not.
  e.lines.assign(300, std::string());
  for (int n = 1; n <= 251; ++n) e.lines[static_cast<std::size_t>(n)] = Word(256);
  EXPECT_EQ(FreeStringStorage(e.lines), kLowStorageBytes);
  EXPECT_FALSE(e.model.CheckStorage());
  e.lines[252] = "x";
  // Free storage equal to kLowStorageBytes is still enough; one character past it, CheckStorage
  // returns true and sets lowMemory to 1.
  EXPECT_TRUE(e.model.CheckStorage());
  EXPECT_EQ(e.state.lowMemory, 1);
}

TEST(EditorBackspace, JoinsWithThePreviousLineAfterItsSentenceGap) {
  struct Case {
    std::string previous;
    std::string joined;
    int cursorCol;
  };
  const Case cases[] = {
      {"It ends.", "It ends.  next", 11},
      {"a word", "a word next", 8},
      {"a blank ", "a blank next", 9},
      {"", "next", 1},
      {"Why?", "Why?  next", 7},
  };
  for (const auto& c : cases) {
    Editor e({c.previous, "next", "third"});
    e.At(2, 1);
    e.Press(key::kBackspace);
    EXPECT_EQ(e.Line(1), c.joined) << c.previous;
    EXPECT_EQ(e.Line(2), "third") << c.previous;
    EXPECT_EQ(e.state.cursorLine, 1) << c.previous;
    EXPECT_EQ(e.state.cursorCol, c.cursorCol) << c.previous;
    EXPECT_EQ(e.Line(1)[static_cast<std::size_t>(c.cursorCol - 1)], 'n') << c.previous;
    EXPECT_EQ(e.state.lastLine, 2) << c.previous;
    EXPECT_TRUE(e.Redraw());
  }
}

// In every case the cursor moves one column left and the line is printed again from column 1.
// Overwrite at one past the end removes the last character; further past the end, neither mode
// changes the line.
TEST(EditorBackspace, InsideTheLine) {
  struct Case {
    const char* name;
    int insertMode;
    std::string line;
    int col;
    std::string after;
  };
  const Case cases[] = {
      {"insert: the character left of the cursor goes", -1, "abcd", 3, "acd"},
      {"insert, after the end: nothing to remove", -1, "ab", 6, "ab"},
      {"overwrite: the last character goes", 1, "abcd", 5, "abc"},
      {"overwrite inside: a blank takes its place", 1, "abcd", 3, "a cd"},
      {"overwrite after the end: nothing changes", 1, "ab", 6, "ab"},
  };
  for (const auto& c : cases) {
    Editor e({c.line});
    e.state.insertMode = c.insertMode;
    e.At(1, c.col);
    const ScreenWork work = e.Press(key::kBackspace);
    EXPECT_EQ(e.Line(1), c.after) << c.name;
    EXPECT_EQ(e.state.cursorCol, c.col - 1) << c.name;
    EXPECT_EQ(work.printLine, 1) << c.name;
    EXPECT_EQ(work.printFrom, 1) << c.name;
  }
  Editor first({"abc"});
  first.Press(key::kBackspace);  // column 1 of line 1
  EXPECT_EQ(first.Line(1), "abc");
  EXPECT_EQ(first.state.changed, 0);
}

// Column 40 is the window's first column, so moving to 39 scrolls the window by one and redraws it
// whole.
TEST(EditorBackspace, LeftOfTheWindowScrollsOneColumn) {
  Editor e({Word(120)});
  e.state.scrollCol = 40;
  e.At(1, 40);
  e.Press(key::kBackspace);
  EXPECT_EQ(e.state.scrollCol, 39);
  EXPECT_TRUE(e.Redraw());
}

TEST(EditorDelete, RemovesTheCharacterOrJoinsTheNextLine) {
  Editor e({"abcd", "   next", "third line"});
  e.At(1, 2);
  const ScreenWork work = e.Press(key::kDel);
  EXPECT_EQ(e.Line(1), "acd");
  EXPECT_EQ(work.printLine, 1);
  EXPECT_FALSE(e.Redraw());

  // After the end of the line: blanks up to the cursor, then the next line
  // without its indentation.
  e.At(1, 6);
  e.Press(key::kDel);
  EXPECT_EQ(e.Line(1), "acd  next");
  EXPECT_EQ(e.Line(2), "third line");
  EXPECT_EQ(e.state.lastLine, 2);
  EXPECT_TRUE(e.Redraw());

  // Reflow follows every Delete: a next line of a single word comes up.
  Editor single({"abcd", "word"});
  single.At(1, 4);
  single.Press(key::kDel);
  EXPECT_EQ(single.Line(1), "abc word");
  EXPECT_EQ(single.state.lastLine, 1);
}

TEST(EditorEnter, SplitsTheLineAtTheCursorKeepingTheIndentation) {
  struct Case {
    const char* name;
    std::string line;
    int col;
    int insertMode;
    std::vector<std::string> after;
    int cursorCol;
  };
  const Case cases[] = {
      {"inside a line", "abc def", 5, -1, {"abc", "def", "x"}, 1},
      {"inside an indented line", "   abc def", 8, -1, {"   abc", "   def", "x"}, 4},
      {"in the indentation", "   abc", 2, -1, {"", "   abc", "x"}, 4},
      {"at the end", "abc", 4, -1, {"abc", "", "x"}, 1},
      {"at column 1", "abc", 1, -1, {"", "abc", "x"}, 1},
      {"overwrite mode only moves", "   abc def", 8, 1, {"   abc def", "x", ""}, 4},
  };
  for (const auto& c : cases) {
    Editor e({c.line, "x"});
    e.state.insertMode = c.insertMode;
    e.At(1, c.col);
    e.Press(key::kEnter);
    EXPECT_EQ(std::vector<std::string>(e.lines.begin() + 1, e.lines.begin() + 4), c.after)
        << c.name;
    EXPECT_EQ(e.state.cursorLine, 2) << c.name;
    EXPECT_EQ(e.state.cursorCol, c.cursorCol) << c.name;
    EXPECT_TRUE(e.Redraw()) << c.name;
  }
}

TEST(EditorEnter, NeverPushesALineOffTheEnd) {
  Editor full;
  for (int n = 1; n <= 30; ++n) full.lines[static_cast<std::size_t>(n)] = "l" + std::to_string(n);
  full.state.lastLine = 30;
  full.At(5, 2);
  full.Press(key::kEnter);
  EXPECT_EQ(full.Line(5), "l5");
  EXPECT_EQ(full.Line(30), "l30");
  EXPECT_EQ(full.state.cursorLine, 6);

  full.At(30, 1);
  full.Press(key::kEnter);  // nothing on the last line
  EXPECT_EQ(full.state.cursorLine, 30);
}

// Tab stops fall at columns 1, 5, 9 and so on. In insert mode Tab fills blanks up to the stop, and
// Shift-Tab removes the characters between the stop and the cursor, columns 5 and 6 from column 7.
// Overwrite mode and positions after the end only move the cursor; at column 250 with margin 250,
// Tab finds no stop.
TEST(EditorTab, StopsEveryFourColumnsForwardAndBack) {
  struct Case {
    const char* name;
    int key;
    std::string line;
    int col;
    int insertMode;
    std::string after;
    int stop;
  };
  const Case cases[] = {
      {"Tab, insert at column 1", key::kTab, "abc", 1, -1, "    abc", 5},
      {"Tab, insert at column 6", key::kTab, "abcdefgh", 6, -1, "abcde   fgh", 9},
      {"Tab, overwrite only moves", key::kTab, "abc", 1, 1, "abc", 5},
      {"Tab after the end only moves", key::kTab, "ab", 5, -1, "ab", 9},
      {"Tab beyond the margin: no stop", key::kTab, Word(252), 250, -1, Word(252), 250},
      {"Shift-Tab, insert removes up to the stop", key::kShiftTab, "    abc", 5, -1, "abc", 1},
      {"Shift-Tab between stops", key::kShiftTab, "abcdefgh", 7, -1, "abcdgh", 5},
      {"Shift-Tab at column 1 stays", key::kShiftTab, "abc", 1, -1, "abc", 1},
      {"Shift-Tab, overwrite only moves", key::kShiftTab, "    abc", 5, 1, "    abc", 1},
  };
  for (const auto& c : cases) {
    Editor e({c.line});
    e.state.insertMode = c.insertMode;
    e.At(1, c.col);
    e.Press(c.key);
    EXPECT_EQ(e.Line(1), c.after) << c.name;
    EXPECT_EQ(e.state.cursorCol, c.stop) << c.name;
  }
  // A stop right of the window moves the window on by a tab width.
  Editor edge({""});
  // The window shows columns 1 to 78 and the stop at 81 lies past it, so scrollCol moves from 1 to
  // 5 and the window redraws.
  edge.At(1, 77);
  edge.Press(key::kTab);
  EXPECT_EQ(edge.state.cursorCol, 81);
  EXPECT_EQ(edge.state.scrollCol, 5);
  EXPECT_TRUE(edge.Redraw());
}

TEST(EditorLines, CtrlYDeletesAndCtrlNInsertsAtTheCursor) {
  Editor e({"one", "two", "three"});
  e.At(2, 3);
  ScreenWork work = e.Press(kCtrlY);
  EXPECT_EQ(e.Line(2), "three");
  EXPECT_EQ(e.state.lastLine, 2);
  EXPECT_EQ(work.flashRow, 2);
  EXPECT_EQ(e.state.changed, -1);

  e.Press(kCtrlN);
  EXPECT_EQ(e.Line(2), "");
  EXPECT_EQ(e.Line(3), "three");
  EXPECT_EQ(e.state.cursorLine, 2);
  EXPECT_EQ(e.state.lastLine, 3);

  // Beyond the last line Ctrl-Y does nothing.
  e.At(9, 1);
  work = e.Press(kCtrlY);
  EXPECT_EQ(work.flashRow, 0);
  EXPECT_EQ(e.state.lastLine, 3);
}

TEST(EditorMoves, ArrowKeysScrollTheWindowByTheRectangle) {
  struct Case {
    const char* name;
    int key;
    int secondWaiting;  // 0 = none
    int line, col, scrollLine, scrollCol;
    int expLine, expCol, expScrollLine, expScrollCol;
    int scrollRows, scrollCols;
  };
  const Case cases[] = {
      {"Down inside the window", key::kDown, 0, 3, 1, 1, 1, 4, 1, 1, 1, 0, 0},
      {"Down past the bottom", key::kDown, 0, 18, 1, 1, 1, 19, 1, 2, 1, 1, 0},
      {"Down twice with a second Down waiting", key::kDown, key::kDown, 18, 1, 1, 1, 20, 1, 3, 1, 2, 0},
      {"Down stops at the last line", key::kDown, key::kDown, 29, 1, 13, 1, 30, 1, 13, 1, 0, 0},
      {"Up past the top", key::kUp, key::kUp, 5, 1, 5, 1, 3, 1, 3, 1, -2, 0},
      {"Up stops at line 1", key::kUp, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
      {"Right past the right edge", key::kRight, 0, 1, 78, 1, 1, 1, 79, 1, 2, 0, 1},
      {"Right twice", key::kRight, key::kRight, 1, 78, 1, 1, 1, 80, 1, 3, 0, 2},
      {"Left past the left edge", key::kLeft, key::kLeft, 1, 10, 1, 10, 1, 8, 1, 8, 0, -2},
      {"Left stops at column 1", key::kLeft, key::kLeft, 1, 2, 1, 1, 1, 1, 1, 1, 0, 0},
      {"a different key waiting is not taken", key::kDown, key::kUp, 3, 1, 1, 1, 4, 1, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    Editor e({"text"});
    e.At(c.line, c.col);
    e.state.scrollLine = c.scrollLine;
    e.state.scrollCol = c.scrollCol;
    if (c.secondWaiting != 0) e.waiting.push_back(c.secondWaiting);
    const ScreenWork work = e.Press(c.key);
    EXPECT_EQ(e.state.cursorLine, c.expLine) << c.name;
    EXPECT_EQ(e.state.cursorCol, c.expCol) << c.name;
    EXPECT_EQ(e.state.scrollLine, c.expScrollLine) << c.name;
    EXPECT_EQ(e.state.scrollCol, c.expScrollCol) << c.name;
    EXPECT_EQ(work.scrollRows, c.scrollRows) << c.name;
    EXPECT_EQ(work.scrollCols, c.scrollCols) << c.name;
    EXPECT_FALSE(e.Redraw()) << c.name;
  }
}

TEST(EditorMoves, AcrossTheMargin) {
  // Right at column 250 goes to column 1 of the next line.
  Editor right({Word(250), "next"});
  right.state.scrollCol = 173;
  right.At(1, 250);
  ScreenWork work = right.Press(key::kRight);
  EXPECT_EQ(right.state.cursorLine, 2);
  EXPECT_EQ(right.state.cursorCol, 1);
  EXPECT_EQ(right.state.scrollCol, 1);
  EXPECT_TRUE(work.lineCrossed);
  EXPECT_TRUE(right.Redraw());

  // Left at column 1 goes to column 250 of the previous line, the window
  // showing it at its right edge.
  Editor left({Word(250), "next"});
  left.At(2, 1);
  left.waiting.push_back(key::kLeft);  // not looked at
  work = left.Press(key::kLeft);
  EXPECT_EQ(left.state.cursorLine, 1);
  EXPECT_EQ(left.state.cursorCol, 250);
  // 250 - 78 + 1 = 173 puts column 250 in the window's last column.
  EXPECT_EQ(left.state.scrollCol, 173);
  EXPECT_EQ(left.waiting.size(), 1U);
  EXPECT_TRUE(work.lineCrossed);

  // On line 1 nothing happens.
  Editor top({"abc"});
  top.Press(key::kLeft);
  EXPECT_EQ(top.state.cursorCol, 1);
  EXPECT_FALSE(top.Redraw());
}

TEST(EditorMoves, HomeAndEnd) {
  // Home goes to the first non-blank column, 5, then alternates with column 1; End goes one past
  // the last character, column 22 for this 21-character line.
  Editor e({"    four blanks first", "ab"});
  e.At(1, 9);
  e.Press(key::kHome);
  EXPECT_EQ(e.state.cursorCol, 5);
  e.Press(key::kHome);
  EXPECT_EQ(e.state.cursorCol, 1);
  e.Press(key::kHome);
  EXPECT_EQ(e.state.cursorCol, 5);
  e.Press(key::kEnd);
  EXPECT_EQ(e.state.cursorCol, 22);

  // End on a shorter line left of the window: the window scrolls so that the
  // cursor stands in its last column, or starts at column 1.
  Editor far({Word(100), "ab"});
  far.state.scrollCol = 90;
  far.At(2, 95);
  far.Press(key::kEnd);
  EXPECT_EQ(far.state.cursorCol, 3);
  // Column 3 is left of the window at 90, and 3 - 78 + 1 would be below 1, so the window starts at
  // column 1.
  EXPECT_EQ(far.state.scrollCol, 1);
  far.lines[2] = Word(85);
  far.state.scrollCol = 90;
  far.At(2, 95);
  far.Press(key::kEnd);
  EXPECT_EQ(far.state.cursorCol, 86);
  // Column 86 gives scrollCol 86 - 78 + 1 = 9, which puts the cursor in the last column.
  EXPECT_EQ(far.state.scrollCol, 9);
}

TEST(EditorMoves, WordMoves) {
  struct Case {
    const char* name;
    int key;
    int line, col;
    int expLine, expCol;
  };
  // Line 1 "abc def(ghi)", line 2 empty, line 3 "  jkl mno".
  const Case cases[] = {
      {"right to the next word", key::kCtrlRight, 1, 1, 1, 5},
      {"right over delimiters", key::kCtrlRight, 1, 5, 1, 9},
      {"right past the end to the next word, over empty lines", key::kCtrlRight, 1, 9, 3, 3},
      {"left to the start of the word", key::kCtrlLeft, 1, 7, 1, 5},
      {"left to the word before", key::kCtrlLeft, 1, 5, 1, 1},
      {"left from column 1 over empty lines", key::kCtrlLeft, 3, 3, 1, 9},
      {"left from inside an indented line", key::kCtrlLeft, 3, 8, 3, 7},
  };
  for (const auto& c : cases) {
    Editor e({"abc def(ghi)", "", "  jkl mno"});
    e.At(c.line, c.col);
    e.Press(c.key);
    EXPECT_EQ(e.state.cursorLine, c.expLine) << c.name;
    EXPECT_EQ(e.state.cursorCol, c.expCol) << c.name;
  }
}

TEST(EditorMoves, PagesWithThirtyLines) {
  // PgDn shows lines 13 to 30 from anywhere; another PgDn and Ctrl-PgDn
  // change nothing then.
  for (int top = 1; top <= 13; ++top) {
    Editor e({"a", "b"});
    e.lines[20] = "twenty";
    e.state.lastLine = 20;
    e.state.scrollLine = top;
    e.At(top + 3, 1);
    e.Press(key::kPgDn);
    EXPECT_EQ(e.state.scrollLine, 13) << top;
    EXPECT_EQ(e.state.cursorLine, 16) << top;
    e.Press(key::kPgDn);
    e.Press(key::kCtrlPgDn);
    EXPECT_EQ(e.state.scrollLine, 13) << top;
    EXPECT_EQ(e.state.cursorLine, 16) << top;
  }

  Editor e({"a"});
  e.lines[20] = "twenty";
  e.state.lastLine = 20;
  e.state.scrollLine = 13;
  e.At(20, 4);
  e.Press(key::kPgUp);
  EXPECT_EQ(e.state.scrollLine, 1);
  EXPECT_EQ(e.state.cursorLine, 8);
  e.Press(key::kCtrlPgDn);  // to the end of the last line
  EXPECT_EQ(e.state.cursorLine, 20);
  EXPECT_EQ(e.state.cursorCol, 7);
  EXPECT_EQ(e.state.scrollLine, 3);
  e.Press(key::kCtrlPgUp);
  EXPECT_EQ(e.state.cursorLine, 1);
  EXPECT_EQ(e.state.scrollLine, 1);
  e.Press(key::kCtrlEnd);
  EXPECT_EQ(e.state.cursorLine, 18);
  e.Press(key::kCtrlHome);
  EXPECT_EQ(e.state.cursorLine, 1);

  // A text of fewer lines than the window has rows.
  Editor shortText;
  shortText.lines.resize(11);
  shortText.Press(key::kCtrlEnd);
  EXPECT_EQ(shortText.state.cursorLine, 10);
  shortText.Press(key::kPgDn);
  EXPECT_EQ(shortText.state.scrollLine, 1);
  EXPECT_EQ(shortText.state.cursorLine, 10);

  Editor empty;
  empty.Press(key::kCtrlPgDn);
  EXPECT_EQ(empty.state.cursorLine, 1);
  EXPECT_FALSE(empty.Redraw());
}

TEST(EditorKeys, InsToggleAndUnknownKeys) {
  Editor e;
  // Ins flips insertMode between -1 and 1 and asks for a new cursor shape.
  ScreenWork work = e.Press(key::kIns);
  EXPECT_EQ(e.state.insertMode, 1);
  EXPECT_TRUE(work.cursorShape);
  e.Press(key::kIns);
  EXPECT_EQ(e.state.insertMode, -1);

  // F2, Escape, -1 and code 3 each set keyIgnored to -1; the next known key clears it, and F1 asks
  // the caller for the help window.
  for (int k : {key::kF2, key::kEscape, -1, 3}) {
    e.Press(k);
    EXPECT_EQ(e.state.keyIgnored, -1) << k;
  }
  e.Press(key::kDown);
  EXPECT_EQ(e.state.keyIgnored, 0);
  EXPECT_TRUE(e.Press(key::kF1).help);
}

}  // namespace
}  // namespace tal::editor
