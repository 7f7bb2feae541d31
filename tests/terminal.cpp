// The renderer's output, byte for byte where it matters: what a change
// costs, the pending wrap of the last column, the cursor, and which
// terminals are driven at all.
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tmuxkit/tmux.h"

namespace {

using tal::Frame;
using tal::MakeCell;
using tal::Renderer;

Frame Blank() {
  Frame f;
  f.cells.fill(MakeCell(' ', 0x07));
  return f;
}

void Put(Frame& f, int row, int col, int ch, int attr) {
  f.cells[static_cast<std::size_t>((row - 1) * 80 + col - 1)] = MakeCell(ch, attr);
}

TEST(Renderer, FirstFrameSendsEverythingThenOnlyChanges) {
  Renderer r(tal::ColourDepth::kSixteen);
  Frame f = Blank();
  f.cursorRow = 5, f.cursorCol = 9;
  std::string out;
  r.Render(f, out);
  EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[2J"));
  EXPECT_GT(out.size(), 2000u);
  EXPECT_TRUE(out.ends_with("\x1b[5;9H\x1b[?25h"));

  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "") << "nothing changed, nothing sent";

  // One cell: hide the cursor, position, colour, the glyph, cursor back.
  Put(f, 10, 20, 0xDB, 0x1E);
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b[?25l\x1b[10;20H\x1b[0;93;44m\xe2\x96\x88\x1b[5;9H\x1b[?25h");

  // Neighbouring cells in one attribute: one position, one colour.
  Put(f, 3, 1, 'a', 0x07);
  Put(f, 3, 2, 'b', 0x07);
  Put(f, 3, 3, 'c', 0x07);
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b[?25l\x1b[3H\x1b[0;37;40mabc\x1b[5;9H\x1b[?25h");
}

TEST(Renderer, LastColumnAndBottomRightCell) {
  Renderer r(tal::ColourDepth::kSixteen);
  Frame f = Blank();
  f.cursorVisible = false;
  std::string out;
  r.Render(f, out);
  // The last column leaves a pending wrap: the next cell is positioned
  // explicitly, never reached by writing on.
  Put(f, 1, 80, 'x', 7);
  Put(f, 2, 1, 'y', 7);
  Put(f, 25, 80, 'z', 7);
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b[1;80Hx\x1b[2Hy\x1b[25;80Hz");
  EXPECT_EQ(out.find('\n'), std::string::npos);
}

TEST(Renderer, CursorShapeAndVisibility) {
  Renderer r(tal::ColourDepth::kEight);
  Frame f = Blank();
  std::string out;
  r.Render(f, out);
  EXPECT_NE(out.find("\x1b[4 q"), std::string::npos) << "low shape: underline";
  f.cursorTall = true;
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b[2 q");
  f.cursorVisible = false;
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b[?25l");
  // A cell in an 8-colour terminal: bright foreground as bold.
  Put(f, 1, 1, 'A', 0x1F);
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b[0;1;37;44mA") << "the cursor stood there already";
}

TEST(Renderer, SmallerTerminalShowsTheTopLeftPart) {
  Renderer r(tal::ColourDepth::kSixteen);
  r.SetTerminalSize(10, 40);
  Frame f = Blank();
  f.cursorVisible = false;
  Put(f, 1, 40, 'e', 7);
  Put(f, 1, 41, 'X', 7);
  Put(f, 11, 1, 'Y', 7);
  std::string out;
  r.Render(f, out);
  EXPECT_EQ(out.find('X'), std::string::npos);
  EXPECT_EQ(out.find('Y'), std::string::npos);
  EXPECT_NE(out.find('e'), std::string::npos);
  // A resize repaints everything.
  r.SetTerminalSize(25, 80);
  out.clear();
  r.Render(f, out);
  EXPECT_NE(out.find('X'), std::string::npos);
  EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[2J"));
}

TEST(Terminal, WhichTerminalsArePositioned) {
  struct Case {
    const char* term;
    bool ok;
  };
  const Case cases[] = {{"xterm-256color", true}, {"tmux-256color", true}, {"linux", true},
                        {"screen", true},         {"vt100", true},         {"", false},
                        {"dumb", false},          {"unknown", false},      {"emacs", false}};
  for (const Case& c : cases) EXPECT_EQ(tal::TermCanPosition(c.term), c.ok) << c.term;
}

TEST(Terminal, WhichTerminalsReportTheMouse) {
  struct Case {
    const char* term;
    bool mouse;
  };
  const Case cases[] = {{"xterm-256color", true}, {"tmux-256color", true}, {"screen", true},
                        {"rxvt-unicode", true},   {"linux", false},        {"linux-16color", false},
                        {"vt100", false},         {"vt220", false},        {"dumb", false},
                        {"", false}};
  for (const Case& c : cases) EXPECT_EQ(tal::TermReportsMouse(c.term), c.mouse) << c.term;
}

// The size notice fits the terminal it is shown on: no line wider than it,
// broken at blanks, nothing of the text lost.
TEST(Terminal, SizeNoticeFitsTheTerminal) {
  const auto full = [](int rows, int cols) {
    return "Tallivos needs a terminal of at least 80 x 25 characters (this one is " +
           std::to_string(cols) + " x " + std::to_string(rows) + ")";
  };
  EXPECT_EQ(tal::SizeNoticeLines(20, 79), std::vector<std::string>{full(20, 79)});
  const std::vector<std::string> two = tal::SizeNoticeLines(20, 70);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0] + " " + two[1], full(20, 70));
  EXPECT_EQ(two[1], "70 x 20)");
  for (const int cols : {40, 12, 7, 3}) {
    std::string joined;
    for (const std::string& line : tal::SizeNoticeLines(5, cols)) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(cols)) << cols;
      EXPECT_FALSE(line.empty()) << cols;
      joined += line;
    }
    std::string compact = full(5, cols);  // the blanks where lines break are dropped
    std::erase(compact, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, compact) << cols;
  }
  // Centred both ways; the cursor is hidden.
  const std::string bytes = tal::SizeNotice(20, 79);
  EXPECT_TRUE(bytes.starts_with("\x1b[0m\x1b[?25l\x1b[2J")) << bytes;
  EXPECT_NE(bytes.find("\x1b[10;1H" + full(20, 79)), std::string::npos) << bytes;
  EXPECT_NE(tal::SizeNotice(24, 100).find("\x1b[12;11H"), std::string::npos);
}

// A menu bar moving down one item: the two bars' cells go out, in two runs,
// and nothing else (the characters did not change, only their colours).
TEST(Renderer, ABarMoveSendsOnlyTheTwoBars) {
  Renderer r(tal::ColourDepth::kSixteen);
  Frame f = Blank();
  f.cursorVisible = false;
  const std::string items[] = {" First choice ", " Second one   "};
  const auto paint = [&](int item, int attr) {
    for (int i = 0; i < 14; ++i) {
      Put(f, 7 + item, 29 + i, static_cast<unsigned char>(items[item][i]), attr);
    }
  };
  paint(0, 0x71);
  paint(1, 0x1F);
  std::string out;
  r.Render(f, out);
  paint(0, 0x1F);
  paint(1, 0x71);
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b[7;29H\x1b[0;97;44m First choice \x1b[8;29H\x1b[0;34;47m Second one   ");
}

// After Invalidate (the terminal was given away, or showed something else)
// the cursor's shape and visibility are sent again with the page, as the
// terminal may have lost them.
TEST(Renderer, InvalidateSendsTheCursorAgain) {
  Renderer r(tal::ColourDepth::kSixteen);
  Frame f = Blank();
  f.cursorTall = true;
  std::string out;
  r.Render(f, out);
  r.Invalidate();
  out.clear();
  r.Render(f, out);
  EXPECT_NE(out.find("\x1b[2 q"), std::string::npos);
  EXPECT_TRUE(out.ends_with("\x1b[?25h"));
}

// The kit's capture reader: SGR state carries across lines, starts at the
// default, and maps back to attribute bytes.
TEST(TmuxKit, CaptureToCellsAndAttributes) {
  const std::string capture =
      "\x1b[97m\x1b[44mA\xe2\x98\xba\n"  // bright white on blue, then the smiley
      "B\x1b[0m\x1b[1m\x1b[31mC\x1b[5mD\n"  // carries on; bold red; blinking
      "\x1b[0m\x1b[38;5;9m\x1b[48;5;2mE\x1b[49m\x1b[39mF\xc2\xa0";
  const tmuxkit::Grab g = tmuxkit::ParseCapture(capture, 3, 4);
  EXPECT_EQ(g.Text(1), std::string("A\x01  "));
  EXPECT_EQ(g.Attr(1, 1), 0x1F);
  EXPECT_EQ(g.Attr(1, 2), 0x1F);
  EXPECT_EQ(g.Attr(2, 1), 0x1F);
  EXPECT_EQ(g.Attr(2, 2), 0x0C);
  EXPECT_EQ(g.Attr(2, 3), 0x8C);
  EXPECT_EQ(g.Attr(3, 1), 0x2C);
  EXPECT_EQ(g.Attr(3, 2), 0x07);
  EXPECT_EQ(g.Char(3, 3), 255);
  EXPECT_EQ(g.Attr(1, 4), 0x07) << "padding";
}

}  // namespace
