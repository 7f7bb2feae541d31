// TALBOARD as the monitor and the sysop start it: the installed program in a
// temporary program directory, against a Wildcat directory beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/config.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "tests/bulletin_fixture.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"

namespace {

using bulletin_fixture::Board;
using bulletin_fixture::Drop;

const std::string kGoldenDir = std::string(TAL_SOURCE_DIR) + "/tests/golden/bulletin/";
constexpr std::string_view kBannerLine = "                       TALLIVOS BULLETIN GENERATOR 1.0";
// 9 + 85 + 85 + 93 + 89 + 11 × 97 + 89 + 85 + 85 + 9 = 1696.
constexpr size_t kPageBytes = 1696;  // "@CLS@@0E@" + 19 lines + their CR LFs

// Sets only the working directory; every other run option keeps its default.
testkit::RunOptions InDir(const std::string& cwd) {
  testkit::RunOptions options;
  options.cwd = cwd;
  return options;
}

// Each test gets an installed program directory and a two-page board. A test that changes board
// must call Rewrite before Talboard, and Bulletin reads whatever path the current board names.
class BulletinProgram : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testkit::InstallProgramDir(program));
    std::filesystem::create_directories(wildcat);
    board.pagesField = "2  ";
    Rewrite();
  }
  void Rewrite() {
    std::string problem;
    ASSERT_TRUE(bulletin_fixture::WriteBoard(program, wildcat, board, problem)) << problem;
  }
  void Add(const std::vector<Drop>& drops) {
    std::string problem;
    ASSERT_TRUE(bulletin_fixture::AddDrops(program, drops, problem)) << problem;
  }
  // Runs the installed program from the temporary root, which is neither the program nor the
  // Wildcat directory. By default it passes the word that hides the banner.
  testkit::RunResult Talboard(const std::vector<std::string>& args = {"MOZIBURN"}) {
    std::vector<std::string> argv{program + "TALBOARD"};
    argv.insert(argv.end(), args.begin(), args.end());
    return testkit::Run(argv, InDir(dir.path()));
  }
  std::string Bulletin() const {
    return testkit::ReadFile(bulletin_fixture::BulletinPath(wildcat, board));
  }
  // The row field (62 characters) of row 1-10 on page 1-n of the bulletin.
  std::string Row(const std::string& bulletin, int page, int row) const {
    // "@CLS@@0E@", then lines 1-5 with their CR LFs, then 97 bytes a row.
    const size_t lineStart = (page - 1) * kPageBytes + 9 + 85 + 85 + 93 + 89 + 97 + (row - 1) * 97;
    return bulletin.substr(lineStart + 16, 62);
  }

  testkit::TempDir dir;
  const std::string program = dir / "prog/";
  const std::string wildcat = dir / "wc/";
  Board board;
  // Taken from the real clock, unlike the golden tests, so the dates expected here are built from
  // today.
  const long today = tal::DateToNum(tal::DateText());
};

TEST_F(BulletinProgram, TheWordDecidesTheBanner) {
  struct Case {
    std::vector<std::string> args;
    bool banner;
  } cases[] = {
      {{"MOZIBURN"}, false},
      {{"moziburn"}, false},
      {{"  MoziBurn  "}, false},
      {{"MOZIBURN", "NOW"}, true},
      {{}, true},
      {{"MOZIBURNX"}, true},
  };
  const std::string expected = testkit::ReadFile(kGoldenDir + "nodrops.bbs");
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += "[" + a + "]";
    // The old bulletin is removed first, so a match below proves this run wrote it.
    std::filesystem::remove(bulletin_fixture::BulletinPath(wildcat, board));
    const testkit::RunResult r = Talboard(c.args);
    EXPECT_EQ(0, r.exitCode) << label;
    if (c.banner) {
      // find returning 0 means the banner line opens the output. The banner and the notice make
      // exactly two lines.
      EXPECT_EQ(0u, r.out.find(kBannerLine)) << label << r.out;
      EXPECT_EQ(2, std::count(r.out.begin(), r.out.end(), '\n')) << label << r.out;
    } else {
      EXPECT_EQ("", r.out) << label;
    }
    EXPECT_EQ("", r.err) << label;
    // Either way the bulletin is written; an empty table gives the no-drops page.
    EXPECT_EQ(expected, Bulletin()) << label;
  }
}

