// The simulated Wildcat installation: the files hold their fields at the
// offsets the programs read, calls and users change what they should, and
// the simbbs command works as a built program.
#include "tools/simbbs/simbbs.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testkit/testkit.h"
#include "tools/simbbs/sim_io.h"

namespace {

using namespace tal::simbbs;
using testkit::Exists;
using testkit::ReadFile;

// The length-prefixed text at offset: the length byte, then the text.
std::string Counted(const std::string& text) {
  // Builds the expected bytes of a length-prefixed field: one byte holding the text's size, then
  // the text itself. For example, "Morgan" becomes 7 bytes, a length byte of 6 followed by the six
  // letters, so each comparison also checks the stored length.
  return std::string(1, static_cast<char>(text.size())) + text;
}

// Each test gets its own temporary directory with a default installation created under wc/ before
// the body runs.
class SimBbsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateInstallation(wc_).ok()); }

  testkit::TempDir tmp_;
  // Members are initialised in declaration order, so tmp_ exists when wc_ is built from it. The
  // trailing slash lets file names be appended by plain concatenation.
  std::string wc_ = tmp_ / "wc/";
};

// Offsets written out by hand from the documented layouts, not taken from
// the library's constants.
TEST_F(SimBbsTest, FilesHoldTheirFieldsAtTheDocumentedOffsets) {
  // This is the node directory that MAKEWILD.DAT is expected to point to, checked at offset 231
  // below.
  const std::string nodeDir = wc_ + "NODEDATA/";
  // CONFDESC.DAT entries are 600-byte records with the name at 0 and the display directory at 451
  // within the record. Record 2 therefore starts at 1200 and its directory sits at 1651.
  // SECLEVEL.DAT entries are 592-byte records with the name first.
  struct Case {
    std::string file;
    std::size_t offset;
    std::string expected;
  } cases[] = {
      {"MAKEWILD.DAT", 6, Counted("Morgan")},
      {"MAKEWILD.DAT", 22, Counted("Reyes")},
      {"MAKEWILD.DAT", 64, Counted("Harbor Lights BBS")},
      {"MAKEWILD.DAT", 231, Counted(nodeDir)},
      {"CONFDESC.DAT", 0, Counted("Main Board")},
      {"CONFDESC.DAT", 451, Counted(wc_ + "DISP/MAIN/")},
      {"CONFDESC.DAT", 1200, Counted("Programming and Hardware")},
      {"CONFDESC.DAT", 1651, Counted(wc_ + "DISP/PROG/")},
      {"CONFDESC.DAT", 3 * 600 + 451, Counted(wc_ + "DISP/SYSOP/")},
      {"SECLEVEL.DAT", 0, Counted("NEW")},
      {"SECLEVEL.DAT", 3 * 592, Counted("SYSOP")},
      {"SECLEVEL.DAT", 6 * 592, Counted("LIFETIME MEMBER")},
      {"SECLEVEL.DAT", 29 * 592, Counted("EXPIRED")},
      {"CONFDESC.DAT", 11 * 600, Counted("Announcements")},
      {"CONFDESC.DAT", 11 * 600 + 451, Counted(wc_ + "DISP/NEWS/")},
  };
  for (const Case& c : cases) {
    std::string bytes = ReadFile(wc_ + c.file);
    // Checking the size first keeps substr from returning a shorter string that would give a
    // misleading mismatch.
    ASSERT_GE(bytes.size(), c.offset + c.expected.size()) << c.file << " @" << c.offset;
    EXPECT_EQ(bytes.substr(c.offset, c.expected.size()), c.expected) << c.file << " @" << c.offset;
  }
  // Whole records only; the counts come from the file lengths.
  EXPECT_EQ(ReadFile(wc_ + "CONFDESC.DAT").size(), 12u * 600);
  // Thirty profile records of 592 bytes each, with no partial record at the end.
  EXPECT_EQ(ReadFile(wc_ + "SECLEVEL.DAT").size(), 30u * 592);
  // Five node entries of 238 bytes each, stored in the directory MAKEWILD.DAT names rather than at
  // the installation's top.
  EXPECT_EQ(ReadFile(nodeDir + "NODEINFO.DAT").size(), 5u * 238);
  // The first 95 bytes bound the BBS name; the node directory read is 67 bytes.
  EXPECT_GE(ReadFile(wc_ + "MAKEWILD.DAT").size(), 231u + 67);
}

