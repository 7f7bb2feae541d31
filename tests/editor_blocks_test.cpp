// The editor's blocks: marking with Shift and the cursor keys, the highlight
// on the memory screen, the block commands, the paste buffer and its pastes,
// the memory budgets, and text pasted through the terminal.

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "editor/blocks.h"
#include "editor/edit_memory.h"
#include "editor/paste.h"
#include "editor/text_lines.h"
#include "tests/console_fixture.h"
#include "tests/editor_highlight.h"

namespace tal::editor {
namespace {

constexpr int kCtrlY = 25;
constexpr int kTextAttr = 0x17;
using Shown = std::vector<std::string>;

// A text in the editor's usual window (text rows 6-23, columns 2-79), with a
// stand-in for the editing core's pass: the key goes through the block layer,
// the arrow keys move the cursor, the window is printed when a redraw is
// asked for or a highlight must go, and the block is repainted while marking.
struct Editor {
  Lines lines;
  EditState state;
  EditCore core{lines, state};
  int bells = 0;
  BlockLayer blocks{[this] { ++bells; }};

  explicit Editor(std::initializer_list<std::string> first, int maxLines = 30, int margin = 250)
      : lines(static_cast<std::size_t>(maxLines) + 1) {
    int n = 1;
    for (const auto& line : first) lines[static_cast<std::size_t>(n++)] = line;
    state.rows = 18;
    state.width = 78;
    state.wrapColumn = margin;
    state.tabWidth = 4;
    state.textAttr = kTextAttr;
    state.framed = -1;
    state.leftCol = 2;
    state.topRow = 6;
    state.insertMode = -1;
    state.scrollCol = state.cursorCol = state.scrollLine = state.cursorLine = 1;
    state.lastLine = LastNonEmptyLine(lines);
    blocks.StartEditRun(state);
    Print();
  }

  void At(int line, int col) {
    state.cursorLine = line;
    state.cursorCol = col;
  }

  void Print() {
    MoveCursor(state.topRow, state.leftCol);
    std::vector<std::string> shown(static_cast<std::size_t>(state.rows));
    for (int r = 0; r < state.rows && state.scrollLine + r <= core.maxLines(); ++r) {
      shown[static_cast<std::size_t>(r)] = lines[static_cast<std::size_t>(state.scrollLine + r)];
    }
    PrintArray(shown, state.rows, state.scrollCol, state.width, state.textAttr);
    blocks.WindowPrinted(state);
    core.fullRedraw = false;
  }

  // One pass of the core for key; returns the key the core acted on.
  int Key(int key, bool shift = false) {
    blocks.FilterKey(key, shift, core);
    switch (key) {
      case key::kLeft: state.cursorCol = std::max(1, state.cursorCol - 1); break;
      case key::kRight: ++state.cursorCol; break;
      case key::kUp: state.cursorLine = std::max(1, state.cursorLine - 1); break;
      case key::kDown: state.cursorLine = std::min(core.maxLines(), state.cursorLine + 1); break;
      default: break;
    }
    if (core.fullRedraw || blocks.HighlightToRemove(state)) Print();
    if (blocks.marking()) blocks.Repaint(state);
    return key;
  }
  void Keys(int key, int times, bool shift = true) {
    for (int i = 0; i < times; ++i) Key(key, shift);
  }