TEST_F(BulletinProgram, ByHandInATerminalTheBannerStandsOnACleanScreen) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  // The shell leaves text on the screen first; the banner must clear it. The
  // shell then reports the exit status and stays, so the screen is read while
  // the pane is alive (a dead pane's last lines are not reliable in tmux).
  tmuxkit::Terminal t({"/bin/sh", "-c", "echo LEFT OVER; \"$0\"; echo \"status=$?\"; sleep 30",
                       program + "TALBOARD"});
  ASSERT_TRUE(t.ok());
  // Waiting for the status line means TALBOARD has already exited before the screen is captured.
  ASSERT_TRUE(t.WaitForText("status=0"));
  const tmuxkit::Grab g = t.Capture();
  EXPECT_EQ(std::string(kBannerLine), g.Text(1, 1, static_cast<int>(kBannerLine.size())));
  EXPECT_NE(std::string(80, ' '), g.Text(2));  // the maker's notice
  // The status line on row 3 shows the banner used rows 1-2 only.
  EXPECT_EQ("status=0", g.Text(3, 1, 8));      // nothing else was printed
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(std::string::npos, g.Text(row).find("LEFT OVER")) << "row " << row;
  }
  EXPECT_EQ(testkit::ReadFile(kGoldenDir + "nodrops.bbs"), Bulletin());
}

// The default window is 90 days. today − 90 is left out because day + 90 equals today, while today
// − 89 is listed. The padded name appears without its leading blanks, and the deleted record is
// skipped. Count 08 ranks above 07.
TEST_F(BulletinProgram, ListsRecentCallersWithTheirDates) {
  Add({{"EXACTLY AT THE EDGE", "09", today - 90},
       {"JUST INSIDE", "08", today - 89},
       {"  PADDED NAME", "07", today},
       {"GONE", "12", today, true}});
  const testkit::RunResult r = Talboard();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ("", r.out);
  const std::string bulletin = Bulletin();
  // Two listed callers fit on one page.
  ASSERT_EQ(kPageBytes, bulletin.size());
  EXPECT_EQ("01)     08         JUST INSIDE                  " + tal::NumToDate(today - 89) +
                "    ",
            Row(bulletin, 1, 1));
  EXPECT_EQ("02)     07         PADDED NAME                  " + tal::NumToDate(today) + "    ",
            Row(bulletin, 1, 2));
  EXPECT_EQ(std::string(62, ' '), Row(bulletin, 1, 3));
}

// A bulletin path without a leading "/" is taken from the program directory,
// not from wherever TALBOARD was started (the monitor starts it in the
// node's work area).
TEST_F(BulletinProgram, ARelativeBulletinPathIsTakenFromTheProgramDirectory) {
  // Only the bulletin path is changed, through the library's own read and write, replacing the
  // path WriteBoard set.
  tal::ConfigRecord config;
  ASSERT_TRUE(tal::ReadConfig(program, config));
  config.bulletinPath = "BULL2.BBS";
  ASSERT_TRUE(tal::WriteConfig(program, config));
  Add({{"SOME CALLER", "03", today}});
  const testkit::RunResult r = Talboard();
  EXPECT_EQ(0, r.exitCode) << r.out;
  EXPECT_GE(testkit::ReadFile(program + "BULL2.BBS").size(), kPageBytes);
  EXPECT_FALSE(testkit::Exists(dir / "BULL2.BBS"));
  // BulletinFile trims blanks and joins a relative path to the program directory. It keeps an
  // absolute path as it is and gives an empty result for a blank path.
  EXPECT_EQ(tal::BulletinFile(" BULLET/B.BBS ", "/p/"), "/p/BULLET/B.BBS");
  EXPECT_EQ(tal::BulletinFile("/w/B.BBS", "/p/"), "/w/B.BBS");
  EXPECT_EQ(tal::BulletinFile("   ", "/p/"), "");
}

// With 0 pages the old content is replaced by an empty file, not kept or deleted.
TEST_F(BulletinProgram, NoPagesLeaveTheBulletinEmpty) {
  board.pagesField = "0  ";
  Rewrite();
  Add({{"SOMEBODY", "03", today}});
  testkit::WriteFile(bulletin_fixture::BulletinPath(wildcat, board), "OLD BULLETIN");
  const testkit::RunResult r = Talboard();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ("", r.out);
  EXPECT_TRUE(testkit::Exists(bulletin_fixture::BulletinPath(wildcat, board)));
  EXPECT_EQ("", Bulletin());
}

