// The renderer's output, byte for byte where it matters: what a change
// costs, the pending wrap of the last column, the cursor, and which
// terminals are driven at all.
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/colour.h"
#include "console/cp437.h"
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

// A model of the terminal for the renderer's output: the subset it sends
// (cursor position, SGR, erase, margins, line feed, reverse index, UTF-8
// glyphs, and the cursor modes, which it ignores), with a pending wrap in
// the last column and erased cells in the current colours. A cell is its
// glyph and the SGR parameters it was written with ("" for the terminal's
// own colours).
class TerminalModel {
 public:
  TerminalModel(int rows, int cols)
      : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols), {"?", "?"}) {}

  void Feed(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == 'M') {
        if (row_ == top_) {
          Scroll(-1);
        } else if (row_ > 1) {
          --row_;
        }
        wrap_ = false;
        i += 2;
      } else if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
        ASSERT_LT(end, bytes.size()) << "unfinished sequence";
        Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (b == '\n') {
        if (row_ == bottom_) {
          Scroll(1);
        } else if (row_ < rows_) {
          ++row_;
        }
        wrap_ = false;
        ++i;
      } else {
        ASSERT_GE(b, 0x20) << "control byte " << int{b};
        std::size_t len = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        ASSERT_FALSE(wrap_) << "a glyph written past the last column";
        ASSERT_GE(row_, 1) << "a glyph written before the cursor was placed";
        At(row_, col_) = {bytes.substr(i, len), sgr_};
        if (col_ == cols_) {
          wrap_ = true;
        } else {
          ++col_;
        }
        i += len;
      }
    }
  }

  // The cells that differ from frame, as "(row,col)" for the first few.
  std::string Differences(const tal::Frame& frame, tal::ColourDepth depth) const {
    std::string report;
    int count = 0;
    for (int r = 1; r <= rows_; ++r) {
      for (int c = 1; c <= cols_; ++c) {
        const tal::Cell cell = frame.cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)];
        std::string glyph;
        tal::AppendUtf8(glyph, tal::Cp437ToUnicode(tal::CellChar(cell)));
        const Shown expected = {glyph, tal::AttrToSgr(tal::CellAttr(cell), depth)};
        if (cells_[static_cast<std::size_t>((r - 1) * cols_ + c - 1)] != expected &&
            ++count <= 5) {
          report += "(" + std::to_string(r) + "," + std::to_string(c) + ")";
        }
      }
    }
    return report;
  }
  int row() const { return row_; }
  int col() const { return col_; }

 private:
  using Shown = std::pair<std::string, std::string>;

  Shown& At(int r, int c) { return cells_[static_cast<std::size_t>((r - 1) * cols_ + c - 1)]; }

  void Csi(const std::string& params, char final) {
    if (!params.empty() && (params[0] == '?' || params.back() == ' ')) return;  // cursor modes
    std::vector<int> n;
    for (std::size_t p = 0; p <= params.size();) {
      const std::size_t semi = std::min(params.find(';', p), params.size());
      n.push_back(semi > p ? std::atoi(params.substr(p, semi - p).c_str()) : 0);
      p = semi + 1;
    }
    switch (final) {
      case 'H':
        row_ = std::max(n[0], 1);
        col_ = n.size() > 1 ? std::max(n[1], 1) : 1;
        wrap_ = false;
        break;
      case 'm':
        sgr_ = params == "0" ? "" : params;
        break;
      case 'J':
        ASSERT_EQ(params, "2");
        for (Shown& cell : cells_) cell = {" ", sgr_};
        break;
      case 'r':
        top_ = params.empty() ? 1 : n[0];
        bottom_ = params.empty() ? rows_ : n[1];
        ASSERT_LT(top_, bottom_);
        ASSERT_LE(bottom_, rows_);
        row_ = col_ = 1;
        wrap_ = false;
        break;
      default:
        ADD_FAILURE() << "unexpected sequence CSI " << params << final;
    }
  }

  // Moves the margins' rows up (by > 0) or down one line, the uncovered row
  // erased in the current colours.
  void Scroll(int by) {
    const int from = by > 0 ? top_ : bottom_, to = by > 0 ? bottom_ : top_;
    for (int r = from; r != to; r += by) {
      for (int c = 1; c <= cols_; ++c) At(r, c) = At(r + by, c);
    }
    for (int c = 1; c <= cols_; ++c) At(to, c) = {" ", sgr_};
  }

  int rows_, cols_;
  std::vector<Shown> cells_;
  int row_ = -1, col_ = -1;
  bool wrap_ = false;
  int top_ = 1, bottom_ = rows_;
  std::string sgr_ = "?";
};

