// From a dropped call to the bulletin: the installed TALLIVOS, run headless on
// a node of the simulated installation after a caller hung up, counts the
// drop, leaves the caller's notice and starts TALBOARD, whose bulletin then
// ranks the caller. The program directory's name holds a blank and a
// semicolon, so a start through a command interpreter would break it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/dates.h"
#include "tests/testkit/testkit.h"
#include "tools/demo/demo_board.h"
#include "tools/simbbs/simbbs.h"

namespace {

constexpr size_t kPageBytes = 1696;
constexpr size_t kFirstRowAt = 458;  // "@CLS@@0E@" and lines 1-5 with their CR LFs
constexpr size_t kRowBytes = 97;

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(program);
    ASSERT_TRUE(testkit::InstallProgramDir(program));
    ASSERT_TRUE(tal::simbbs::CreateInstallation(wildcat).ok());
    tal::demo::BoardSettings settings;
    settings.wildcatDir = wildcat;
    settings.pages = 1;
    std::string problem;
    ASSERT_TRUE(tal::demo::WriteDemoBoard(program, settings, problem)) << problem;
  }

  // A call on the node, then the monitor run there as the node's logoff
  // script runs it (no terminal).
  void CallAndMonitor(int node, const std::string& caller, bool drop) {
    tal::simbbs::CallOptions call;
    call.drop = drop;
    ASSERT_TRUE(tal::simbbs::SimulateCall(wildcat, node, caller, call).ok());
    testkit::RunOptions options;
    options.cwd = dir.path();
    options.env["WCNODEID"] = std::to_string(node);
    const testkit::RunResult r = testkit::Run({program + "TALLIVOS"}, options);
    ASSERT_EQ(0, r.exitCode) << r.err;
    lastOutput = r.out;
  }

  std::string Row(const std::string& bulletin, int row) const {
    return bulletin.substr(kFirstRowAt + (row - 1) * kRowBytes + 16, 62);
  }

  testkit::TempDir dir;
  const std::string program = dir / "Tallivos programs; v1/";
  const std::string wildcat = dir / "wildcat/";
  const std::string bulletinPath = wildcat + "BULLET/BULL1.BBS";
  std::string lastOutput;
};

TEST_F(EndToEnd, EveryHandledDropRewritesTheBulletin) {
  const std::string today = tal::NumToDate(tal::DateToNum(tal::DateText()));

  CallAndMonitor(1, "ALICE WONG", true);
  EXPECT_NE(std::string::npos, lastOutput.find("Updating top 10 user display file")) << lastOutput;
  std::string bulletin = testkit::ReadFile(bulletinPath);
  ASSERT_EQ(kPageBytes, bulletin.size()) << lastOutput;
  EXPECT_NE(std::string::npos,
            bulletin.find("       Harbor Lights BBS TOP 10 USERS WHO DROP CARRIER        "));
  EXPECT_EQ("01)     01         ALICE WONG                   " + today + "    ", Row(bulletin, 1));
  EXPECT_EQ(std::string(62, ' '), Row(bulletin, 2));
  // The caller's notice was left beside it.
  const std::string notice = testkit::ReadFile(wildcat + "DISP/MAIN/USER2.BBS");
  EXPECT_EQ(0u, notice.find("@NOSTOP@\r\n")) << notice;
  EXPECT_NE(std::string::npos, notice.find("This is drop number 001.")) << notice;

  CallAndMonitor(2, "BOB MARTIN", true);
  CallAndMonitor(1, "ALICE WONG", true);
  bulletin = testkit::ReadFile(bulletinPath);
  ASSERT_EQ(kPageBytes, bulletin.size());
  EXPECT_EQ("01)     02         ALICE WONG                   " + today + "    ", Row(bulletin, 1));
  EXPECT_EQ("02)     01         BOB MARTIN                   " + today + "    ", Row(bulletin, 2));
  EXPECT_EQ(std::string(62, ' '), Row(bulletin, 3));
}

TEST_F(EndToEnd, ANormalLogoffLeavesTheBulletinAlone) {
  CallAndMonitor(3, "CAROL DIAZ", false);
  EXPECT_NE(std::string::npos, lastOutput.find("User did not drop carrier")) << lastOutput;
  EXPECT_FALSE(testkit::Exists(bulletinPath));
}

}  // namespace