// The default installation has activity logs for nodes 1 to 4 only, which the ACTIVITY.005 check
// confirms.
TEST_F(SimBbsTest, InstallationHasItsFilesAndFolders) {
  for (const char* name : {"WILDCAT.EXE", "MAKEWILD.DAT", "CONFDESC.DAT", "SECLEVEL.DAT",
                           "ACTIVITY.001", "ACTIVITY.004", "SIMUSERS.TXT"}) {
    EXPECT_TRUE(Exists(wc_ + name)) << name;
  }
  EXPECT_FALSE(Exists(wc_ + "ACTIVITY.005"));
  // NODEINFO.DAT must not be at the top, because readers find it through the directory stored in
  // MAKEWILD.DAT.
  EXPECT_FALSE(Exists(wc_ + "NODEINFO.DAT")) << "NODEINFO.DAT belongs where MAKEWILD.DAT points";
  // The same stat buffer is reused by both loops; each call overwrites it.
  struct stat st {};
  for (const char* dir : {"WCWORK/NODE1", "WCWORK/NODE4", "DISP/MAIN", "DISP/SYSOP", "DISP/NEWS", "NODEDATA"}) {
    EXPECT_TRUE(::stat((wc_ + dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << dir;
  }
  for (const char* exe : {"KEMBRIX3.EXE", "KEMBRIX2.EXE", "PAGEVIEW.EXE"}) {
    // ASSERT stops the test when stat fails, so st_mode is never read from a failed call. The
    // executables must carry the owner execute bit.
    ASSERT_EQ(::stat((wc_ + exe).c_str(), &st), 0) << exe;
    EXPECT_TRUE(st.st_mode & S_IXUSR) << exe;
  }
}

// Reading the default installation back must yield the values written. That includes five empty
// node callers, one per node entry, and twelve conferences.
TEST_F(SimBbsTest, ReadInstallationGivesBackWhatWasWritten) {
  Installation inst;
  ASSERT_TRUE(ReadInstallation(wc_, inst).ok());
  EXPECT_EQ(inst.sysopFirst, "Morgan");
  EXPECT_EQ(inst.sysopLast, "Reyes");
  EXPECT_EQ(inst.bbsName, "Harbor Lights BBS");
  EXPECT_EQ(inst.nodeInfoDir, wc_ + "NODEDATA/");
  EXPECT_EQ(inst.nodeCallers, std::vector<std::string>(5, ""));
  ASSERT_EQ(inst.conferences.size(), 12u);
  EXPECT_EQ(inst.conferences[1].name, "Local Chatter");
  EXPECT_EQ(inst.conferences[1].displayDir, wc_ + "DISP/LOCAL/");
  EXPECT_EQ(inst.profiles, DefaultProfiles());
}

// A node's caller field starts at node * 238 + 15. For example, 3 * 238 + 15 = 729, 1 * 238 + 15 =
// 253, and 12 * 238 + 15 = 2871. Entries are indexed from 0, so node 0 occupies the first entry.
TEST_F(SimBbsTest, NodeCallerLiesAtNodeTimes238Plus15) {
  struct Case {
    int node;
    std::string name;
    std::size_t offset;
    std::string stored;
  } cases[] = {
      {3, "ALICE WONG", 729, Counted("ALICE WONG")},
      {1, "", 253, Counted("")},
      // Cut to the 25 characters the field holds.
      {2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 491, Counted("ABCDEFGHIJKLMNOPQRSTUVWXY")},
      // Beyond the file's end: the file grows by whole entries.
      {12, "GREG HOLT", 2871, Counted("GREG HOLT")},
  };
  // The path is resolved through the installation's stored node directory, not built here by hand.
  const std::string path = NodeInfoPath(wc_);
  for (const Case& c : cases) {
    ASSERT_TRUE(SetNodeCaller(wc_, c.node, c.name).ok()) << c.node;
    std::string bytes = ReadFile(path);
    ASSERT_GE(bytes.size(), c.offset + c.stored.size());
    EXPECT_EQ(bytes.substr(c.offset, c.stored.size()), c.stored) << "node " << c.node;
  }
  // Writing node 12 grows the file from 5 entries to 13 whole entries, covering nodes 0 through
  // 12: 13 * 238 bytes.
  EXPECT_EQ(ReadFile(path).size(), 13u * 238);
  Installation inst;
  ASSERT_TRUE(ReadInstallation(wc_, inst).ok());
  EXPECT_EQ(inst.nodeCallers[3], "ALICE WONG");
  EXPECT_EQ(inst.nodeCallers[12], "GREG HOLT");
}

// Node numbers are zero-padded to three digits in the extension.
TEST(SimBbsNames, ActivityLogNameHasThreeDigits) {
  EXPECT_EQ(ActivityLogName(1), "ACTIVITY.001");
  EXPECT_EQ(ActivityLogName(12), "ACTIVITY.012");
  EXPECT_EQ(ActivityLogName(123), "ACTIVITY.123");
}

// The one CR LF splitter the simulation and the tests read the board's text
// files with: only CR LF ends a line.
TEST(SimBbsIo, SplitCrLfTakesOnlyCrLfAsTheLineEnd) {
  using Lines = std::vector<std::string>;
  // Text after the last CR LF is kept as a final line. A bare LF or lone CR stays inside its line.
  // In "cr\r\r\n" only the second CR pairs with the LF, so the first CR remains in the line.
  const struct {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"\r\n", {""}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},
      {"one\r\n\r\nthree\r\n", {"one", "", "three"}},
      {"bare\nlf\r\n", {"bare\nlf"}},
      {"lone\r", {"lone\r"}},
      {"cr\r\r\n", {"cr\r"}},
  };
  for (const auto& c : cases) {
    // PrintToString shows control characters escaped, so a failing case is readable in the output.
    EXPECT_EQ(io::SplitCrLf(c.text), c.lines) << testing::PrintToString(c.text);
  }
}

// The time option sets the time stamp on the closing carrier line.
TEST_F(SimBbsTest, DroppedCallEndsTheLogWithTheCarrierLine) {
  CallOptions drop;
  drop.time = "21:07";
  ASSERT_TRUE(SimulateCall(wc_, 2, "BOB MARTIN", drop).ok());
  std::string log = ReadFile(wc_ + "ACTIVITY.002");
  const std::string last = "21:07 Off by DROPPING CARRIER.\r\n";
  ASSERT_GE(log.size(), last.size());
  EXPECT_EQ(log.substr(log.size() - last.size()), last);
  EXPECT_NE(log.find("BOB MARTIN"), std::string::npos);
  // Every line ends in CR LF.
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == '\n') {
      EXPECT_TRUE(i > 0 && log[i - 1] == '\r') << "bare LF at " << i;
    }
  }
  Installation inst;
  ASSERT_TRUE(ReadInstallation(wc_, inst).ok());
  // A call also records the caller as the node's current caller in NODEINFO.DAT.
  EXPECT_EQ(inst.nodeCallers[2], "BOB MARTIN");
}

