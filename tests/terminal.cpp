// The renderer's output, byte for byte where it matters: what a change
// costs, the pending wrap of the last column, the cursor, and which
// terminals are driven at all.
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/scroll_frames.h"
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

using scrollframes::Put;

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

// The margins reset that ends every band scroll, and nothing else the
// renderer sends.
bool Scrolled(const std::string& out) { return out.find("\x1b[r") != std::string::npos; }

// A window scrolled by a few lines goes out as a terminal scroll of its rows
// between margins, then the rows it uncovered, the track marker and the
// status line; far less than the window's cells.
TEST(Renderer, AScrolledBandIsSentAsAScroll) {
  struct Case {
    int from, to;
    const char* scroll;  // margins and scroll as sent
  };
  // Up: line feeds on the bottom margin; down: reverse index on the top one.
  const Case cases[] = {{0, 1, "\x1b[6;23r\x1b[23H\n\x1b[r"},
                        {4, 1, "\x1b[6;23r\x1b[6H\x1bM\x1bM\x1bM\x1b[r"},
                        {1, 0, "\x1b[6;23r\x1b[6H\x1bM\x1b[r"},
                        {1, 4, "\x1b[6;23r\x1b[23H\n\n\n\x1b[r"}};
  for (const Case& c : cases) {
    Renderer r(tal::ColourDepth::kSixteen);
    std::string out;
    r.Render(scrollframes::Window(c.from), out);
    out.clear();
    r.Render(scrollframes::Window(c.to), out);
    // The cursor is hidden and the colours reset before the scroll, so the
    // uncovered rows are blank in the terminal's own colours.
    EXPECT_TRUE(out.starts_with(std::string("\x1b[?25l\x1b[0m") + c.scroll))
        << c.from << "->" << c.to << ": " << out;
    const std::size_t lines = static_cast<std::size_t>(std::abs(c.to - c.from));
    EXPECT_LT(out.size(), 120 + lines * 110) << c.from << "->" << c.to;
    // The margins reset homed the cursor: it is placed again at the end.
    EXPECT_TRUE(out.ends_with("\x1b[6;2H\x1b[?25h")) << c.from << "->" << c.to;
  }
}

// Every cell of a row the scroll uncovered is sent, blanks and the frame
// included: the terminal shows it blank in its own colours, which no cell
// attribute stands for.
TEST(Renderer, TheUncoveredRowIsSentWhole) {
  Renderer r(tal::ColourDepth::kSixteen);
  Frame f = scrollframes::Window(0);
  std::string out;
  r.Render(f, out);
  f = scrollframes::Window(1);
  out.clear();
  r.Render(f, out);
  // The frame's colour is still set from the track marker sent before it.
  const std::string line = scrollframes::TextLine(18);
  const std::size_t number = line.find(' ');
  std::string row23 = "\x1b[23H\xe2\x94\x82\x1b[0;93;44m" + line.substr(0, number) +
                      "\x1b[0;97;44m" + line.substr(number);
  row23 += std::string(78 - line.size(), ' ') + "\x1b[0;96;44m\xe2\x96\x91";
  EXPECT_NE(out.find(row23), std::string::npos) << out;
}

// Changes that are not a shift are sent cell by cell as before: text
// replaced, a window cleared, identical rows in a new colour, a message
// window over the page.
TEST(Renderer, NoScrollForChangesThatAreNotAShift) {
  const auto recolour = [](Frame f) {
    for (int r = scrollframes::kTop; r <= scrollframes::kBottom; ++r) {
      for (int c = 2; c <= 79; ++c) Put(f, r, c, '=', 0x2A);
    }
    return f;
  };
  const auto cleared = [](Frame f) {
    for (int r = scrollframes::kTop; r <= scrollframes::kBottom; ++r) {
      for (int c = 2; c <= 79; ++c) Put(f, r, c, ' ', 0x1F);
    }
    return f;
  };
  const auto boxed = [](Frame f) {
    for (int r = 10; r <= 13; ++r) {
      for (int c = 15; c <= 66; ++c) Put(f, r, c, r == 10 || r == 13 ? 0xCD : ' ', 0x4F);
    }
    return f;
  };
  struct Case {
    const char* what;
    Frame before, after;
  };
  const Frame page = scrollframes::Window(0);
  const Case cases[] = {
      {"a page further on", page, scrollframes::Window(18)},
      {"the window cleared", page, cleared(page)},
      {"identical rows in a new colour", recolour(page), [&] {
         Frame f = recolour(page);
         for (int r = scrollframes::kTop; r <= scrollframes::kBottom; ++r) {
           for (int c = 2; c <= 79; ++c) Put(f, r, c, '=', 0x3B);
         }
         return f;
       }()},
      {"a message window", page, boxed(page)},
  };
  for (const Case& c : cases) {
    Renderer r(tal::ColourDepth::kSixteen);
    std::string out;
    r.Render(c.before, out);
    out.clear();
    r.Render(c.after, out);
    EXPECT_FALSE(Scrolled(out)) << c.what;
  }
}

// After Invalidate the page is cleared and sent whole, a shift or not.
TEST(Renderer, InvalidateSendsEverythingEvenForAShift) {
  Renderer r(tal::ColourDepth::kSixteen);
  std::string out;
  r.Render(scrollframes::Window(0), out);
  r.Invalidate();
  out.clear();
  r.Render(scrollframes::Window(1), out);
  EXPECT_TRUE(out.starts_with("\x1b[0m\x1b[2J"));
  EXPECT_FALSE(Scrolled(out));
  EXPECT_GT(out.size(), 2000u);
}

// A terminal of fewer rows than the page: the band is scrolled only within
// the rows it shows.
TEST(Renderer, ScrollStaysWithinTheTerminalsRows) {
  Renderer r(tal::ColourDepth::kSixteen);
  r.SetTerminalSize(15, 80);
  std::string out;
  r.Render(scrollframes::Window(0), out);
  out.clear();
  r.Render(scrollframes::Window(1), out);
  EXPECT_NE(out.find("\x1b[6;15r\x1b[15H\n\x1b[r"), std::string::npos) << out;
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