  Shown Used() const {
    return {lines.begin() + 1, lines.begin() + 1 + state.lastLine};
  }
  // Window text columns from..to of text line line, as shown.
  std::string Attrs(int line, int from, int to) const {
    return HighlightMap(state, line, from, to);
  }
};

class EditorBlocks : public testing::ConsoleTest {};

// ---------------------------------------------------------------------------
// Marking

struct MarkCase {
  const char* name;
  int line, col;                      // cursor when marking starts
  std::vector<std::pair<int, int>> keys;  // (key, times), all with Shift
  Block block;
  bool column;
};

TEST_F(EditorBlocks, ShiftWithCursorKeysMarksColumnAndStreamBlocks) {
  const MarkCase cases[] = {
      {"right three times", 1, 5, {{key::kRight, 3}}, {1, 5, 1, 7}, true},
      {"then down extends", 1, 5, {{key::kRight, 3}, {key::kDown, 1}}, {1, 5, 2, 7}, true},
      {"down first: stream", 1, 5, {{key::kDown, 1}}, {1, 5, 2, 4}, false},
      {"up first: stream from the cursor", 3, 5, {{key::kUp, 1}}, {2, 5, 3, 5}, false},
      {"left keeps the anchor column", 1, 10, {{key::kLeft, 4}}, {1, 6, 1, 10}, true},
      {"keypad 6 is Right", 1, 5, {{'6', 2}}, {1, 5, 1, 6}, true},
      {"keypad 2 is Down", 1, 5, {{'2', 1}}, {1, 5, 2, 4}, false},
  };
  for (const MarkCase& c : cases) {
    Editor e({"The quick brown fox", "jumps over the lazy", "dog and runs away."});
    e.At(c.line, c.col);
    for (const auto& [key, times] : c.keys) e.Keys(key, times);
    EXPECT_TRUE(e.blocks.marking()) << c.name;
    EXPECT_EQ(e.blocks.block(), c.block) << c.name;
    EXPECT_EQ(e.blocks.columnMode(), c.column) << c.name;
    EXPECT_EQ(e.state.blockShown, -1) << c.name;
  }
}

TEST_F(EditorBlocks, KeypadDigitsWithShiftBecomeTheirCursorKeys) {
  const std::pair<int, int> cases[] = {{'1', key::kEnd},  {'2', key::kDown}, {'3', key::kPgDn},
                                       {'4', key::kLeft}, {'6', key::kRight}, {'7', key::kHome},
                                       {'8', key::kUp},   {'9', key::kPgUp}};
  for (const auto& [digit, extended] : cases) {
    Editor e({"text"});
    int key = digit;
    e.blocks.FilterKey(key, true, e.core);
    EXPECT_EQ(key, extended) << static_cast<char>(digit);
    EXPECT_TRUE(e.blocks.marking());
  }
  // Without Shift a digit is typed, and "5" is no cursor key.
  for (const int digit : {'6', '5'}) {
    Editor e({"text"});
    int key = digit;
    e.blocks.FilterKey(key, digit == '5', e.core);
    EXPECT_EQ(key, digit);
    EXPECT_FALSE(e.blocks.marking());
  }
}

TEST_F(EditorBlocks, AMoveAcrossALineEndTurnsAColumnBlockIntoAStreamBlock) {
  Editor e({"one two three", "four five six"});
  e.At(1, 5);
  e.Keys(key::kRight, 2);
  ASSERT_TRUE(e.blocks.columnMode());
  e.blocks.SwitchToStreamMode();
  e.At(2, 3);  // where the core put the cursor
  e.blocks.Repaint(e.state);
  EXPECT_FALSE(e.blocks.columnMode());
  EXPECT_EQ(e.blocks.block(), (Block{1, 5, 2, 2}));
}

// ---------------------------------------------------------------------------
// The highlight

TEST_F(EditorBlocks, HighlightPaintsTheBlockAndGivesBackCellsThatLeaveIt) {
  Editor e({"The quick brown fox", "jumps over the lazy"});
  e.At(1, 5);
  e.Keys(key::kRight, 3);
  EXPECT_EQ(e.Attrs(1, 1, 9), "....HHH..");
  EXPECT_EQ(e.Attrs(2, 1, 9), ".........");
  EXPECT_EQ(ScreenRowText(6).substr(1, 19), "The quick brown fox");  // characters kept
  e.Keys(key::kLeft, 1);
  EXPECT_EQ(e.Attrs(1, 1, 9), "....HH...");
  e.Keys(key::kDown, 1);
  EXPECT_EQ(e.Attrs(1, 1, 9), "....HH...");
  EXPECT_EQ(e.Attrs(2, 1, 9), "....HH...");

  // Any other key ends the marking; the window is printed again.
  EXPECT_EQ(e.Key('x'), 'x');
  EXPECT_FALSE(e.blocks.marking());
  EXPECT_EQ(e.state.blockShown, 0);
  EXPECT_EQ(e.Attrs(1, 1, 9), ".........");
  EXPECT_EQ(e.Attrs(2, 1, 9), ".........");
}

TEST_F(EditorBlocks, StreamHighlightRunsToTheWindowEdgesAndIsClipped) {
  Editor e({"first line", "middle line", "last line"});
  e.At(1, 4);
  e.Keys(key::kDown, 2);
  e.Keys(key::kRight, 2);
  ASSERT_EQ(e.blocks.block(), (Block{1, 4, 3, 5}));
  EXPECT_EQ(e.Attrs(1, 1, 78), "..." + std::string(75, 'H'));
  EXPECT_EQ(e.Attrs(2, 1, 78), std::string(78, 'H'));
  EXPECT_EQ(e.Attrs(3, 1, 78), "HHHHH" + std::string(73, '.'));
  // Nothing outside the window is touched: the frame cells beside it.
  EXPECT_EQ(ScreenAttr(6, 1), 0x07);
  EXPECT_EQ(ScreenAttr(6, 80), 0x07);
}

TEST_F(EditorBlocks, ColumnHighlightIsClippedToTheWindow) {
  Editor e({"0123456789"});
  e.state.scrollCol = 5;  // the window shows the line from column 5
  e.Print();
  e.At(1, 7);
  e.Keys(key::kLeft, 4);  // columns 3 to 7, of which 5 to 7 are shown
  EXPECT_EQ(e.blocks.block(), (Block{1, 3, 1, 7}));
  EXPECT_EQ(ScreenAttr(6, 1), 0x07);  // the frame column is not touched
  EXPECT_EQ(e.Attrs(1, 5, 9), "HHH..");
}

TEST_F(EditorBlocks, HighlightOnText0x70Is0x07) {
  Editor e({"abcdef"});
  e.state.textAttr = 0x70;
  e.Print();
  e.At(1, 2);
  e.Keys(key::kRight, 2);
  EXPECT_EQ(ScreenAttr(6, 3), 0x07);
  EXPECT_EQ(ScreenAttr(6, 4), 0x07);
  EXPECT_EQ(ScreenAttr(6, 5), 0x70);
}

// Only cells whose attribute changes are painted: a cell that stays in the
// block is left alone (here it was marked by hand to show it), and after the
// window scrolled with the text the cells that came along keep their
// highlight while those scrolled in are painted.
TEST_F(EditorBlocks, RepaintTouchesOnlyTheCellsThatChange) {
  Editor e({"0123456789"});
  e.At(1, 3);
  e.Keys(key::kRight, 2);
  PaintRect(6, 4, 6, 4, 0x4E);  // text column 3: stays in the block
  e.Keys(key::kRight, 1);
  EXPECT_EQ(ScreenAttr(6, 4), 0x4E);
  EXPECT_EQ(e.Attrs(1, 4, 6), "HH.");

  Editor s({});
  for (int n = 1; n <= 30; ++n) s.lines[static_cast<std::size_t>(n)] = "line " + std::to_string(n);
  s.state.lastLine = 30;
  s.Print();
  s.At(17, 1);
  s.Keys(key::kDown, 1);  // stream block (17,1)-(18,0): line 17 whole
  EXPECT_EQ(s.Attrs(17, 1, 3), "HHH");
  // The core scrolls the window up one row and prints the row it uncovers.
  ScrollRectUp(6, 2, 23, 79, 1);
  s.state.scrollLine = 2;
  s.state.cursorLine = 19;
  MoveCursor(23, 2);
  PrintArray(std::span<const std::string>(s.lines).subspan(19, 1), 1, 1, 78, kTextAttr);
  s.blocks.Repaint(s.state);
  EXPECT_EQ(s.blocks.block(), (Block{17, 1, 19, 0}));
  EXPECT_EQ(s.Attrs(17, 1, 3), "HHH");
  EXPECT_EQ(s.Attrs(18, 1, 3), "HHH");
  EXPECT_EQ(s.Attrs(19, 1, 3), "...");
}

// ---------------------------------------------------------------------------
// Block commands

TEST_F(EditorBlocks, CtrlInsCopiesAndEndsTheMarkingTextUnchanged) {
  Editor e({"The quick brown fox", "jumps over the lazy"});
  e.At(1, 5);
  e.Keys(key::kRight, 5);
  e.Keys(key::kDown, 1);
  EXPECT_EQ(e.Key(key::kCtrlIns), key::kCtrlIns);  // goes on to the core, which ignores it
  EXPECT_FALSE(e.blocks.marking());
  EXPECT_EQ(e.Used(), (Shown{"The quick brown fox", "jumps over the lazy"}));
  const PasteBuffer& b = e.blocks.pasteBuffer();
  EXPECT_EQ(b.kind, PasteBuffer::Kind::kColumn);
  EXPECT_EQ(b.records, (Shown{"quick", "s ove"}));
  EXPECT_EQ(e.state.pasteReady, -1);
  EXPECT_EQ(e.state.columnBlock, -1);
  EXPECT_EQ((Block{e.state.blockStartLine, e.state.blockStartCol, e.state.blockEndLine,
                   e.state.blockEndCol}),
            (Block{1, 5, 2, 9}));
  EXPECT_EQ(e.Attrs(1, 1, 12), "............");
  EXPECT_EQ(e.state.changed, 0);
}

TEST_F(EditorBlocks, DelDeletesWithoutCopyingAndShiftInsPastesTheEarlierBlock) {
  Editor e({"abcdefgh", "ijklmnop"});
  e.At(1, 2);
  e.Keys(key::kRight, 2);
  e.Key(key::kCtrlIns);  // "bc" into the buffer
  e.At(2, 3);
  e.Keys(key::kRight, 3);
  EXPECT_EQ(e.Key(key::kDel), kSwallowedKey);
  EXPECT_EQ(e.Used(), (Shown{"abcdefgh", "ijnop"}));
  EXPECT_EQ(e.state.changed, -1);
  EXPECT_EQ(e.state.cursorCol, 3);
  EXPECT_EQ(e.blocks.pasteBuffer().records, (Shown{"bc"}));
  e.At(2, 1);
  EXPECT_EQ(e.Key(key::kIns, true), kSwallowedKey);
  EXPECT_EQ(e.Used(), (Shown{"abcdefgh", "bcijnop"}));
}

TEST_F(EditorBlocks, ShiftDelCutsTheBlock) {
  Editor e({"one two three", "four five six", "seven eight"});
  e.At(1, 5);
  e.Keys(key::kDown, 1);  // stream (1,5)-(2,5): "two three" and "four "
  e.Keys(key::kRight, 1);
  EXPECT_EQ(e.Key('.', true), kSwallowedKey);
  EXPECT_EQ(e.Used(), (Shown{"one five six", "seven eight"}));
  const PasteBuffer& b = e.blocks.pasteBuffer();
  EXPECT_EQ(b.kind, PasteBuffer::Kind::kStream);
  EXPECT_EQ(b.first, "two three");
  EXPECT_EQ(b.last, "four ");
  EXPECT_TRUE(b.middle.empty());
  EXPECT_EQ(e.state.columnBlock, 0);
  EXPECT_EQ(e.state.cursorLine, 1);
  EXPECT_EQ(e.state.cursorCol, 5);
  // A plain "." while marking is typed, not a cut.
  Editor p({"abc"});
  p.Keys(key::kRight, 2);
  EXPECT_EQ(p.Key('.'), '.');
  EXPECT_EQ(p.Used(), (Shown{"abc"}));
  EXPECT_FALSE(p.blocks.pasteBuffer().ready);
}

TEST_F(EditorBlocks, CtrlYCopiesTheLineAsAOneLineColumnBlock) {
  Editor e({"first", "second line", "third"});
  e.At(2, 4);
  EXPECT_EQ(e.Key(kCtrlY), kCtrlY);  // the core deletes the line afterwards
  DeleteLine(e.core, 2);
  const PasteBuffer& b = e.blocks.pasteBuffer();
  EXPECT_EQ(b.kind, PasteBuffer::Kind::kColumn);
  EXPECT_EQ(b.records, (Shown{"second line"}));
  EXPECT_EQ(e.state.columnBlock, -1);
  e.At(2, 3);
  e.Key(key::kIns, true);
  EXPECT_EQ(e.Used(), (Shown{"first", "thsecond lineird"}));
  // While marking, Ctrl-Y takes the line, not the marked block.
  Editor m({"abcdef"});
  m.At(1, 2);
  m.Keys(key::kRight, 2);
  EXPECT_EQ(m.Key(kCtrlY), kCtrlY);
  EXPECT_EQ(m.blocks.pasteBuffer().records, (Shown{"abcdef"}));
  EXPECT_FALSE(m.blocks.marking());
}

TEST_F(EditorBlocks, EscapeOnlyEndsTheMarkingAndF1KeepsIt) {
  Editor e({"abcdef"});
  e.Keys(key::kRight, 2);
  EXPECT_EQ(e.Key(key::kF1), key::kF1);
  EXPECT_TRUE(e.blocks.marking());
  e.Keys(key::kRight, 1);
  EXPECT_EQ(e.blocks.block(), (Block{1, 1, 1, 3}));
  EXPECT_EQ(e.Key(key::kEscape), kSwallowedKey);
  EXPECT_FALSE(e.blocks.marking());
  EXPECT_EQ(e.Attrs(1, 1, 6), "......");
}

TEST_F(EditorBlocks, TypingWhileMarkedEndsTheMarkingAndKeepsTheBlockInTheText) {
  Editor e({"abcdef"});
  e.Keys(key::kRight, 3);
  EXPECT_EQ(e.Key('x'), 'x');
  EXPECT_FALSE(e.blocks.marking());
  EXPECT_EQ(e.Used(), (Shown{"abcdef"}));
  EXPECT_FALSE(e.blocks.pasteBuffer().ready);
}

TEST_F(EditorBlocks, ShiftInsOrAltPWhileMarkingDoesNotPaste) {
  for (const int pasteKey : {key::kIns, kAltPasteKey}) {
    Editor e({"abcdef"});
    e.Keys(key::kRight, 2);
    e.Key(key::kCtrlIns);
    e.At(1, 4);
    e.Keys(key::kRight, 1);
    // The key goes on to the core as Ins: it switches insert and overwrite.
    EXPECT_EQ(e.Key(pasteKey, pasteKey == key::kIns), key::kIns);
    EXPECT_FALSE(e.blocks.marking());
    EXPECT_EQ(e.Used(), (Shown{"abcdef"}));
  }
}

TEST_F(EditorBlocks, AltPPastesAsShiftInsDoes) {
  Editor e({"abcdef", ""});
  e.Keys(key::kRight, 2);
  e.Key(key::kCtrlIns);
  e.At(2, 1);
  EXPECT_EQ(e.Key(kAltPasteKey), kSwallowedKey);
  EXPECT_EQ(e.Used(), (Shown{"abcdef", "ab"}));
  EXPECT_EQ(e.state.changed, -1);
  // Shift with the keypad 0 is the third form; a plain 0 is typed.
  EXPECT_EQ(e.Key('0', true), kSwallowedKey);
  EXPECT_EQ(e.Used(), (Shown{"abcdef", "abab"}));
  EXPECT_EQ(e.Key('0'), '0');
}

// The paste buffer outlives the edit run; the block fields and the marking
// do not. A paste waits for the new run's first block command.
TEST_F(EditorBlocks, APasteBeforeTheRunsFirstBlockCommandDoesNothing) {
  Editor e({"abcdef", "ghijkl"});
  e.Keys(key::kRight, 3);
  e.Key(key::kCtrlIns);

  e.state = EditState{};  // the next edit run's record, as the file level prepares it
  e.state.rows = 18;
  e.state.width = 78;
  e.state.textAttr = kTextAttr;
  e.state.scrollCol = e.state.cursorCol = e.state.scrollLine = e.state.cursorLine = 1;
  e.state.leftCol = 2;
  e.state.topRow = 6;
  e.state.lastLine = 2;
  e.blocks.StartEditRun(e.state);
  EXPECT_EQ(e.state.pasteReady, -1);
  EXPECT_EQ(e.state.blockStartLine, 0);
  e.At(2, 1);
  EXPECT_EQ(e.Key(key::kIns, true), kSwallowedKey);
  EXPECT_EQ(e.Used(), (Shown{"abcdef", "ghijkl"}));
  EXPECT_EQ(e.state.changed, 0);

  // A block command in this run (Del of "g") opens the way; the buffer still
  // holds the earlier run's block.
  e.Keys(key::kRight, 1);
  e.Key(key::kDel);
  e.Key(key::kIns, true);
  EXPECT_EQ(e.Used(), (Shown{"abcdef", "abchijkl"}));
}

// ---------------------------------------------------------------------------
// Pastes

TEST_F(EditorBlocks, ColumnPasteOfSeveralLines) {
  struct Case {
    const char* name;
    std::initializer_list<std::string> text;
    int line, col;
    Shown after;
  };
  const Case cases[] = {
      {"at column 1 above text: three new lines", {"one", "two"}, 1, 1,
       {"AAA", "BBB", "CCC", "one", "two"}},
      {"beyond the line ends: appended", {"one", "two", "six"}, 1, 6,
       {"one  AAA", "two  BBB", "six  CCC"}},
      {"beyond the last line: new lines", {"one"}, 2, 2, {"one", " AAA", " BBB", " CCC"}},
      {"inside leading blanks: overwritten", {"        x", "        y", "        z"}, 1, 2,
       {" AAA    x", " BBB    y", " CCC    z"}},
  };
  for (const Case& c : cases) {
    Editor src({"AAA", "BBB", "CCC"});
    src.Keys(key::kRight, 3);
    src.Keys(key::kDown, 2);
    src.Key(key::kCtrlIns);
    ASSERT_EQ(src.blocks.pasteBuffer().records, (Shown{"AAA", "BBB", "CCC"}));

    Editor e(c.text);
    e.blocks = src.blocks;
    e.state.blockStartLine = 1;  // a block command was given in this run
    e.state.pasteReady = -1;
    e.At(c.line, c.col);
    e.blocks.Paste(e.core);
    EXPECT_EQ(e.Used(), c.after) << c.name;
    EXPECT_TRUE(e.core.fullRedraw) << c.name;
    EXPECT_EQ(e.state.changed, -1) << c.name;
  }
}

// Blank records are not written; a text whose lines are all in use stops the
// paste rather than push a line off the end; line maxLines is never a target.
TEST_F(EditorBlocks, ColumnPasteLimits) {
  Editor src({"AA", "", "CC"});
  src.Keys(key::kRight, 2);
  src.Keys(key::kDown, 2);
  src.Key(key::kCtrlIns);

  Editor e({"x", "y", "z"});
  e.blocks = src.blocks;
  e.state.blockStartLine = 1;
  e.state.pasteReady = -1;
  e.At(1, 4);
  e.blocks.Paste(e.core);
  EXPECT_EQ(e.Used(), (Shown{"x  AA", "y", "z  CC"}));

  Editor full({}, 5);
  for (int n = 1; n <= 5; ++n) full.lines[static_cast<std::size_t>(n)] = "line";
  full.state.lastLine = 5;
  full.blocks = src.blocks;
  full.state.blockStartLine = 1;
  full.state.pasteReady = -1;
  full.At(2, 1);
  full.blocks.Paste(full.core);
  EXPECT_EQ(full.Used(), (Shown{"line", "line", "line", "line", "line"}));

  Editor end({"a", "b", "c"}, 5);
  end.blocks = src.blocks;
  end.state.blockStartLine = 1;
  end.state.pasteReady = -1;
  end.At(4, 1);
  end.blocks.Paste(end.core);
  EXPECT_EQ(end.Used(), (Shown{"a", "b", "c", "AA"}));
}

TEST_F(EditorBlocks, ColumnPasteOfOneLineGoesIntoTheLineAndWraps) {
  Editor e({"The fox", "short"}, 30, 20);
  e.At(1, 5);
  e.Keys(key::kRight, 4);
  e.Key(key::kCtrlIns);  // "fox " (three characters and a blank past the end)
  ASSERT_EQ(e.blocks.pasteBuffer().records, (Shown{"fox "}));
  EXPECT_EQ(e.blocks.pasteBuffer().size, 3);
  e.At(2, 9);
  e.Key(key::kIns, true);
  EXPECT_EQ(e.Used(), (Shown{"The fox", "short   fox"}));
  e.At(2, 1);
  for (int i = 0; i < 3; ++i) e.Key(key::kIns, true);
  EXPECT_EQ(e.Used(), (Shown{"The fox", "fox fox fox short", "fox"}));
}

TEST_F(EditorBlocks, StreamPasteJoinsThePiecesAndReformats) {
  struct Case {
    const char* name;
    std::initializer_list<std::string> text;
    Block block;    // marked from its start to its end
    int line, col;  // where it is pasted
    Shown after;
  };
  const Case cases[] = {
      {"two lines into a line", {"aaa bbb", "ccc ddd", "XY"}, {1, 5, 2, 3}, 3, 2,
       {"aaa bbb", "ccc ddd", "Xbbb cccY"}},
      {"a sentence gets two blanks", {"end.", "next", "XY"}, {1, 1, 2, 4}, 3, 2,
       {"end.", "next", "Xend.  nextY"}},
      {"an empty middle line keeps the paragraphs apart", {"one", "", "two", "XY"},
       {1, 1, 3, 3}, 4, 2, {"one", "", "two", "Xone ", "", "twoY"}},
      {"an indented middle line starts its own line", {"one", "  two", "three", "XY"},
       {1, 1, 3, 5}, 4, 2, {"one", "  two", "three", "Xone ", "  two threeY"}},
      {"the result is wrapped at the margin",
       {"alpha beta gamma", "delta epsilon", "XY"}, {1, 1, 2, 13}, 3, 2,
       {"alpha beta gamma", "delta epsilon", "Xalpha beta gamma", "delta epsilonY"}},
  };
  for (const Case& c : cases) {
    Editor e(c.text, 30, 20);
    e.At(c.block.startLine, c.block.startCol);
    e.Keys(key::kDown, c.block.endLine - c.block.startLine);
    e.state.cursorCol = c.block.endCol + 1;
    e.blocks.Repaint(e.state);
    e.Key(key::kCtrlIns);
    ASSERT_EQ(e.blocks.pasteBuffer().kind, PasteBuffer::Kind::kStream) << c.name;
    e.At(c.line, c.col);
    e.Key(key::kIns, true);
    EXPECT_EQ(e.Used(), c.after) << c.name;
  }
}

TEST_F(EditorBlocks, StreamPasteWithoutAMarginInsertsLines) {
  Editor e({"  aaa bbb", "ccc", "ddd eee", "XY"}, 30, 0);
  e.At(1, 7);
  e.Keys(key::kDown, 2);
  e.state.cursorCol = 4;  // the block ends after "ddd"
  e.blocks.Repaint(e.state);
  e.Key(key::kCtrlIns);
  e.At(4, 2);
  e.Key(key::kIns, true);
  EXPECT_EQ(e.Used(), (Shown{"  aaa bbb", "ccc", "ddd eee", "      bbb", "ccc", "ddd", "XY"}));
}

// Every line in use: the pieces that would need new lines are appended to
// the last line reached; nothing is pushed off the end.
TEST_F(EditorBlocks, StreamPasteIntoAFullTextPushesNothingOff) {
  Editor e({"one", "", "two", "c", "d"}, 5, 250);
  e.At(1, 1);
  e.Keys(key::kDown, 2);
  e.state.cursorCol = 4;
  e.blocks.Repaint(e.state);
  e.Key(key::kCtrlIns);
  e.At(5, 2);
  e.Key(key::kIns, true);
  EXPECT_EQ(e.Used(), (Shown{"one", "", "two", "c", "done two"}));
}

// A stream block that starts and ends on one line holds the marked columns
// of that line and is pasted into the cursor line as it stands; marked
// backwards it is empty, and deleting it changes nothing.
TEST_F(EditorBlocks, AStreamBlockOnOneLineHoldsItsMarkedColumns) {
  Editor e({"abcdefgh", "ijkl", "XY"}, 30, 20);
  e.At(1, 3);
  e.Keys(key::kDown, 1);
  e.Keys(key::kUp, 1);
  e.Keys(key::kRight, 3);  // (1,3) to (1,5)
  ASSERT_FALSE(e.blocks.columnMode());
  EXPECT_EQ(e.blocks.block(), (Block{1, 3, 1, 5}));
  EXPECT_EQ(e.Attrs(1, 1, 8), "..HHH...");
  e.Key(key::kCtrlIns);
  EXPECT_EQ(e.blocks.pasteBuffer().last, "cde");
  e.At(3, 2);
  e.Key(key::kIns, true);
  EXPECT_EQ(e.Used(), (Shown{"abcdefgh", "ijkl", "XcdeY"}));

  Editor back({"abcdefgh"});
  back.At(1, 6);
  back.Keys(key::kDown, 1);
  back.Keys(key::kUp, 1);
  back.Keys(key::kLeft, 3);  // the cursor left of the anchor on its line
  EXPECT_EQ(back.Attrs(1, 1, 8), "........");
  back.Key(key::kDel);
  EXPECT_EQ(back.Used(), (Shown{"abcdefgh"}));
}

TEST_F(EditorBlocks, DeletingABlockPutsTheCursorAtItsStart) {
  Editor e({"0123456789", "abcdefghij", "ABC DEF GHI", "tail end"});
  e.At(2, 8);
  e.Keys(key::kUp, 1);
  e.Keys(key::kLeft, 5);  // stream from (1,3) to (2,8)
  e.Key(key::kDel);
  EXPECT_EQ(e.Used(), (Shown{"01ij", "ABC DEF GHI", "tail end"}));
  EXPECT_EQ(e.state.cursorLine, 1);
  EXPECT_EQ(e.state.cursorCol, 3);

  Editor c({"0123456789", "ab", "ABCDEFGHIJ   "}, 30, 0);
  c.At(1, 2);
  c.Keys(key::kRight, 3);
  c.Keys(key::kDown, 2);
  c.Key(key::kDel);  // columns 2-4 of three lines; the short line loses "b"
  EXPECT_EQ(c.Used(), (Shown{"0456789", "a", "AEFGHIJ"}));
}

// ---------------------------------------------------------------------------
// Memory

TEST_F(EditorBlocks, CopiesBeyondTheFarMemoryBudgetAreRefused) {
  // A column block of 200 lines of 251 characters: 50 200 bytes.
  Editor e({}, 300);
  for (int n = 1; n <= 250; ++n) e.lines[static_cast<std::size_t>(n)] = std::string(251, 'x');
  e.state.lastLine = 250;
  e.Keys(key::kRight, 1);
  e.Key(key::kCtrlIns);  // a small block first
  ASSERT_EQ(e.blocks.pasteBuffer().records, (Shown{"x"}));
  const Block big{1, 1, 200, 251};
  EXPECT_FALSE(e.blocks.Copy(big, true, e.core));
  EXPECT_EQ(e.state.lowMemory, 1);
  EXPECT_EQ(e.state.blockStartLine, 0);
  EXPECT_EQ(e.blocks.pasteBuffer().records, (Shown{"x"}));  // kept
  EXPECT_EQ(e.bells, 0);
  EXPECT_TRUE(e.blocks.Copy({1, 1, 199, 251}, true, e.core));  // 49 949 bytes

  // Stream: middle lines of 253 bytes each with their line ends; 238 of them
  // are 60 214 bytes.
  e.state.lowMemory = 0;
  EXPECT_FALSE(e.blocks.Copy({1, 1, 240, 5}, false, e.core));
  EXPECT_EQ(e.state.lowMemory, 1);
  EXPECT_EQ(e.state.pasteReady, 0);
  EXPECT_FALSE(e.blocks.pasteBuffer().ready);  // emptied
  EXPECT_EQ(e.bells, 1);
  EXPECT_TRUE(e.blocks.Copy({1, 1, 238, 5}, false, e.core));  // 236 middle lines
}

TEST_F(EditorBlocks, APasteNeedsStringStorageForTheBuffer) {
  Editor e({}, 300);
  for (int n = 1; n <= 250; ++n) e.lines[static_cast<std::size_t>(n)] = std::string(250, 'x');
  e.state.lastLine = 250;
  ASSERT_EQ(FreeStringStorage(e.lines), 65536 - 62500);
  e.Keys(key::kRight, 10);
  e.Keys(key::kDown, 1);
  e.Key(key::kCtrlIns);  // column block of 2 x 10: size 20
  e.At(251, 1);
  e.Key(key::kIns, true);
  EXPECT_EQ(e.lines[251], "xxxxxxxxxx");
  EXPECT_EQ(e.bells, 0);

  // Fill up to 20 bytes short of the point where the paste no longer fits.
  const int room = FreeStringStorage(e.lines) - kLowStorageBytes - 20;
  e.lines[260] = std::string(static_cast<std::size_t>(room), 'y');
  e.state.lastLine = 260;
  e.At(262, 1);
  e.Key(key::kIns, true);
  EXPECT_EQ(e.bells, 1);
  EXPECT_EQ(e.state.lowMemory, 1);
  EXPECT_EQ(e.lines[262], "");
}

// ---------------------------------------------------------------------------
// Text pasted through the terminal

TEST_F(EditorBlocks, PastedKeysAreTypedNeverCommands) {
  struct Case {
    int code;
    int cursorCol;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {'a', 1, {'a'}},
      {130, 1, {130}},
      {key::kEnter, 1, {key::kEnter}},
      {key::kTab, 1, {' ', ' ', ' ', ' '}},
      {key::kTab, 3, {' ', ' '}},
      {key::kTab, 5, {' ', ' ', ' ', ' '}},
      {key::kTab, 252, {' '}},  // past the last stop: one blank
      {kCtrlY, 1, {kCtrlP, kCtrlY}},
      {1, 1, {kCtrlP, 1}},
      {key::kUp, 1, {}},
  };
  for (const Case& c : cases) {
    Editor e({"abc"});
    e.state.cursorCol = c.cursorCol;
    EXPECT_EQ(TypePastedKey(c.code, e.blocks, e.state), c.keys) << c.code;
  }
  // A block being marked ends, as a typed key ends it, and keeps the text.
  Editor e({"abcdef"});
  e.Keys(key::kRight, 2);
  EXPECT_EQ(TypePastedKey('.', e.blocks, e.state), (std::vector<int>{'.'}));
  EXPECT_FALSE(e.blocks.marking());
  EXPECT_EQ(e.Used(), (Shown{"abcdef"}));
  EXPECT_FALSE(e.blocks.pasteBuffer().ready);
}

}  // namespace
}  // namespace tal::editor
