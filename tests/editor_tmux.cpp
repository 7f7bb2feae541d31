// The text editor in a real terminal (tmux): the frame, the ruler, the
// indicators and the status line as the terminal shows them, typing with a
// control code shown as its glyph, the help window over the running clock,
// block marking with its highlight, the block keys and both paste keys, word
// wrap, a bracketed paste, the saved file's bytes, and the window's rows
// after arrow keys scrolled it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"

namespace tal {
namespace {

using tmuxkit::Terminal;

class EditorInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  std::vector<std::string> Probe(const std::string& file) {
    return {testkit::BuiltProgram("editor_probe"), file};
  }

  testkit::TempDir dir_;
};

TEST_F(EditorInTmux, FrameTypingHelpAndSave) {
  const std::string file = dir_ / "NOTICE.HDR";
  ASSERT_TRUE(testkit::WriteFile(file, "first line\r\nsecond\r\n"));
  Terminal t(Probe(file));
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("<< NOTICE.HDR >>"));
  ASSERT_TRUE(t.WaitForStable());
  tmuxkit::Grab g = t.Capture();
  // Status line, frame, ruler, numbers, tracks.
  EXPECT_EQ(g.Text(25, 1, 24), " F1 - Help    ESC - Exit");
  EXPECT_EQ(g.Attr(25, 1), 0x4E);
  EXPECT_EQ(g.Char(5, 1), 4);
  EXPECT_EQ(g.Attr(5, 1), 0x1F);
  EXPECT_EQ(g.Char(5, 2), 16);
  EXPECT_EQ(g.Char(5, 6), 197);
  EXPECT_EQ(g.Char(5, 11), '1');
  EXPECT_EQ(g.Attr(5, 11), 0x70);
  EXPECT_EQ(g.Char(5, 80), 18);
  EXPECT_EQ(g.Char(6, 1), 179);
  EXPECT_EQ(g.Char(6, 80), 30);
  EXPECT_EQ(g.Char(7, 80), 8);
  EXPECT_EQ(g.Char(23, 80), 31);
  EXPECT_EQ(g.Text(24, 1, 10), std::string("\xc0   1:  1\x11"));
  EXPECT_EQ(g.Attr(24, 2), 0x3F);
  EXPECT_EQ(g.Attr(24, 6), 0x30);
  EXPECT_EQ(g.Char(24, 11), 8);
  EXPECT_EQ(g.Text(6, 2, 12), "first line  ");
  EXPECT_EQ(g.Attr(6, 2), 0x17);
  EXPECT_EQ(g.Text(7, 2, 7), "second ");
  EXPECT_EQ(t.CursorRow(), 6);
  EXPECT_EQ(t.CursorCol(), 2);

  // Typing: insert mode, a control code typed with Ctrl-P shown as its glyph.
  t.SendText("Hi");
  t.SendKeys({"C-p", "C-a", "Space"});
  ASSERT_TRUE(t.WaitForText("   1:  5"));
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ(g.Text(6, 2, 15), std::string("Hi\x01 first line "));
  EXPECT_EQ(t.CursorCol(), 6);

  // The help window over the clock; Down shows the block page; Escape
  // closes it and the clock runs on.
  t.SendKeys({"F1"});
  ASSERT_TRUE(t.WaitForText("Press Escape to exit help"));
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ(g.Text(3, 22, 20), std::string("\xba Home/End        - "));
  EXPECT_EQ(g.Attr(3, 22), 0x70);
  EXPECT_EQ(g.Attr(12, 40), 0x08);
  EXPECT_FALSE(t.WaitForChange(2, 68, 11, 1500));  // the clock is stopped
  t.SendKeys({"Down"});
  ASSERT_TRUE(t.WaitForText("Use the Shift-Cursor keys"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("   1:  5"));
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ(g.Text(6, 2, 15), std::string("Hi\x01 first line "));
  EXPECT_TRUE(t.WaitForChange(2, 68, 11, 3000));  // running again

  // Down twice and End: the indicators follow.
  t.SendKeys({"Down", "End"});
  ASSERT_TRUE(t.WaitForText("   2:  7"));
  t.SendText("!");
  ASSERT_TRUE(t.WaitForText("   2:  8"));

  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("Save ? (Y)es (N)o"));
  t.SendText("y");
  ASSERT_TRUE(t.WaitForText("EDITED"));
  EXPECT_EQ(testkit::ReadFile(file), std::string("Hi\x01 first line\r\nsecond!\r\n"));
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ(g.Char(25, 1), 176);
  EXPECT_EQ(g.Attr(25, 1), 0x13);
  t.SendKeys({"Enter"});
  EXPECT_TRUE(t.WaitForExit());
}

