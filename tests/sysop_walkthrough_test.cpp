// The guide followed as a new sysop follows it, on the demo's simulated
// board, with a real unprivileged board user `bbs` that the test creates
// (and removes again when it made it): the install as root and the hand-over
// of the program directory, the first TALSETUP run as bbs, a monitor run, the
// scheduled re-index run as root (the mistake the guide warns of), and then
// the monitor, TALBOARD and talview as bbs, which must still open every
// table.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/config.h"
#include "data/records.h"
#include "dbase/dbase.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"
#include "tools/simbbs/simbbs.h"

namespace tal {
namespace {

class SysopWalkthrough : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: it creates the board's user";
    if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    if (!testkit::Exists("/usr/sbin/useradd") || !testkit::Exists("/usr/bin/setpriv")) {
      GTEST_SKIP() << "useradd or setpriv is not installed";
    }
    if (::getpwnam("bbs") == nullptr) {
      const testkit::RunResult r =
          testkit::Run({"/usr/sbin/useradd", "--system", "--user-group", "--no-create-home",
                        "--shell", "/usr/sbin/nologin", "bbs"});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      created = true;
    }
    const struct passwd* pw = ::getpwnam("bbs");
    ASSERT_NE(pw, nullptr);
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    // The board lives below a folder everyone may pass through.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  }
  void TearDown() override {
    if (created) testkit::Run({"/usr/sbin/userdel", "bbs"});
  }

  // argv run as the board's user.
  std::vector<std::string> AsBbs(std::vector<std::string> argv) const {
    std::vector<std::string> full = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid),
                                     "--regid=" + std::to_string(gid), "--clear-groups"};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
  }
  testkit::RunResult RunAsBbs(const std::vector<std::string>& argv,
                              const std::map<std::string, std::string>& env = {}) const {
    testkit::RunOptions options;
    options.cwd = dir.path();
    options.env = env;
    return testkit::Run(AsBbs(argv), options);
  }
  // The guide's hand-over: chown -R bbs: <directory>.
  void HandOver(const std::string& path) const {
    const testkit::RunResult r = testkit::Run({"/bin/chown", "-R", "bbs:", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // A caller of the board drops carrier on node 1; the monitor runs as bbs.
  testkit::RunResult Drop(const std::string& caller) {
    if (!known) {
      simbbs::NewUser user;
      user.name = caller;
      EXPECT_TRUE(simbbs::AddUser(wildcat, user).ok());
      known = true;
    }
    EXPECT_TRUE(simbbs::SimulateCall(wildcat, 1, caller, {}).ok());
    HandOver(wildcat);  // the simulated board writes as root
    return RunAsBbs({program + "TALLIVOS"}, {{"WCNODEID", "1"}});
  }
  int Count(const std::string& caller) {
    Table table;
    Index names;
    if (TableOpen(table, program + "DROPUSER.DBF", kOpenSingle) != kDbOk) return -1;
    if (IndexOpen(names, program + "DROPUSER.NDX", kOpenSingle) != kDbOk) return -1;
    std::int32_t n = 0;
    std::string bytes;
    if (IndexLocate(names, DropRecord::NameKeyOf(caller), kLocateExact, n) != kDbOk ||
        RecordRead(table, n, bytes) != kDbOk) {
      return 0;
    }
    DropRecord record;
    DropRecord::Parse(bytes, record);
    return std::stoi(record.dropCount);
  }

  testkit::TempDir dir;
  const std::string program = dir / "home/bbs/tallivos/";
  const std::string wildcat = dir / "home/bbs/wc/";
  bool created = false;
  bool known = false;  // the caller is a user of the board
  uid_t uid = 0;
  gid_t gid = 0;
};

TEST_F(SysopWalkthrough, InstallHandOverFirstRunAndARootReindex) {
  // Section 1: the install as root, then the program directory handed over.
  std::filesystem::create_directories(program);
  ASSERT_TRUE(testkit::InstallProgramDir(program));
  ASSERT_TRUE(simbbs::CreateInstallation(wildcat).ok());
  HandOver(dir / "home/bbs");
  ASSERT_EQ(::chmod((dir / "home").c_str(), 0755), 0);

  // Section 3: the first TALSETUP run, as bbs, in a terminal.
  {
    tmuxkit::Terminal t(AsBbs(tmuxkit::ReportingEnd(program + "TALSETUP")));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.WaitForText("PLEASE ENTER YOUR WILDCAT DIRECTORY"))
        << t.Tmux({"capture-pane", "-p"});
    t.SendText(wildcat);
    t.SendKeys({"Enter"});
    ASSERT_TRUE(t.WaitForText("COMPLETE WILDCAT PATH")) << t.Tmux({"capture-pane", "-p"});
    t.SendKeys({"Escape"});
    ASSERT_TRUE(t.WaitForText("Tallivos Options")) << t.Tmux({"capture-pane", "-p"});
    t.SendKeys({"Escape"});
    ASSERT_TRUE(t.WaitForText("Exit to dos"));
    t.SendKeys({"y"});
    ASSERT_TRUE(t.WaitForText("END status=0")) << t.Tmux({"capture-pane", "-p"});
  }
  ConfigRecord config;
  ASSERT_TRUE(ReadConfig(program, config));
  EXPECT_EQ(config.wildcatDir, wildcat);
  struct stat st {};
  ASSERT_EQ(::stat((program + kConfigFileName).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, uid);

  // Section 5: a drop, counted by the monitor running as bbs.
  testkit::RunResult r = Drop("NEW CALLER");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Count("NEW CALLER"), 1) << r.out << r.err;

  // Section 7, done the wrong way: the re-index from root's shell.
  testkit::RunOptions asRoot;
  asRoot.cwd = dir.path();
  r = testkit::Run({program + "TALSETUP", "REINDEX"}, asRoot);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // The nodes still open every table.
  r = Drop("NEW CALLER");
  EXPECT_EQ(r.err.find("Access denied"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("belongs to"), std::string::npos) << r.err;
  EXPECT_EQ(Count("NEW CALLER"), 2) << r.out << r.err;
  for (const char* name : {"DROPUSER.DBF", "DROPUSER.NDX", "DRPCOUNT.NDX", "TALLIVOS.CFG"}) {
    ASSERT_EQ(::stat((program + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid) << name;
  }

  // TALBOARD and talview as bbs; the bulletin's folder is made as the guide
  // says.
  ASSERT_EQ(RunAsBbs({"/bin/mkdir", "-p", wildcat + "BULLET"}).exitCode, 0);
  r = RunAsBbs({program + "TALBOARD", "MOZIBURN"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string bulletin = wildcat + "BULLET/BULL1.BBS";
  EXPECT_NE(testkit::ReadFile(bulletin).find("NEW CALLER"), std::string::npos);
  r = RunAsBbs({program + "talview", bulletin});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("NEW CALLER"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tal
