// The editor with its block layer and word wrap as the sysop meets them: keys
// read from the scripted keyboard (Shift state and pasted text included) by
// the editing core in mode 3, as EditFile drives it, on the memory back-end.
// What the window shows, where the cursor stands and what the text holds;
// and the paste buffer carried from one EditFile run to the next.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/keys.h"
#include "console/screen.h"
#include "editor/blocks.h"
#include "editor/edit_file.h"
#include "editor/edit_text.h"
#include "editor/text_lines.h"
#include "editor/wrap.h"
#include "tests/console_fixture.h"
#include "tests/editor_highlight.h"
#include "tests/testkit/testkit.h"

namespace tal::editor {
namespace {

using tal::testing::ConsoleTest;

constexpr int kCtrlP = 16, kCtrlT = 20, kCtrlY = 25;

// Blank-separated words "w01 w02 ..." up to length characters.
std::string Words(int length) {
  std::string text;
  for (int i = 1; static_cast<int>(text.size()) < length; ++i) {
    text += (i < 10 ? "w0" : "w") + std::to_string(i % 100) + " ";
  }
  text.resize(static_cast<std::size_t>(length));
  TrimTrailingBlanks(text);
  return text;
}

// The editor as EditFile opens it (window rows 6-23, columns 2-79, margin
// 250) on a text, with a block layer of its own.
class WiredEditor : public ConsoleTest {
 protected:
  void Open(std::initializer_list<std::string> text) {
    int n = 1;
    for (const auto& line : text) lines_[static_cast<std::size_t>(n++)] = line;
    state_ = FileEditState(true);
    MoveCursor(5, 1);
    int key = 0, mode = 1;
    window_.EditText(key, mode);
  }

  // Acts on every key queued so far, as EditFile's loop does (without
  // leaving on Escape: an Escape that reaches the core is ignored).
  void Run(TextWindow& window) {
    int key = 0, mode = 3;
    for (;;) {
      if (key == 0 && !WaitForInput()) return;
      window.EditText(key, mode);
    }
  }
  void Run() { Run(window_); }

  // Queues key times, each typed only once the editor waits for it, so that
  // no arrow key finds a second one waiting.
  static void Keys(int key, int times = 1, bool shift = false) {
    for (int i = 0; i < times; ++i) {
      QueuePause();
      QueueKey(key, shift);
    }
  }
  static void Shifted(int key, int times = 1) { Keys(key, times, true); }

  const std::string& Line(int n) const { return lines_[static_cast<std::size_t>(n)]; }
  std::vector<std::string> Used() const {
    return {lines_.begin() + 1, lines_.begin() + 1 + LastNonEmptyLine(lines_)};
  }

  // Window text columns from..to of text line line, as shown.
  std::string Attrs(int line, int from, int to) const {
    return HighlightMap(state_, line, from, to);
  }
  // The window's row of text line line, as shown.
  std::string Row(int line) const {
    return Text(state_.topRow + line - state_.scrollLine, state_.leftCol, state_.width);
  }
  static std::string Padded(std::string text, int width = 78) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
  }
  // The screen cursor on the cell of text (line, col).
  void ExpectCursorAt(int line, int col) const {
    EXPECT_EQ(state_.cursorLine, line);
    EXPECT_EQ(state_.cursorCol, col);
    EXPECT_EQ(CursorRow(), state_.topRow + line - state_.scrollLine);
    EXPECT_EQ(CursorColumn(), state_.leftCol + col - state_.scrollCol);
  }