// Each step waits for the line and column numbers its last key leads to:
// the keys are acted on in order, so the ones before it are done too.
TEST_F(EditorInTmux, BlocksPastesWrapAndTheSavedBytes) {
  const std::string file = dir_ / "NOTICE.IMP";
  std::string words;
  while (words.size() < 240) words += "abcd ";
  words += "wxyz";  // 244 characters
  ASSERT_TRUE(testkit::WriteFile(
      file, "alpha beta gamma\r\nsecond line\r\n" + words + " long\r\nnext line\r\n"));
  Terminal t(Probe(file));
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("<< NOTICE.IMP >>"));
  ASSERT_TRUE(t.WaitForStable());
  auto step = [&t](const std::vector<std::string>& keys, const std::string& numbers) {
    t.SendKeys(keys);
    return t.WaitForText(numbers) && t.WaitForStable();
  };
  const auto highlighted = [](const tmuxkit::Grab& g, int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) {
      const int attr = g.Attr(row, c);
      s += attr == 0x70 ? 'H' : attr == 0x17 ? '.' : '?';
    }
    return s;
  };

  // Both paste keys before any block command do nothing; Shift-Right then
  // marks a column block, Shift-Down widens it to the next line.
  t.SendKeys({"M-p"});
  t.SendKeys({"S-IC"});
  ASSERT_TRUE(step({"S-Right"}, "   1:  2"));
  for (const char* numbers : {"   1:  3", "   1:  4", "   1:  5", "   1:  6"}) {
    ASSERT_TRUE(step({"S-Right"}, numbers));
  }
  tmuxkit::Grab g = t.Capture();
  EXPECT_EQ(g.Text(6, 2, 17), "alpha beta gamma ");
  EXPECT_EQ(highlighted(g, 6, 1, 8), "?HHHHH..");
  ASSERT_TRUE(step({"S-Down"}, "   2:  6"));
  g = t.Capture();
  EXPECT_EQ(highlighted(g, 6, 2, 7), "HHHHH.");
  EXPECT_EQ(highlighted(g, 7, 2, 7), "HHHHH.");
  EXPECT_EQ(highlighted(g, 8, 2, 7), "......");

  // Ctrl-Ins copies and takes the highlight away; Shift-Down from (1, 6)
  // marks a stream block to the window's right edge and from its left edge.
  ASSERT_TRUE(step({"C-IC"}, "   2:  6"));
  ASSERT_TRUE(step({"Up"}, "   1:  6"));
  g = t.Capture();
  EXPECT_EQ(highlighted(g, 6, 2, 7), "......");
  EXPECT_EQ(highlighted(g, 7, 2, 7), "......");
  ASSERT_TRUE(step({"S-Down"}, "   2:  6"));
  g = t.Capture();
  EXPECT_EQ(highlighted(g, 6, 5, 8), "..HH");
  EXPECT_EQ(highlighted(g, 6, 78, 79), "HH");
  EXPECT_EQ(highlighted(g, 7, 2, 7), "HHHHH.");

  // Escape only ends the marking.
  t.SendKeys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(step({"Home"}, "   2:  1"));
  g = t.Capture();
  EXPECT_EQ(highlighted(g, 6, 7, 8), "..");
  EXPECT_EQ(highlighted(g, 7, 2, 3), "..");
  EXPECT_EQ(g.Text(25, 1, 24), " F1 - Help    ESC - Exit");

  // Del deletes a marked block and keeps the buffer; Shift-Ins pastes the
  // two-line column block, each record on a line of its own.
  ASSERT_TRUE(step({"S-Right"}, "   2:  2"));
  ASSERT_TRUE(step({"DC"}, "   2:  1"));
  t.SendKeys({"S-IC"});
  ASSERT_TRUE(t.WaitForText("secon"));
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ(g.Text(7, 2, 11), "alpha      ");
  EXPECT_EQ(g.Text(8, 2, 11), "secon      ");
  EXPECT_EQ(g.Text(9, 2, 11), "econd line ");

  // Ctrl-Y copies its line and deletes it; Shift-Ins then puts it into a
  // line at the cursor, and Alt-P does it again.
  t.SendKeys({"C-y"});
  ASSERT_TRUE(step({"End"}, "   2:  6"));
  t.SendKeys({"S-IC"});
  ASSERT_TRUE(t.WaitForText("seconalpha "));
  t.SendKeys({"M-p"});
  ASSERT_TRUE(t.WaitForText("seconalphaalpha"));
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ(g.Text(7, 2, 16), "seconalphaalpha ");
  EXPECT_EQ(g.Text(8, 2, 11), "econd line ");

  // Typing past the margin of 250 carries the word on; the cursor follows.
  ASSERT_TRUE(step({"Down"}, "   3:  6"));
  ASSERT_TRUE(step({"Down"}, "   4:  6"));
  ASSERT_TRUE(step({"End"}, "   4:250"));
  t.SendText("ers");
  ASSERT_TRUE(t.WaitForText("   5:  8"));
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ(g.Text(9, 2, 10), "abcd abcd ");
  EXPECT_EQ(g.Text(10, 2, 18), "longers next line ");
  EXPECT_EQ(t.CursorRow(), 10);
  EXPECT_EQ(t.CursorCol(), 9);

  // A bracketed paste of two lines is typed at the cursor.
  t.SendBytes("\x1b[200~one\r\ntwo\x1b[201~");
  ASSERT_TRUE(t.WaitForText("   6:  4"));
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ(g.Text(10, 2, 11), "longersone ");
  EXPECT_EQ(g.Text(11, 2, 14), "two next line ");

  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("Save ? (Y)es (N)o"));
  t.SendText("y");
  ASSERT_TRUE(t.WaitForText("EDITED"));
  EXPECT_EQ(testkit::ReadFile(file),
            "alpha beta gamma\r\nseconalphaalpha\r\necond line\r\n" + words +
                "\r\nlongersone\r\ntwo next line\r\n");
  t.SendKeys({"Enter"});
  EXPECT_TRUE(t.WaitForExit());
}

