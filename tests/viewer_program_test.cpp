// talview as the sysop runs it: installed into a program directory, shown in
// a real 80 x 25 terminal (tmux), and run without a terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"

namespace {

const std::string kGolden = std::string(TAL_SOURCE_DIR) + "/tests/golden/bulletin/";

class ViewerProgram : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testkit::InstallProgramDir(dir.path())); }
  testkit::TempDir dir;
  std::string Viewer() const { return dir / "talview"; }
};

TEST_F(ViewerProgram, ShowsTheBulletinInColourWithItsGlyphs) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  tmuxkit::Terminal t({Viewer(), kGolden + "partial.bbs"});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("Press any key"));
  const tmuxkit::Grab g = t.Capture();

  // Line 1: 4 blanks in yellow on black, then the blue band.
  EXPECT_EQ(0x0E, g.Attr(1, 1));
  EXPECT_EQ(0x1E, g.Attr(1, 5));
  EXPECT_EQ(0x1E, g.Attr(1, 75));
  // Line 2: the frame's corner block and the upper half blocks.
  EXPECT_EQ(219, g.Char(2, 8));
  EXPECT_EQ(0x1E, g.Attr(2, 8));
  EXPECT_EQ(std::string(62, '\xdf'), g.Text(2, 9, 62));
  EXPECT_EQ(219, g.Char(2, 71));
  // Line 3: the title blinks in light red on blue, centred in its field.
  EXPECT_EQ(0x9C, g.Attr(3, 9));
  EXPECT_EQ(0x9C, g.Attr(3, 70));
  EXPECT_EQ("       Sunrise Point BBS TOP 30 USERS WHO DROP CARRIER        ", g.Text(3, 9, 62));
  EXPECT_EQ(0x1E, g.Attr(3, 71));
  // Line 4: the shadow in light shade, black on blue.
  EXPECT_EQ(176, g.Char(4, 72));
  EXPECT_EQ(176, g.Char(4, 73));
  EXPECT_EQ(0x10, g.Attr(4, 72));
  // The heading in white, a row in light cyan.
  EXPECT_EQ(0x1F, g.Attr(5, 9));
  EXPECT_EQ(0x1B, g.Attr(6, 9));
  EXPECT_EQ("01)     12         MARY JONES                   10-25-2026    ", g.Text(6, 9, 62));
  // Line 16: lower half blocks; line 17: the shade under the box.
  EXPECT_EQ(std::string(62, '\xdc'), g.Text(16, 9, 62));
  EXPECT_EQ(std::string(64, '\xb0'), g.Text(17, 10, 64));
  // The key wait of "@PAUSE@" on line 19.
  EXPECT_EQ("Press any key", g.Text(19, 1, 13));

  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitForExit());
  EXPECT_EQ(0, t.ExitStatus());
}

TEST_F(ViewerProgram, EscapeAtAPauseEndsTheViewing) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  tmuxkit::Terminal t({Viewer(), kGolden + "three_pages.bbs"});
  ASSERT_TRUE(t.WaitForText("01)"));
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitForText("11)"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForExit());
  EXPECT_EQ(0, t.ExitStatus());
}

TEST_F(ViewerProgram, WithoutATerminalWritesTheTextWithoutCodes) {
  const testkit::RunResult r = testkit::Run({Viewer(), kGolden + "three_pages.bbs"});
  EXPECT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ(std::string::npos, r.out.find('@'));
  EXPECT_EQ(std::string::npos, r.out.find('\r'));
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(3u * 19u, lines.size());
  EXPECT_EQ("       \u2588       Sunrise Point BBS TOP 30 USERS WHO DROP CARRIER        \u2588    ",
            lines[2]);
  EXPECT_EQ("       \u2588" "11)     37         CALLER 11                    12-12-2026    "
            "\u2588\u2591\u2591  ",
            lines[19 + 5]);
  EXPECT_EQ("", lines[18]);  // where "@PAUSE@" stood
}

// The setup program starts a viewer named PAGEVIEW.EXE with "/F ILE" in
// front of the file; talview takes that form too, and refuses other ones.
TEST_F(ViewerProgram, TakesTheFileAfterTheSetupProgramsOption) {
  const std::string file = kGolden + "three_pages.bbs";
  const testkit::RunResult plain = testkit::Run({Viewer(), file});
  ASSERT_EQ(0, plain.exitCode) << plain.err;
  for (const std::vector<std::string>& option :
       std::vector<std::vector<std::string>>{{"/F", "ILE"}, {"/f", "ile"}}) {
    const testkit::RunResult r = testkit::Run({Viewer(), option[0], option[1], file});
    EXPECT_EQ(0, r.exitCode) << option[0] << " " << r.err;
    EXPECT_EQ(plain.out, r.out) << option[0];
  }
  const std::vector<std::vector<std::string>> refused = {
      {}, {"/F", file}, {"/F", "ILE"}, {"/X", "ILE", file}, {"/F", "ILE", file, file}};
  for (const std::vector<std::string>& args : refused) {
    std::vector<std::string> argv = {Viewer()};
    argv.insert(argv.end(), args.begin(), args.end());
    const testkit::RunResult r = testkit::Run(argv);
    EXPECT_EQ(2, r.exitCode) << args.size();
    EXPECT_NE(std::string::npos, r.err.find("usage")) << args.size();
  }
}

TEST_F(ViewerProgram, AMissingFileIsReported) {
  const testkit::RunResult r = testkit::Run({Viewer(), dir / "NOSUCH.BBS"});
  EXPECT_EQ(1, r.exitCode);
  EXPECT_NE(std::string::npos, r.err.find("File not found")) << r.err;
}

}  // namespace