TEST_F(SimBbsTest, CallEndingsAndLinesAfter) {
  struct Case {
    bool drop;
    std::vector<std::string> after;
    bool carrierInLast80;
  } cases[] = {
      {true, {}, true},
      {false, {}, false},
      {true, {"x"}, true},
      // Enough text after the drop line pushes it out of the last 80 bytes.
      {true, {std::string(90, '-')}, false},
  };
  // Each case uses its own node, 1 to 4, so each reads a fresh log. Four cases match the four logs
  // the default installation has.
  int node = 1;
  for (const Case& c : cases) {
    CallOptions options;
    options.drop = c.drop;
    options.linesAfter = c.after;
    ASSERT_TRUE(SimulateCall(wc_, node, "CAROL DIAZ", options).ok());
    std::string log = ReadFile(wc_ + ActivityLogName(node));
    // The tail is the last 80 bytes, or the whole log when it is shorter.
    std::string tail = log.substr(log.size() - std::min<std::size_t>(80, log.size()));
    EXPECT_EQ(tail.find("Off by DROPPING CARRIER.") != std::string::npos, c.carrierInLast80)
        << "node " << node;
    if (!c.drop) {
      EXPECT_EQ(log.find("DROPPING CARRIER"), std::string::npos);
    }
    ++node;
  }
}

TEST_F(SimBbsTest, DefaultUsersAreStoredWithAllFields) {
  std::vector<User> users;
  ASSERT_TRUE(ReadUsers(wc_, users).ok());
  // The stored users are the defaults plus one: the sysop, who comes first as record 1.
  ASSERT_EQ(users.size(), DefaultUsers().size() + 1);
  EXPECT_EQ(users[0].field(kFieldName), "MORGAN REYES");
  EXPECT_EQ(users[0].field(kFieldProfile), "SYSOP");
  EXPECT_EQ(users[0].recordNumber(), 1);

  // FindUser matches regardless of letter case and surrounding spaces.
  std::optional<User> hanna = FindUser(wc_, "  hanna berg ");
  ASSERT_TRUE(hanna.has_value());
  EXPECT_EQ(hanna->field(kFieldRecordNumber), "12345");
  EXPECT_EQ(hanna->field(kFieldConference), "3");
  EXPECT_EQ(hanna->field(kFieldAlias), "HANNABERG");
  std::optional<User> ivan = FindUser(wc_, "IVAN PETROV");
  ASSERT_TRUE(ivan.has_value());
  EXPECT_EQ(ivan->field(kFieldDisabled), "YES");
  // A name longer than the field is stored cut to 25 characters.
  EXPECT_EQ(FindUser(wc_, "FREDERICK WILLIAMSON-BOYD")->field(kFieldName).size(), 25u);
  for (const User& u : users) {
    for (int n = 1; n <= kUserFieldCount; ++n) {
      // Every field of every user, numbered from 1 to kUserFieldCount, must stay under 70
      // characters.
      EXPECT_LT(u.field(n).size(), 70u) << u.field(kFieldName) << " field " << n;
    }
  }
}