// Each case installs a fresh directory, writes an old bulletin and damages one file. It then
// expects exit code 0, exactly one output line, and the old bulletin left untouched.
TEST(BulletinProgramFailures, FailuresBeforeTheTablesAreOpenKeepTheOldBulletin) {
  // Each case damages a fresh installation: p is the program directory, w
  // the Wildcat directory.
  using Damage = std::function<void(const std::string& p, const std::string& w)>;
  struct Case {
    std::string label;
    Damage damage;
    std::function<std::string(const std::string& w)> line;
  } cases[] = {
      {"no configuration",
       [](auto& p, auto&) { std::filesystem::remove(p + "TALLIVOS.CFG"); },
       [](auto&) { return std::string("Error reading configuration file - File not found"); }},
      {"short configuration",
       [](auto& p, auto&) { testkit::WriteFile(p + "TALLIVOS.CFG", "short"); },
       [](auto&) { return std::string("Error reading configuration file - Input past end"); }},
      {"no WILDCAT.EXE",
       [](auto&, auto& w) { std::filesystem::remove(w + "WILDCAT.EXE"); },
       [](auto&) { return std::string("Tallivos configuration not set."); }},
      {"no MAKEWILD.DAT",
       [](auto&, auto& w) { std::filesystem::remove(w + "MAKEWILD.DAT"); },
       [](auto& w) { return "[ " + w + "MAKEWILD.DAT ]  - File not found"; }},
      {"short MAKEWILD.DAT",
       [](auto&, auto& w) { testkit::WriteFile(w + "MAKEWILD.DAT", std::string(94, '\0')); },
       [](auto& w) { return "[ " + w + "MAKEWILD.DAT ]  - Input past end"; }},
      {"no DROPUSER.DBF",
       [](auto& p, auto&) { std::filesystem::remove(p + "DROPUSER.DBF"); },
       [](auto&) {
         return "Error opening [DROPUSER.DBF] - " + tal::TableErrorText(tal::kDbFileNotFound);
       }},
      {"DROPUSER.DBF not a table",
       [](auto& p, auto&) { testkit::WriteFile(p + "DROPUSER.DBF", "junk"); },
       [](auto&) {
         return "Error opening [DROPUSER.DBF] - " + tal::TableErrorText(tal::kDbNotATable);
       }},
      {"no DRPCOUNT.NDX",
       [](auto& p, auto&) { std::filesystem::remove(p + "DRPCOUNT.NDX"); },
       [](auto&) {
         return "Error updating [DRPCOUNT.DBF] - " + tal::TableErrorText(tal::kDbFileNotFound);
       }},
      {"DRPCOUNT.NDX not an index",
       [](auto& p, auto&) { testkit::WriteFile(p + "DRPCOUNT.NDX", "junk"); },
       [](auto&) {
         return "Error updating [DRPCOUNT.DBF] - " + tal::TableErrorText(tal::kDbNotAnIndex);
       }},
  };
  for (const Case& c : cases) {
    testkit::TempDir dir;
    const std::string p = dir / "prog/";
    const std::string w = dir / "wc/";
    ASSERT_TRUE(testkit::InstallProgramDir(p));
    std::filesystem::create_directories(w);
    Board board;
    std::string problem;
    ASSERT_TRUE(bulletin_fixture::WriteBoard(p, w, board, problem)) << problem;
    ASSERT_TRUE(bulletin_fixture::AddDrops(p, {{"SOMEBODY", "03", 17000}}, problem)) << problem;
    const std::string bulletin = bulletin_fixture::BulletinPath(w, board);
    testkit::WriteFile(bulletin, "OLD BULLETIN");
    c.damage(p, w);
    // Runs the program directly because this test has no BulletinProgram fixture; the banner word
    // keeps the output to the error line.
    const testkit::RunResult r = testkit::Run({p + "TALBOARD", "MOZIBURN"}, InDir(dir.path()));
    EXPECT_EQ(0, r.exitCode) << c.label;
    EXPECT_EQ(c.line(w) + "\n", r.out) << c.label;
    EXPECT_EQ("OLD BULLETIN", testkit::ReadFile(bulletin)) << c.label;
  }
}

// Ten callers fill page 1. The dangling key's count "00" sorts below every "05" key, so the error
// comes after row 10 and only page 1 is written.
TEST_F(BulletinProgram, AnUnreadableRecordStopsAfterThePagesWritten) {
  std::vector<Drop> drops;
  for (int i = 0; i < 10; ++i) drops.push_back({"CALLER " + std::to_string(i), "05", today});
  Add(drops);
  std::string problem;
  // Sorts below every real key, so the walk meets it after the first page.
  ASSERT_TRUE(bulletin_fixture::AddDanglingKey(program, "00" + std::string(25, 'A'), 999, problem))
      << problem;
  const testkit::RunResult r = Talboard();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ("Error reading [DROPUSER.DBF] - " + tal::TableErrorText(tal::kDbRecordOutOfRange) + "\n",
            r.out);
  const std::string bulletin = Bulletin();
  // Exactly one page, so nothing of a second page was written before the error.
  ASSERT_EQ(kPageBytes, bulletin.size());
  EXPECT_EQ("10)", Row(bulletin, 1, 10).substr(0, 3));
}

// The BULLET/NO/SUCH/DIR directories are never created, so the bulletin cannot be opened. The run
// still exits 0 and prints nothing.
TEST_F(BulletinProgram, ABulletinThatCannotBeCreatedIsNotReported) {
  board.bulletinName = "NO/SUCH/DIR/BULL1.BBS";
  Rewrite();
  Add({{"SOMEBODY", "03", today}});
  const testkit::RunResult r = Talboard();
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ("", r.out);
  EXPECT_FALSE(testkit::Exists(bulletin_fixture::BulletinPath(wildcat, board)));
}

}  // namespace
