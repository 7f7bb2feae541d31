// The editor's line operations and its word wrap, reflow and reformat, on the
// text alone (no screen).

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "editor/text_lines.h"
#include "editor/wrap.h"

namespace tal::editor {
namespace {

// A text of 30 lines with the given first lines, a margin of 20 columns and
// the editor's usual window, the cursor at line 1, column 1.
struct Text {
  Lines lines = Lines(31);
  EditState state;
  EditCore core{lines, state};

  explicit Text(std::initializer_list<std::string> first, int margin = 20) {
    int n = 1;
    for (const auto& line : first) lines[n++] = line;
    state.rows = 18;
    state.width = 78;
    state.wrapColumn = margin;
    state.scrollCol = state.cursorCol = state.scrollLine = state.cursorLine = 1;
    state.lastLine = LastNonEmptyLine(lines);
  }

  std::vector<std::string> Used() const {
    return {lines.begin() + 1, lines.begin() + 1 + state.lastLine};
  }
};

using Shown = std::vector<std::string>;

TEST(EditorLines, InsertAndDeleteKeepLastLineAndNeverPushOffTheEnd) {
  Text t({"one", "two", "three"});
  EXPECT_TRUE(InsertLine(t.core, 2, "new"));
  EXPECT_EQ(t.Used(), (Shown{"one", "new", "two", "three"}));
  EXPECT_TRUE(InsertLine(t.core, 7, "far"));  // beyond the last line: just set
  EXPECT_EQ(t.state.lastLine, 7);
  DeleteLine(t.core, 1);
  EXPECT_EQ(t.Used(), (Shown{"new", "two", "three", "", "", "far"}));
  DeleteLine(t.core, 9);  // beyond the last line: nothing
  EXPECT_EQ(t.state.lastLine, 6);

  Text full({});
  for (int n = 1; n <= 30; ++n) full.lines[n] = "x" + std::to_string(n);
  full.state.lastLine = 30;
  EXPECT_FALSE(InsertLine(full.core, 5, "no room"));
  EXPECT_EQ(full.lines[5], "x5");
  EXPECT_EQ(full.lines[30], "x30");
}

TEST(EditorLines, SentenceGap) {
  const std::pair<std::string, int> cases[] = {
      {"", 0}, {"end.", 2}, {"really!", 2}, {"why?", 2}, {"word ", 0}, {"word", 1}, {"a,", 1}};
  for (const auto& [text, gap] : cases) EXPECT_EQ(SentenceGap(text), gap) << text;
}

TEST(EditorWrap, CarriesTheLastWordOntoTheNextLineWithItsGap) {
  struct Case {
    std::initializer_list<std::string> before;
    Shown after;
  };
  const Case cases[] = {
      // joined to the next line's text after one blank, two after a full stop
      {{"aaaa bbbb cccc dddd eeee", "next words"}, {"aaaa bbbb cccc dddd", "eeee next words"}},
      {{"aaaa bbbb cccc dddd end.", "next"}, {"aaaa bbbb cccc dddd", "end.  next"}},
      // a line of its own before an empty or an indented line
      {{"aaaa bbbb cccc dddd eeee", "", "after"}, {"aaaa bbbb cccc dddd", "eeee", "", "after"}},
      {{"aaaa bbbb cccc dddd eeee", "  indented"}, {"aaaa bbbb cccc dddd", "eeee", "  indented"}},
      // a single word longer than the margin breaks at the margin
      {{"abcdefghijklmnopqrstuvwxyz"}, {"abcdefghijklmnopqrst", "uvwxyz"}},
      // the carried text makes the next line too long in turn
      {{"aaaa bbbb cccc dddd eeee", "ffff gggg hhhh iiii"},
       {"aaaa bbbb cccc dddd", "eeee ffff gggg hhhh", "iiii"}},
      // the paragraph mark breaks a long line where it stands and goes away
      {{"aaaa bb\x14" "cc dddd eeee ffff"}, {"aaaa bb", "cc dddd eeee ffff"}},
      // in a line within the margin the mark is simply removed
      {{"abc\x14" "def"}, {"abcdef"}},
  };
  for (const auto& c : cases) {
    Text t(c.before);
    WordWrap(t.core, 1);
    EXPECT_EQ(t.Used(), c.after) << *c.before.begin();
    EXPECT_TRUE(t.core.fullRedraw);
    EXPECT_EQ(t.state.lowMemory, 0);
  }
}

TEST(EditorWrap, ReturnsTheLineAfterTheLastOneLookedAt) {
  Text fits({"short", "lines"});
  EXPECT_EQ(WordWrap(fits.core, 1), 2);
  EXPECT_FALSE(fits.core.fullRedraw);

  Text carried({"aaaa bbbb cccc dddd eeee", "ffff gggg hhhh iiii"});
  EXPECT_EQ(WordWrap(carried.core, 1), 4);
}

TEST(EditorWrap, TheCursorFollowsItsCharacter) {
  Text t({"aaaa bbbb cccc dddd eeee", "next"});
  t.state.cursorCol = 23;  // on the second "e" of the carried word
  WordWrap(t.core, 1);
  EXPECT_EQ(t.state.cursorLine, 2);
  EXPECT_EQ(t.state.cursorCol, 3);
  EXPECT_EQ(t.state.scrollCol, 1);

  Text before({"aaaa bbbb cccc dddd eeee", "next"});
  before.state.cursorCol = 6;  // in the part that stays
  WordWrap(before.core, 1);
  EXPECT_EQ(before.state.cursorLine, 1);
  EXPECT_EQ(before.state.cursorCol, 6);
}

TEST(EditorWrap, AtTheMarginOf250) {
  // Typing into a line of 250 characters whose last word runs past the margin.
  std::string line(244, 'a');
  line += " word.x";  // 251 characters, "word.x" from column 246
  Text t({line, "tail"}, 250);
  WordWrap(t.core, 1);
  EXPECT_EQ(t.Used(), (Shown{std::string(244, 'a'), "word.x tail"}));
}

TEST(EditorWrap, WithEveryLineInUseTheLineStaysLong) {
  Text t({});
  for (int n = 1; n <= 30; ++n) t.lines[n] = " line";
  t.lines[29] = "aaaa bbbb cccc dddd eeee";
  t.state.lastLine = 30;
  WordWrap(t.core, 29);
  EXPECT_EQ(t.lines[29], "aaaa bbbb cccc dddd eeee");
  EXPECT_EQ(t.lines[30], " line");
  EXPECT_EQ(t.state.lowMemory, 2);

  Text last({});
  last.lines[30] = "aaaa bbbb cccc dddd eeee";
  last.state.lastLine = 30;
  WordWrap(last.core, 30);
  EXPECT_EQ(last.lines[30], "aaaa bbbb cccc dddd eeee");
  EXPECT_EQ(last.state.lowMemory, 2);
}

TEST(EditorReflow, PullsUpWordsAsTheRulesAllow) {
  struct Case {
    const char* what;
    std::initializer_list<std::string> before;
    Shown after;
  };
  const Case cases[] = {
      {"single words are joined one after the other",
       {"aaaa bbbb", "cc", "dd.", "eeee ffff gggg"},
       {"aaaa bbbb cc dd.", "eeee ffff gggg"}},
      {"more than one word would fit: nothing moves", {"aaaa", "bb cc"}, {"aaaa", "bb cc"}},
      {"an indented next line is never joined", {"aaaa", " bb"}, {"aaaa", " bb"}},
      {"an empty next line is never joined", {"aaaa", "", "bb"}, {"aaaa", "", "bb"}},
      {"the first word moves up, the rest of the paragraph is refilled",
       {"aaaa bbbb cccc", "dd eeeeeeeeee ff", "gg hh", "", "ii"},
       {"aaaa bbbb cccc dd", "eeeeeeeeee ff gg hh", "", "ii"}},
      {"a whole next line as long as the room ends one past the margin",
       {"aaaaaaaaaaaaaaaa", "bbbb"},
       {"aaaaaaaaaaaaaaaa bbbb"}},
      {"a paragraph mark in the next line is removed",
       {"aaaa", "\x14" "bb cc"},
       {"aaaa", "bb cc"}},
  };
  for (const auto& c : cases) {
    Text t(c.before);
    Reflow(t.core, 1);
    EXPECT_EQ(t.Used(), c.after) << c.what;
  }
}

TEST(EditorReformat, RefillsEveryParagraphFromTheLine) {
  Text t({"aaaa bbbb cccc dddd eeee ffff gggg hhhh", "iiii", "", "  jj kk ll mm nn oo pp qq rr"});
  Reformat(t.core, 1);
  EXPECT_EQ(t.Used(), (Shown{"aaaa bbbb cccc dddd", "eeee ffff gggg hhhh", "iiii", "",
                             "  jj kk ll mm nn oo", "pp qq rr"}));
}

TEST(EditorWrap, AMarginOfZeroTurnsEverythingOff) {
  Text t({"aaaa bbbb cccc dddd eeee ffff", "gg"}, 0);
  EXPECT_EQ(WordWrap(t.core, 1), 2);
  Reflow(t.core, 1);
  Reformat(t.core, 1);
  EXPECT_EQ(t.Used(), (Shown{"aaaa bbbb cccc dddd eeee ffff", "gg"}));
  EXPECT_FALSE(t.core.fullRedraw);
}

}  // namespace
}  // namespace tal::editor