TEST_F(SimBbsTest, AddUserNumbersAndRefusals) {
  long number = 0;
  NewUser zed;
  // The TAB is stored as a space, as the lookup of "ZED TABS" shows.
  zed.name = "ZED\tTABS";  // a TAB would break the database's lines
  ASSERT_TRUE(AddUser(wc_, zed, &number).ok());
  // With no number given, the new number is the highest existing one plus one: 12345 + 1 = 12346.
  EXPECT_EQ(number, 12346) << "one above the highest record number";
  EXPECT_EQ(FindUser(wc_, "ZED TABS")->field(kFieldName), "ZED TABS");

  NewUser chosen;
  chosen.name = "YOLANDA PRICE";
  // An explicit number is used as given.
  chosen.number = 40;
  chosen.profile = "PREFERRED";
  chosen.conference = 2;
  ASSERT_TRUE(AddUser(wc_, chosen, &number).ok());
  EXPECT_EQ(number, 40);
  std::optional<User> y = FindUser(wc_, "yolanda price");
  ASSERT_TRUE(y.has_value());
  EXPECT_EQ(y->field(kFieldProfile), "PREFERRED");
  EXPECT_EQ(y->field(kFieldConference), "2");

  struct Refusal {
    std::string name;
    long number;
  } refusals[] = {{"alice wong", 0}, {"NEW NAME", 40}, {"   ", 0}};
  for (const Refusal& r : refusals) {
    NewUser newUser;
    newUser.name = r.name;
    newUser.number = r.number;
    EXPECT_FALSE(AddUser(wc_, newUser).ok()) << r.name << " / " << r.number;
  }
}

TEST(SimBbsCreate, RefusesValuesThatDoNotFitTheirFields) {
  testkit::TempDir tmp;
  // Each case starts from the default options and changes a single value.
  auto withOption = [](auto change) {
    InstallOptions o;
    change(o);
    return o;
  };
  struct Case {
    const char* what;
    InstallOptions options;
  } cases[] = {
      {"first name of 16", withOption([](InstallOptions& o) { o.sysopFirst = std::string(16, 'F'); })},
      {"BBS name of 31", withOption([](InstallOptions& o) { o.bbsName = std::string(31, 'B'); })},
      {"profile name of 61", withOption([](InstallOptions& o) { o.profiles = {std::string(61, 'P')}; })},
      {"display directory beyond 67",
       withOption([](InstallOptions& o) { o.conferences = {{"Deep", std::string(70, 'd') + "/"}}; })},
      {"no nodes", withOption([](InstallOptions& o) { o.nodes = 0; })},
      {"user number twice", withOption([](InstallOptions& o) {
         // Both users claim record number 7.
         o.users = {NewUser{"A", "NEW", 0, 7, "", false}, NewUser{"B", "NEW", 0, 7, "", false}};
       })},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(CreateInstallation(tmp / "wc/", c.options).ok()) << c.what;
  }
  // The largest values that fit are accepted.
  InstallOptions fits;
  // These are the limits one below each refused case: first name 15, last name 41, and BBS name 30
  // characters.
  fits.sysopFirst = std::string(15, 'F');
  fits.sysopLast = std::string(41, 'L');
  fits.bbsName = std::string(30, 'B');
  ASSERT_TRUE(CreateInstallation(tmp / "wc/", fits).ok());
  Installation inst;
  ASSERT_TRUE(ReadInstallation(tmp / "wc/", inst).ok());
  EXPECT_EQ(inst.sysopLast, std::string(41, 'L'));
  EXPECT_EQ(inst.bbsName, std::string(30, 'B'));
}