// The window scrolled by the arrow keys at its edges: the terminal receives
// a scroll of the window's rows, and after each one the window shows the
// text lines it should, cell for cell in the text columns, with the frame
// beside them.
TEST_F(EditorInTmux, ArrowScrollsShowTheRightLines) {
  const auto line = [](int n) {
    static const char* const kWords[] = {"alpha", "bravo", "carrier", "delta", "echo", "modem"};
    std::string text = "Line " + std::to_string(n) + ":";
    for (int w = 0; w < 6; ++w) text += std::string(" ") + kWords[(n * (w + 2) + w) % 6];
    return text;
  };
  std::string body;
  // Fewer lines than the probe's limit of 30, which a longer file meets
  // with a notice that waits for a key.
  for (int n = 1; n <= 28; ++n) body += line(n) + "\r\n";
  const std::string file = dir_ / "NOTICE.HDR";
  ASSERT_TRUE(testkit::WriteFile(file, body));
  Terminal t(Probe(file));
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("<< NOTICE.HDR >>"));
  const auto expectWindow = [&](int first, const std::string& when) {
    ASSERT_TRUE(t.WaitForStable()) << when;
    const tmuxkit::Grab g = t.Capture();
    for (int r = 6; r <= 23; ++r) {
      std::string text = line(first + r - 6);
      text.resize(60, ' ');
      EXPECT_EQ(g.Text(r, 2, 60), text) << when << ", row " << r;
      EXPECT_EQ(g.Char(r, 1), 179) << when << ", row " << r;
    }
  };
  const auto indicator = [](int n) {
    std::string number = std::to_string(n);
    return std::string(4 - number.size(), ' ') + number + ":  1";
  };
  // One arrow at a time, each waited for, so that every move reaches the
  // terminal as its own update.
  const auto arrows = [&](const std::string& key, int from, int to) {
    for (int n = from; n != to;) {
      n += key == "Down" ? 1 : -1;
      t.SendKeys({key});
      ASSERT_TRUE(t.WaitForText(indicator(n))) << key << " to line " << n;
    }
  };
  ASSERT_TRUE(t.WaitForStable());
  arrows("Down", 1, 18);
  expectWindow(1, "line 18 on the last row");
  for (int n = 19; n <= 21; ++n) {
    t.SendKeys({"Down"});
    ASSERT_TRUE(t.WaitForText(indicator(n)));
    expectWindow(n - 17, "down to line " + std::to_string(n));
    EXPECT_EQ(t.CursorRow(), 23);
  }
  arrows("Up", 21, 4);
  expectWindow(4, "back to the first row");
  for (int n = 3; n >= 1; --n) {
    t.SendKeys({"Up"});
    ASSERT_TRUE(t.WaitForText(indicator(n)));
    expectWindow(n, "up to line " + std::to_string(n));
    EXPECT_EQ(t.CursorRow(), 6);
  }
}

}  // namespace
}  // namespace tal