  Lines lines_ = Lines(31);
  EditState state_;
  BlockLayer blocks_{[] { SoundBell(); }};
  TextWindow window_{lines_, state_, blocks_};
};

// ---------------------------------------------------------------------------
// Word wrap

TEST_F(WiredEditor, TypingPastTheMarginCarriesTheWordOnAndTheCursorFollows) {
  const std::string words = Words(243);
  const std::string first = words + " long";
  ASSERT_EQ(first.size(), 248U);
  Open({first, "next line"});
  Keys(key::kEnd);
  QueueInput("ers");  // the "s" stands in column 251
  Run();
  EXPECT_EQ(Used(), (std::vector<std::string>{words, "longers next line"}));
  ExpectCursorAt(2, 8);
  EXPECT_EQ(state_.scrollCol, 1);
  EXPECT_EQ(Row(2), Padded("longers next line"));
  EXPECT_EQ(Text(24, 2, 8), "   2:  8");
  EXPECT_EQ(BellCount(), 0);
}

TEST_F(WiredEditor, ASingleWordLongerThanTheMarginBreaksAtTheMargin) {
  Open({std::string(250, 'x'), "", "after"});
  Keys(key::kEnd);
  QueueInput("yz");
  Run();
  // The word has no blank to break at: it breaks after column 250, and the
  // part that moved gets a line of its own above the empty line.
  EXPECT_EQ(Used(), (std::vector<std::string>{std::string(250, 'x'), "yz", "", "after"}));
  ExpectCursorAt(2, 3);
  EXPECT_EQ(Row(2), Padded("yz"));
}

TEST_F(WiredEditor, ADeletionRefillsTheParagraphBelow) {
  const std::string first = Words(244);
  ASSERT_EQ(first.size(), 243U);
  Open({"X" + first, "xyz next words here", "more", "", "own paragraph"});
  Keys(key::kDel);
  Run();
  // Room for one word: "xyz" moves up; the paragraph's next line then takes
  // the whole of the one after it. The empty line ends the paragraph.
  EXPECT_EQ(Used(), (std::vector<std::string>{first + " xyz", "next words here more", "",
                                              "own paragraph"}));
  EXPECT_EQ(Row(1), Padded(first.substr(0, 78)));
  EXPECT_EQ(Row(2), Padded("next words here more"));
  EXPECT_EQ(Row(3), Padded(""));
  ExpectCursorAt(1, 1);
}

TEST_F(WiredEditor, CtrlPCtrlTLeavesNoMarkInAShortLineAndBreaksALongOne) {
  Open({"abcdef", Words(250)});
  Keys(key::kRight, 3);  // column 4
  Keys(kCtrlP);
  Keys(kCtrlT);
  Run();
  EXPECT_EQ(Line(1), "abcdef");
  ExpectCursorAt(1, 4);  // on the "d" that followed the mark
  EXPECT_EQ(Row(1), Padded("abcdef"));

  // In a line that reaches the margin the mark breaks the line where it
  // stands; the cursor goes with the text after it.
  const std::string second = Words(250);
  Keys(key::kDown);
  Keys(key::kHome);
  Keys(key::kCtrlRight, 2);  // the start of the third word, column 9
  ASSERT_EQ(second.substr(8, 3), "w03");
  Keys(kCtrlP);
  Keys(kCtrlT);
  Run();
  EXPECT_EQ(Used(), (std::vector<std::string>{"abcdef", "w01 w02", second.substr(8)}));
  ExpectCursorAt(3, 1);
  EXPECT_EQ(Row(3), Padded(second.substr(8, 78)));
}

TEST_F(WiredEditor, WithThirtyLinesInUseALineGrowsPastTheMarginAndStaysLong) {
  Open({});
  // Every line in use, each about 250 characters: 7500 characters of text.
  lines_[1] = Words(250);
  for (int n = 2; n <= 30; ++n) lines_[static_cast<std::size_t>(n)] = " " + Words(249);
  state_.lastLine = 30;
  const std::string first = lines_[1];
  Keys(key::kEnd);
  QueueInput("s");
  Run();
  EXPECT_EQ(Line(1), first + "s");  // longer than the margin
  EXPECT_EQ(state_.lowMemory, 2);
  EXPECT_EQ(LastNonEmptyLine(lines_), 30);
  EXPECT_EQ(BellCount(), 0);  // far from the text's storage budget
  ExpectCursorAt(1, static_cast<int>(first.size()) + 2);
}

// ---------------------------------------------------------------------------
// Blocks

TEST_F(WiredEditor, ShiftRightMarksAColumnBlockAndShiftDownWidensIt) {
  Open({"The quick brown fox", "jumps over the lazy", "dog and runs away."});
  Keys(key::kRight, 4);  // column 5
  Shifted(key::kRight, 3);
  Run();
  EXPECT_TRUE(window_.blocks().marking());
  EXPECT_EQ(Attrs(1, 1, 10), "....HHH...");
  EXPECT_EQ(Attrs(2, 1, 10), "..........");
  EXPECT_EQ(state_.blockShown, -1);
  ExpectCursorAt(1, 8);

  Shifted(key::kDown);
  Run();
  EXPECT_EQ(Attrs(1, 1, 10), "....HHH...");
  EXPECT_EQ(Attrs(2, 1, 10), "....HHH...");
  EXPECT_EQ(Attrs(3, 1, 10), "..........");
  EXPECT_EQ(window_.blocks().block(), (Block{1, 5, 2, 7}));
  EXPECT_TRUE(window_.blocks().columnMode());
  // The characters stay as they are.
  EXPECT_EQ(Row(1), Padded("The quick brown fox"));
}

TEST_F(WiredEditor, ShiftDownMarksAStreamBlockToTheWindowEdges) {
  Open({"The quick brown fox", "jumps over the lazy", "dog and runs away."});
  Keys(key::kRight, 4);
  Shifted(key::kDown);
  Run();
  EXPECT_FALSE(window_.blocks().columnMode());
  EXPECT_EQ(Attrs(1, 1, 6), "....HH");
  EXPECT_EQ(Attrs(1, 75, 78), "HHHH");  // past the line's end to the window's edge
  EXPECT_EQ(Attrs(2, 1, 6), "HHHH..");
  EXPECT_EQ(Attrs(3, 1, 6), "......");
}

TEST_F(WiredEditor, AMoveAcrossALineEndTurnsTheColumnBlockIntoAStream) {
  Open({"abc", "defghi"});
  Keys(key::kDown);
  Shifted(key::kRight);  // a column block
  Shifted(key::kLeft);
  Shifted(key::kLeft);  // from column 1 to column 250 of line 1
  Run();
  EXPECT_FALSE(window_.blocks().columnMode());
  EXPECT_EQ(window_.blocks().block(), (Block{1, 250, 2, 1}));
  EXPECT_EQ(state_.scrollCol, 173);
  EXPECT_EQ(Attrs(1, 249, 250), ".H");
  EXPECT_EQ(Attrs(2, 173, 174), "..");
}

TEST_F(WiredEditor, CtrlInsCopiesAndShiftInsPastesTheColumnBlock) {
  Open({"The quick brown fox", "jumps over the lazy", "dog and runs away."});
  Keys(key::kRight, 4);
  Shifted(key::kRight, 3);
  Shifted(key::kDown);
  Keys(key::kCtrlIns);
  Run();
  EXPECT_FALSE(window_.blocks().marking());
  EXPECT_EQ(Attrs(1, 1, 10), "..........");  // the highlight is gone
  EXPECT_EQ(Attrs(2, 1, 10), "..........");
  EXPECT_EQ(state_.blockShown, 0);
  EXPECT_EQ(Used(), (std::vector<std::string>{"The quick brown fox", "jumps over the lazy",
                                              "dog and runs away."}));
  Keys(key::kDown);
  Keys(key::kEnd);
  Keys(key::kIns, 1, true);  // Shift-Ins
  Run();
  const std::string record = std::string(18, ' ') + "s o";
  EXPECT_EQ(Used(), (std::vector<std::string>{"The quick brown fox", "jumps over the lazy",
                                              "dog and runs away.qui", record}));
  EXPECT_EQ(Row(4), Padded(std::string(18, ' ') + "s o"));
  EXPECT_EQ(state_.changed, -1);
  EXPECT_EQ(state_.insertMode, -1);  // the Ins was the paste, not the mode switch
}

TEST_F(WiredEditor, DelDeletesTheBlockAndKeepsTheBuffer) {
  Open({"alpha beta gamma"});
  Shifted(key::kRight, 5);  // "alpha"
  Keys(key::kCtrlIns);
  Keys(key::kCtrlRight);  // "beta"
  Shifted(key::kRight, 5);
  Keys(key::kDel);
  Run();
  EXPECT_EQ(Line(1), "alpha gamma");
  ExpectCursorAt(1, 7);
  EXPECT_EQ(Row(1), Padded("alpha gamma"));
  Keys(key::kIns, 1, true);
  Run();
  EXPECT_EQ(Line(1), "alpha alphagamma");
}

TEST_F(WiredEditor, CtrlYCopiesTheLineAndShiftInsPutsItIntoALine) {
  Open({"first", "second line", "third"});
  Keys(key::kDown);
  Keys(kCtrlY);
  Run();
  EXPECT_EQ(Used(), (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(Row(2), Padded("third"));
  Keys(key::kUp);
  Keys(key::kEnd);
  Keys(key::kIns, 1, true);
  Run();
  EXPECT_EQ(Used(), (std::vector<std::string>{"firstsecond line", "third"}));
}

TEST_F(WiredEditor, ShiftDelWithNothingMarkedTypesNothing) {
  Open({"first"});
  Keys('.', 1, true);  // Shift-Del as the console delivers it
  Keys('.');           // a full stop typed
  Run();
  EXPECT_EQ(Line(1), ".first");
  ExpectCursorAt(1, 2);
}

TEST_F(WiredEditor, CtrlPCtrlYTypesTheCharacterAndCopiesNothing) {
  Open({"first", "second"});
  Shifted(key::kRight, 2);
  Keys(key::kCtrlIns);  // the buffer holds "fi"
  Keys(kCtrlP);
  Keys(kCtrlY);
  Run();
  EXPECT_EQ(Used(), (std::vector<std::string>{"fi\x19rst", "second"}));
  Keys(key::kIns, 1, true);
  Run();
  EXPECT_EQ(Line(1), "fi\x19" "first");
}

TEST_F(WiredEditor, APasteBeforeTheRunsFirstBlockCommandDoesNothing) {
  Open({"one two", "three"});
  Shifted(key::kRight, 3);
  Keys(key::kCtrlIns);
  Run();
  int key = 0, mode = 5;
  window_.EditText(key, mode);

  // The next edit run, with the same block layer: the buffer still holds
  // "one", but neither paste key pastes before a block command.
  Lines other(31);
  other[1] = "abc";
  EditState state = FileEditState(true);
  TextWindow next(other, state, blocks_);
  MoveCursor(5, 1);
  mode = 1;
  next.EditText(key, mode);
  EXPECT_EQ(state.pasteReady, -1);
  Keys(key::kIns, 1, true);
  QueueInput("\x1bp");  // Alt-P
  Run(next);
  EXPECT_EQ(other[1], "abc");
  EXPECT_EQ(state.changed, 0);

  // Del on a marked block is a block command that leaves the buffer alone.
  Shifted(key::kRight);
  Keys(key::kDel);
  Keys(key::kIns, 1, true);
  Run(next);
  EXPECT_EQ(other[1], "onebc");
}

TEST_F(WiredEditor, AColumnPasteOfThreeLinesAboveTextInsertsThreeLines) {
  Open({"abc", "def", "ghi", "text one", "text two"});
  Shifted(key::kRight, 3);
  Shifted(key::kDown, 2);
  Keys(key::kCtrlIns);
  Keys(key::kHome);
  Keys(key::kDown);  // line 4, column 1
  Keys(key::kIns, 1, true);
  Run();
  EXPECT_EQ(Used(), (std::vector<std::string>{"abc", "def", "ghi", "abc", "def", "ghi", "text one",
                                              "text two"}));
  for (int n = 4; n <= 8; ++n) EXPECT_EQ(Row(n), Padded(Line(n))) << n;
}

TEST_F(WiredEditor, AltPPastesAsShiftInsDoes) {
  Open({"alpha beta"});
  Shifted(key::kRight, 5);
  Keys(key::kCtrlIns);
  Keys(key::kEnd);
  QueueInput("\x1bp");
  Run();
  EXPECT_EQ(Line(1), "alpha betaalpha");
  EXPECT_EQ(Row(1), Padded("alpha betaalpha"));
  // While marking, Alt-P ends the marking and switches the insert mode as
  // Shift-Ins does.
  Shifted(key::kLeft);
  QueueInput("\x1bp");
  Run();
  EXPECT_EQ(Line(1), "alpha betaalpha");
  EXPECT_FALSE(window_.blocks().marking());
  EXPECT_EQ(state_.insertMode, 1);
}

TEST_F(WiredEditor, BracketedPasteOfSeveralLinesIsTypedAtTheCursor) {
  Open({"start end"});
  Keys(key::kRight, 6);  // before "end"
  // A block being marked when the paste arrives ends and stays in the text.
  Shifted(key::kRight, 2);
  QueueInput("\x1b[200~one\r\ntwo\tx\r\x19three \x1b[201~");
  Run();
  // Line ends are Enter, the tab blanks to the next stop, the control byte
  // is dropped; nothing of it is a command (Ctrl-Y deleted no line).
  EXPECT_EQ(Used(), (std::vector<std::string>{"start enone", "two x", "three d"}));
  EXPECT_FALSE(window_.blocks().marking());
  EXPECT_EQ(Attrs(1, 1, 12), "............");
  ExpectCursorAt(3, 7);
  EXPECT_EQ(Row(2), Padded("two x"));
  EXPECT_EQ(Row(3), Padded("three d"));
  EXPECT_EQ(state_.pasteReady, 0);  // no block was copied
}

// ---------------------------------------------------------------------------
// The paste buffer across EditFile runs

TEST_F(WiredEditor, ThePasteBufferOutlivesTheEditRun) {
  testkit::TempDir dir;
  const std::string a = dir / "NOTICE.HDR", b = dir / "NOTICE.CMT";
  ASSERT_TRUE(testkit::WriteFile(a, "alpha beta\r\n"));
  ASSERT_TRUE(testkit::WriteFile(b, "one\r\n"));
  const std::string status(80, ' ');

  Shifted(key::kRight, 5);
  Keys(key::kCtrlIns);
  Keys(key::kEscape);
  QueuePause();
  QueueInput("n");
  EditFile(a, 30, 25, true, status);
  EXPECT_EQ(testkit::ReadFile(a), "alpha beta\r\n");

  Keys(key::kIns, 1, true);  // no block command yet in this run: nothing
  Shifted(key::kRight);
  Keys(key::kDel);           // deletes "o", the buffer stays
  Keys(key::kIns, 1, true);
  Keys(key::kEscape);
  QueuePause();
  QueueInput("y");
  EditFile(b, 30, 25, true, status);
  EXPECT_EQ(testkit::ReadFile(b), "alphane\r\n");
}

}  // namespace
}  // namespace tal::editor