// A relative directory given to the built command, run with tmp as its working directory, must be
// stored as an absolute path under tmp.
TEST(SimBbsCreate, RelativeDirectoryIsStoredAbsolute) {
  testkit::TempDir tmp;
  testkit::RunOptions in;
  in.cwd = tmp.path();
  testkit::RunResult r = testkit::Run({testkit::BuiltProgram("simbbs"), "create", "rel", "--nodes", "1"}, in);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Installation inst;
  ASSERT_TRUE(ReadInstallation(tmp / "rel", inst).ok());
  EXPECT_EQ(inst.nodeInfoDir, tmp / "rel/NODEDATA/");
  EXPECT_EQ(inst.conferences[0].displayDir, tmp / "rel/DISP/MAIN/");
}

TEST_F(SimBbsTest, PatchFileWritesRawBytes) {
  // A length byte above the field's capacity, as a damaged file may hold.
  const std::string path = NodeInfoPath(wc_);
  // 2 * 238 + 15 = 491, node 2's caller field. The length byte written there exceeds the field's
  // 25-character capacity.
  ASSERT_TRUE(PatchFile(path, 2 * 238 + 15, std::string(1, '\xC8') + "X").ok());
  std::string bytes = ReadFile(path);
  EXPECT_EQ(bytes.substr(491, 2), "\xC8X");
  // Patching inside the file leaves its size at the five entries it had.
  EXPECT_EQ(bytes.size(), 5u * 238);
}

// The command as a user runs it.
class SimBbsCommand : public ::testing::Test {
 protected:
  // Prepends the built simbbs program to the argument list, as a user would type it.
  testkit::RunResult Sim(std::vector<std::string> args) {
    args.insert(args.begin(), testkit::BuiltProgram("simbbs"));
    return testkit::Run(args);
  }
  testkit::TempDir tmp_;
  std::string wc_ = tmp_ / "wc/";
};

TEST_F(SimBbsCommand, CreateCallAddUserShow) {
  // With --nodes 2 only two activity logs are created.
  ASSERT_EQ(Sim({"create", wc_, "--nodes", "2"}).exitCode, 0);
  EXPECT_TRUE(Exists(wc_ + "ACTIVITY.002"));
  EXPECT_FALSE(Exists(wc_ + "ACTIVITY.003"));

  ASSERT_EQ(Sim({"call", wc_, "2", "DAVE O'BRIEN", "--drop", "--time", "09:30"}).exitCode, 0);
  std::string log = ReadFile(wc_ + "ACTIVITY.002");
  // 32 is the length of the expected closing line: "09:30 Off by DROPPING CARRIER." is 30
  // characters, plus CR LF.
  EXPECT_EQ(log.substr(log.size() - 32), "09:30 Off by DROPPING CARRIER.\r\n");
  ASSERT_EQ(Sim({"call", wc_, "1", "ALICE WONG", "--logoff"}).exitCode, 0);
  EXPECT_EQ(ReadFile(wc_ + "ACTIVITY.001").find("DROPPING"), std::string::npos);

  testkit::RunResult added = Sim({"adduser", wc_, "NINA SOTO", "--profile", "TWIT", "--conference", "1",
                                  "--number", "777", "--disabled"});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  // adduser prints the assigned number followed by a newline.
  EXPECT_EQ(added.out, "777\n");
  std::optional<User> nina = FindUser(wc_, "NINA SOTO");
  ASSERT_TRUE(nina.has_value());
  EXPECT_EQ(nina->field(kFieldProfile), "TWIT");
  EXPECT_EQ(nina->field(kFieldDisabled), "YES");
  // A name already in use exits with 1, unlike the usage errors below, which exit with 2.
  EXPECT_EQ(Sim({"adduser", wc_, "nina soto"}).exitCode, 1) << "a name already in use";

  testkit::RunResult shown = Sim({"show", wc_});
  ASSERT_EQ(shown.exitCode, 0);
  for (const char* text : {"Harbor Lights BBS", "Morgan Reyes", "DAVE O'BRIEN", "NINA SOTO",
                           "Programming and Hardware", "LIFETIME MEMBER"}) {
    EXPECT_NE(shown.out.find(text), std::string::npos) << text;
  }
}

TEST_F(SimBbsCommand, BadCommandLinesShowUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate", "x"},
      {"create"},
      {"create", "x", "--nodes", "many"},
      {"call", "x", "1", "NAME"},  // neither --drop nor --logoff
      {"call", "x", "one", "NAME", "--drop"},
      {"force", "x", "KEMBRIX9", "1"},
  };
  for (const auto& args : cases) {
    testkit::RunResult r = Sim(args);
    // Every malformed command line must exit with 2 and print a usage text on standard error.
    EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
}

}  // namespace