// Any sequence of frames leaves the terminal showing exactly the last one:
// bands of any height scrolled by any distance, with and without other
// changes, colours changed, uncovered rows blank or not, the page sent
// again after Invalidate; in a full-size terminal and a smaller one.
TEST(Renderer, ScrollsKeepTheTerminalExact) {
  struct Size {
    int rows, cols;
  };
  for (const Size size : {Size{25, 80}, Size{20, 60}}) {
    Renderer r(tal::ColourDepth::kSixteen);
    r.SetTerminalSize(size.rows, size.cols);
    TerminalModel terminal(size.rows, size.cols);
    std::mt19937 random(size.rows);
    const auto pick = [&](int lo, int hi) {
      return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    const auto textRow = [&](Frame& f, int row) {
      std::string text = scrollframes::TextLine(pick(0, 999));
      text.resize(80, pick(0, 3) == 0 ? ' ' : '.');
      scrollframes::Print(f, row, 1, text, pick(0, 3) == 0 ? 0x07 : pick(0, 0x7f));
    };
    Frame f;
    for (int row = 1; row <= 25; ++row) textRow(f, row);
    int scrolls = 0;
    for (int step = 0; step < 400; ++step) {
      const int kind = pick(0, 9);
      if (kind <= 5) {  // a band moves; the rows it uncovers get new text
        const int top = pick(1, 24), bottom = pick(top + 1, 25);
        const int k = pick(1, std::min(bottom - top, 4 + (kind == 5 ? 20 : 0)));
        const auto row = [&](int n) { return f.cells.begin() + (n - 1) * 80; };
        if (kind % 2 == 0) {
          std::copy(row(top + k), row(bottom + 1), row(top));
          for (int n = bottom - k + 1; n <= bottom; ++n) textRow(f, n);
        } else {
          std::copy_backward(row(top), row(bottom - k + 1), row(bottom + 1));
          for (int n = top; n < top + k; ++n) textRow(f, n);
        }
        // A column that stays: the frame's track.
        for (int n = top; n <= bottom; ++n) Put(f, n, pick(1, 80), 0xB0, 0x1B);
      }
      for (int n = pick(0, 2) * pick(0, 30); n > 0; --n) {
        Put(f, pick(1, 25), pick(1, 80), pick(0, 255), pick(0, 255));
      }
      if (kind == 6) textRow(f, pick(1, 25));
      f.cursorRow = pick(1, size.rows);
      f.cursorCol = pick(1, size.cols);
      f.cursorVisible = pick(0, 4) != 0;
      if (kind == 7 && pick(0, 4) == 0) r.Invalidate();
      std::string out;
      r.Render(f, out);
      scrolls += Scrolled(out) ? 1 : 0;
      terminal.Feed(out);
      ASSERT_EQ(terminal.Differences(f, tal::ColourDepth::kSixteen), "")
          << size.rows << "x" << size.cols << " step " << step;
      if (f.cursorVisible) {
        ASSERT_EQ(terminal.row(), f.cursorRow) << "step " << step;
        ASSERT_EQ(terminal.col(), f.cursorCol) << "step " << step;
      }
    }
    EXPECT_GT(scrolls, 100) << size.rows << "x" << size.cols;
  }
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
