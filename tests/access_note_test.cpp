// The board's user: a table replaced by a step run as root stays the board
// user's, and a program that may not use a file says whose it is and who
// runs. The nodes run as an unprivileged user here ("nobody", through
// setpriv), the scheduled re-index as root.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/config.h"
#include "data/records.h"
#include "dbase/dbase.h"
#include "dos/access_note.h"
#include "tests/testkit/testkit.h"
#include "tools/demo/demo_board.h"
#include "tools/simbbs/simbbs.h"

namespace tal {
namespace {

// BracketedName gives the text between "[" and "]" without the blanks around it, and "" when there
// are no brackets or only blanks between them. With the first argument false, code 5 counts and 2
// does not. With it true, 3 also counts.
TEST(AccessNote, TheFileNamedInAMessage) {
  const struct {
    std::string message, name;
  } cases[] = {
      {"Error opening [DROPUSER.DBF]", "DROPUSER.DBF"},
      {"[ /home/bbs/wc/MAKEWILD.DAT ] ", "/home/bbs/wc/MAKEWILD.DAT"},
      {"Error reading configuration file", ""},
      {"RE-INDEX", ""},
      {"[ ]", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BracketedName(c.message), c.name) << c.message;
  EXPECT_TRUE(MayBeAccessDenied(false, 5));
  EXPECT_FALSE(MayBeAccessDenied(false, 2));
  EXPECT_TRUE(MayBeAccessDenied(true, 3));
  EXPECT_TRUE(MayBeAccessDenied(true, 5));
  EXPECT_FALSE(MayBeAccessDenied(true, 2));
}

// Builds a program directory, a simulated Wildcat installation and the demo board in a temporary
// directory, then gives all of it to the user nobody, who stands for the board's user.
class BoardUser : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only root can change owners and start TALLIVOS as another user, so without root, setpriv or
    // nobody the tests are skipped, not failed.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the nodes as another user";
    if (!testkit::Exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
    const struct passwd* pw = ::getpwnam("nobody");
    if (pw == nullptr) GTEST_SKIP() << "no user nobody";
    uid = pw->pw_uid;
    gid = pw->pw_gid;
    std::filesystem::create_directories(program);
    ASSERT_TRUE(testkit::InstallProgramDir(program));
    ASSERT_TRUE(simbbs::CreateInstallation(wildcat).ok());
    demo::BoardSettings settings;
    settings.wildcatDir = wildcat;
    std::string problem;
    ASSERT_TRUE(demo::WriteDemoBoard(program, settings, problem)) << problem;
    // The whole board belongs to the board's user, as the guide hands it over.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      // lchown changes links themselves, not what they point to.
      ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
    }
    ASSERT_EQ(::chown(dir.path().c_str(), uid, gid), 0);
    // The top directory also goes to nobody. Mode 0755 lets its owner write it and anyone pass
    // through it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  }

  // A caller drops on node 1 and the monitor runs as the board's user.
  testkit::RunResult DropAsBoardUser(const std::string& caller) {
    simbbs::NewUser user;
    user.name = caller;
    EXPECT_TRUE(simbbs::AddUser(wildcat, user).ok());
    EXPECT_TRUE(simbbs::SimulateCall(wildcat, 1, caller, {}).ok());
    // The simulated installation writes as root: hand its new files over.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(wildcat)) {
      ::lchown(entry.path().c_str(), uid, gid);
    }
    testkit::RunOptions options;
    options.cwd = dir.path();
    options.env = {{"WCNODEID", "1"}};
    return testkit::Run({"/usr/bin/setpriv", "--reuid=" + std::to_string(uid),
                         "--regid=" + std::to_string(gid), "--clear-groups", program + "TALLIVOS"},
                        options);
  }

  // Looks the caller's exact name key up in DROPUSER.NDX. An index that cannot be opened also
  // gives false.
  bool Counted(const std::string& caller) {
    Index names;
    if (IndexOpen(names, program + "DROPUSER.NDX", kOpenSingle) != kDbOk) return false;
    std::int32_t n = 0;
    return IndexLocate(names, DropRecord::NameKeyOf(caller), kLocateExact, n) == kDbOk;
  }

  testkit::TempDir dir;
  const std::string program = dir / "prog/";
  const std::string wildcat = dir / "wc/";
  uid_t uid = 0;
  gid_t gid = 0;
};

// The test process is root, so TALSETUP REINDEX runs as root here. The rebuilt table and both
// indexes must still belong to nobody, and a later drop as nobody must be counted without "Access
// denied".
TEST_F(BoardUser, AReindexAsRootKeepsTheTablesTheBoardUsers) {
  ASSERT_EQ(DropAsBoardUser("FIRST CALLER").exitCode, 0);
  ASSERT_TRUE(Counted("FIRST CALLER"));
  testkit::RunOptions options;
  options.cwd = dir.path();
  const testkit::RunResult reindex = testkit::Run({program + "TALSETUP", "REINDEX"}, options);
  ASSERT_EQ(reindex.exitCode, 0) << reindex.err;
  for (const char* name : {"DROPUSER.DBF", "DROPUSER.NDX", "DRPCOUNT.NDX"}) {
    struct stat st {};
    ASSERT_EQ(::stat((program + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid) << name;
    EXPECT_EQ(st.st_gid, gid) << name;
  }
  const testkit::RunResult r = DropAsBoardUser("SECOND CALLER");
  EXPECT_EQ(r.err.find("Access denied"), std::string::npos) << r.out << r.err;
  EXPECT_TRUE(Counted("SECOND CALLER")) << r.out << r.err;
}

TEST_F(BoardUser, AFileTheNodeMayNotWriteIsNamedWithItsOwner) {
  // Owned by root with mode 0644, so nobody can read the table but not write it.
  ASSERT_EQ(::chown((program + "DROPUSER.DBF").c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod((program + "DROPUSER.DBF").c_str(), 0644), 0);
  const testkit::RunResult r = DropAsBoardUser("THIRD CALLER");
  // The node still ends with status 0. The failure shows only as the message line, which names the
  // file, its owner and mode, the running user and the guide's section.
  EXPECT_EQ(r.exitCode, 0);
  const std::string line = "TALLIVOS: " + program +
                           "DROPUSER.DBF belongs to root:root (mode 0644) and TALLIVOS runs as "
                           "nobody, which may not write it (see " +
                           program + "doc/sysop-guide.md, \"The board's user\")\n";
  EXPECT_NE(r.err.find(line), std::string::npos) << r.out << r.err;
}

}  // namespace
}  // namespace tal
