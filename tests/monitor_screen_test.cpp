// TALLIVOS on a real terminal (tmux): the window, its banner and separator,
// status lines in their rows and attributes, an error line in attribute 28,
// and the terminal as it was once the run has ended.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "monitor/status_window.h"
#include "tests/monitor_fixture.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"

namespace tal {
namespace {

using namespace monitortest;

class MonitorScreenTest : public MonitorFixture {
 protected:
  void SetUp() override {
    if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    MonitorFixture::SetUp();
    // The bulletin generator stand-in holds the run at its last status line
    // until the test lets it go.
    ASSERT_TRUE(testkit::WriteFile(prog() + "TALBOARD",
                                   "#!/bin/sh\n"
                                   "d=$(dirname \"$0\")\n"
                                   "i=0\n"
                                   "while [ ! -e \"$d/GO\" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"));
    chmod((prog() + "TALBOARD").c_str(), 0755);
  }

  // Makes the delete fail, so the run shows an error line and still ends
  // normally.
  void FailDelete() {
    std::filesystem::rename(wc() + "KEMBRIX3.EXE", wc() + "REAL3.EXE");
    ASSERT_TRUE(testkit::WriteFile(wc() + "KEMBRIX3.EXE",
                                   "#!/bin/sh\n[ \"$1\" = \"/D\" ] && exit 9\n"
                                   "exec \"$(dirname \"$0\")/REAL3.EXE\" \"$@\"\n"));
    chmod((wc() + "KEMBRIX3.EXE").c_str(), 0755);
  }
};

TEST_F(MonitorScreenTest, WindowStatusLinesAndRestore) {
  SetProfile("NORMAL", 1, 0, {});
  FailDelete();
  Call(1, "ALICE WONG");

  tmuxkit::StartOptions options;
  options.env["WCNODEID"] = "1";
  // A line on the terminal before the run, and one after it.
  tmuxkit::Terminal t({"/bin/sh", "-c",
                       "echo BEFORE THE RUN; \"$0\"; echo \"AFTER THE RUN status=$?\"; sleep 30",
                       prog() + "TALLIVOS"},
                      options);
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("Updating top 10 user display file"));
  tmuxkit::Grab g = t.Capture();

  // The outermost frame: double lines, attribute 25.
  struct Cell {
    int row, col, ch, attr;
  } cells[] = {{7, 14, 201, 25},  {7, 64, 187, 25},  {20, 14, 200, 25}, {20, 64, 188, 25},
               {7, 40, 205, 25},  {20, 40, 205, 25}, {12, 14, 186, 25}, {12, 64, 186, 25},
               {10, 14, 199, 25}, {10, 40, 196, 25}, {10, 64, 182, 25}, {19, 40, ' ', 25}};
  for (const Cell& c : cells) {
    EXPECT_EQ(g.Char(c.row, c.col), c.ch) << c.row << "," << c.col;
    EXPECT_EQ(g.Attr(c.row, c.col), c.attr) << c.row << "," << c.col;
  }
  EXPECT_EQ(g.Text(8, 16, static_cast<int>(kBannerLine1.size())), kBannerLine1);
  EXPECT_EQ(g.Attr(8, 16), 31);
  EXPECT_EQ(g.Text(9, 16, static_cast<int>(kBannerLine2.size())), kBannerLine2);
  EXPECT_EQ(g.Attr(9, 16), 31);

  struct Line {
    int row;
    std::string text;
    int attr;
  } lines[] = {
      {11, "Tallivos detect user drop carrier", 27},
      {12, "Number of Drop Carrier(s): 01", 27},
      {13, "Date of last drop: " + DateText(), 27},
      {14, "Delete user ............. ERROR", 28},
      {15, "Updating top 10 user display file", 27},
  };
  for (const Line& l : lines) {
    EXPECT_EQ(g.Text(l.row, 16, static_cast<int>(l.text.size())), l.text) << "row " << l.row;
    EXPECT_EQ(g.Attr(l.row, 16), l.attr) << "row " << l.row;
    EXPECT_EQ(g.Attr(l.row, 16 + static_cast<int>(l.text.size()) - 1), l.attr) << "row " << l.row;
  }
  EXPECT_EQ(g.Text(16, 15, 49), std::string(49, ' '));

  // Let the run end: the frames shrink away and the terminal is as it was.
  ASSERT_TRUE(testkit::WriteFile(prog() + "GO", ""));
  ASSERT_TRUE(t.WaitForText("AFTER THE RUN status=0"));
  ASSERT_TRUE(t.WaitForStable());
  EXPECT_FALSE(t.AlternateScreen());
  EXPECT_TRUE(t.CursorShown());
  tmuxkit::Grab after = t.Capture();
  EXPECT_EQ(after.Text(1, 1, 14), "BEFORE THE RUN");
  EXPECT_EQ(after.Text(2, 1, 22), "AFTER THE RUN status=0");
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(after.Text(row), std::string(80, ' ')) << "row " << row;
}

}  // namespace
}  // namespace tal
