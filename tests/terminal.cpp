// The renderer's output, byte for byte where it matters: what a change
// costs, the pending wrap of the last column, the cursor, and which
// terminals are driven at all.
#include "console/terminal.h"

#include <gtest/gtest.h>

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
