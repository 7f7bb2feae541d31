// The stand-in user-database utilities, run as real processes from a node's
// work area the way the monitor and the configuration program start them:
// look-up, delete, update and post, their exit codes, the forced results and
// the journal.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/testkit/testkit.h"
#include "tools/simbbs/sim_io.h"
#include "tools/simbbs/simbbs.h"

namespace {

using namespace tal::simbbs;
using tal::simbbs::io::SplitCrLf;
using testkit::Exists;
using testkit::ReadFile;
using testkit::WriteFile;

// Puts a CR LF after every line, the last one included, so a non-empty result always ends in
// "\r\n" and an empty vector gives "". The tests use it both to build request files and to write
// back fields read from KEMBRIX3.TXT.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// A message request of 27 lines addressed to `to`.
std::string MessageFile(const std::string& to) {
  // These ten lines, the nine "NO" lines and the eight appended below make 27. The fourth line
  // holds the recipient, which PostExitCodes swaps for an unknown name to get exit code 2.
  std::vector<std::string> lines = {"1", "MORGAN REYES", "MORGANREYES", to, "HANNABERG",
                                    "Please log off normally", "12-12-26 10:00:00", "  /  /     :  :",
                                    "YES", "YES"};
  for (int i = 0; i < 9; ++i) lines.push_back("NO");
  // The last line is 50 '=' signs, so with its CR LF it takes exactly 52 bytes. PostExitCodes cuts
  // those 52 bytes to get a file one line short.
  lines.insert(lines.end(), {"0", "0", "", "", "", "<<DROP1.IMP", "", std::string(50, '=')});
  return CrLf(lines);
}

// gtest builds a new fixture for each test, so each test gets its own temporary directory and an
// installation created afresh.
class KembrixTest : public ::testing::Test {
 protected:
  // The ASSERT in SetUp ends the test before its body runs if the installation can't be created.
  void SetUp() override { ASSERT_TRUE(CreateInstallation(wc_).ok()); }

  // Runs the stand-in in the node's work area with the tail split on blanks,
  // as the programs pass it.
  int Call(Utility utility, const std::vector<std::string>& args) {
    // argv[0] is the utility's full path inside the installation. The arguments follow one for
    // one, so an argument that holds a blank reaches the program whole.
    std::vector<std::string> argv = {wc_ + UtilityName(utility)};
    argv.insert(argv.end(), args.begin(), args.end());
    testkit::RunOptions options;
    // The utilities find their exchange files (KEMBRIX3.NAM, KEMBRIX3.TXT, KEMBRIX2.TXT) in the
    // current directory, which is why the tests write and read them in work_.
    options.cwd = work_;
    return testkit::Run(argv, options).exitCode;
  }
  // K3 passes the action and then the installation directory. K2 always posts with "/A", the
  // directory and the conference number given as text.
  int K3(const std::string& action) { return Call(Utility::Kembrix3, {action, wc_}); }
  int K2(const std::string& conference) { return Call(Utility::Kembrix2, {"/A", wc_, conference}); }

  // A non-void function can't use ASSERT, so a failed read is only flagged and the caller still
  // gets whatever entries were collected.
  std::vector<JournalEntry> Journal() {
    std::vector<JournalEntry> calls;
    EXPECT_TRUE(ReadJournal(wc_, calls).ok());
    return calls;
  }

  // tmp_ is declared first, so it is built before wc_ and work_ use its path. Both of those
  // strings end in "/", so file names are appended with no separator.
  testkit::TempDir tmp_;
  std::string wc_ = tmp_ / "wc/";
  std::string work_ = wc_ + "WCWORK/NODE1/";
};

TEST_F(KembrixTest, LookUpWritesTheUsersSixtyTwoFields) {
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX3.NAM", "carol diaz\r\n"));
  ASSERT_EQ(K3("/1"), 0);
  std::string text = ReadFile(work_ + "KEMBRIX3.TXT");
  // The final CR LF is checked before the split, so a last line missing its line end is caught
  // here.
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  std::vector<std::string> lines = SplitCrLf(text);
  ASSERT_EQ(lines.size(), 62u);
  EXPECT_EQ(lines[0], "4");
  EXPECT_EQ(lines[1], "CAROL DIAZ");
  EXPECT_EQ(lines[7], "PREFERRED");
  EXPECT_EQ(lines[15], "CAROLDIAZ");
  EXPECT_EQ(lines[36], "NO");
  EXPECT_EQ(lines[44], "2");
  // Checks that no field of the record is 70 characters or longer.
  for (const std::string& l : lines) EXPECT_LT(l.size(), 70u) << l;
}

TEST_F(KembrixTest, LookUpExitCodes) {
  struct Case {
    const char* what;
    std::optional<std::string> nameFile;
    int exitCode;
  } cases[] = {
      {"blanks around the name", "  GREG HOLT  \r\n", 0},
      {"no line end", "GREG HOLT", 0},
      {"unknown user", "NOBODY HERE\r\n", 2},
      {"empty name", "\r\n", 2},
      {"empty file", "", 2},
      {"no name file", std::nullopt, 4},
  };
  for (const Case& c : cases) {
    // Clearing both files before each case keeps one case's input or output from leaking into the
    // next. A failing remove of an absent file is ignored.
    std::remove((work_ + "KEMBRIX3.NAM").c_str());
    std::remove((work_ + "KEMBRIX3.TXT").c_str());
    if (c.nameFile) {
      ASSERT_TRUE(WriteFile(work_ + "KEMBRIX3.NAM", *c.nameFile));
    }
    EXPECT_EQ(K3("/1"), c.exitCode) << c.what;
    // The record file appears exactly when the look-up exits 0.
    EXPECT_EQ(Exists(work_ + "KEMBRIX3.TXT"), c.exitCode == 0) << c.what;
  }
}

TEST_F(KembrixTest, JournalRecordsTailDirectoryAndExchangeFiles) {
  const std::string name = "BOB MARTIN\r\n";
  const std::string stale = "left over\r\n";
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX3.NAM", name));
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX2.TXT", stale));
  ASSERT_EQ(K3("/1"), 0);
  // "/Q" is not an accepted action and exits 1, but the call is still journaled. By then the first
  // call has written KEMBRIX3.TXT, so it shows up among this entry's exchange files.
  ASSERT_EQ(Call(Utility::Kembrix3, {"/Q", wc_}), 1);

  std::vector<JournalEntry> calls = Journal();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].program, "KEMBRIX3.EXE");
  EXPECT_EQ(calls[0].tail, "/1 " + wc_);
  EXPECT_EQ(calls[0].cwd, work_);
  EXPECT_EQ(calls[0].exitCode, 0);
  EXPECT_FALSE(calls[0].forced);
  // Files as found when the call began: the record file came only later.
  ASSERT_EQ(calls[0].exchange.size(), 2u);
  EXPECT_EQ(calls[0].exchange.at("KEMBRIX3.NAM"), name);
  EXPECT_EQ(calls[0].exchange.at("KEMBRIX2.TXT"), stale);
  EXPECT_EQ(calls[1].tail, "/Q " + wc_);
  EXPECT_EQ(calls[1].exitCode, 1);
  EXPECT_EQ(calls[1].exchange.count("KEMBRIX3.TXT"), 1u);
}

TEST_F(KembrixTest, BadCommandLinesAndAWrongDirectory) {
  struct Case {
    Utility utility;
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {Utility::Kembrix3, {}, 1},
      {Utility::Kembrix3, {"/1"}, 1},
      {Utility::Kembrix3, {"/X", "dir"}, 1},
      {Utility::Kembrix3, {"/A", "dir", "0"}, 1},
      {Utility::Kembrix2, {"/A", "dir"}, 1},
      {Utility::Kembrix2, {"/1", "dir", "0"}, 1},
      {Utility::Kembrix2, {"/A", "dir", "x1"}, 1},
      // A directory without the user database.
      {Utility::Kembrix3, {"/1", tmp_.path()}, 3},
      {Utility::Kembrix2, {"/A", tmp_.path(), "0"}, 3},
  };
  // Both input files are present, so the cases that exit 3 fail on the directory and not on
  // missing input.
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX3.NAM", "ALICE WONG\r\n"));
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX2.TXT", MessageFile("ALICE WONG")));
  for (const Case& c : cases) {
    std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(Call(c.utility, c.args), c.exitCode) << UtilityName(c.utility) << " " << shown;
  }
  // Every call is journaled beside the stand-in, whatever its tail named.
  EXPECT_EQ(Journal().size(), std::size(cases));
}

TEST_F(KembrixTest, ActionLetterIsTakenWithoutCaseAndTheTailMayBeOneArgument) {
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX3.NAM", "GREG HOLT\r\n"));
  // Action and directory arrive as one argument here and still give 0. The lower-case "/d" then
  // deletes the user.
  EXPECT_EQ(Call(Utility::Kembrix3, {"/1 " + wc_}), 0);
  EXPECT_EQ(Call(Utility::Kembrix3, {"/d", wc_}), 0);
  EXPECT_FALSE(FindUser(wc_, "GREG HOLT").has_value());
}

TEST(KembrixPaths, WildcatDirectoryWithABlank) {
  testkit::TempDir tmp;
  const std::string wc = tmp / "wild cat/";
  ASSERT_TRUE(CreateInstallation(wc).ok());
  ASSERT_TRUE(WriteFile(wc + "WCWORK/NODE2/KEMBRIX3.NAM", "ALICE WONG\r\n"));
  testkit::RunOptions options;
  options.cwd = wc + "WCWORK/NODE2/";
  // Split on blanks, the directory arrives as two arguments.
  testkit::RunResult r = testkit::Run({wc + "KEMBRIX3.EXE", "/1", tmp / "wild", "cat/"}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(SplitCrLf(ReadFile(wc + "WCWORK/NODE2/KEMBRIX3.TXT")).at(1), "ALICE WONG");
}

TEST_F(KembrixTest, DeleteRemovesTheUserOnce) {
  // The name is written in mixed case, yet the delete removes the upper-case user. Repeating the
  // delete gives 2 because the user is gone, and removing the name file gives 4.
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX3.NAM", "Dave O'Brien\r\n"));
  ASSERT_EQ(K3("/D"), 0);
  EXPECT_FALSE(FindUser(wc_, "DAVE O'BRIEN").has_value());
  EXPECT_TRUE(FindUser(wc_, "ALICE WONG").has_value());
  EXPECT_EQ(K3("/D"), 2);
  std::remove((work_ + "KEMBRIX3.NAM").c_str());
  EXPECT_EQ(K3("/D"), 4);
}

TEST_F(KembrixTest, UpdateRewritesTheRecordFoundByNumber) {
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX3.NAM", "HANNA BERG\r\n"));
  ASSERT_EQ(K3("/1"), 0);
  std::vector<std::string> fields = SplitCrLf(ReadFile(work_ + "KEMBRIX3.TXT"));
  ASSERT_EQ(fields.size(), 62u);
  // The edited record is written back in CR LF lines, and the padded profile comes back trimmed to
  // "TWIT" in the stored user.
  fields[7] = "TWIT      ";  // profile names travel padded to 10
  fields[36] = "YES";
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX3.TXT", CrLf(fields)));
  ASSERT_EQ(K3("/U"), 0);
  std::optional<User> hanna = FindUser(wc_, "HANNA BERG");
  ASSERT_TRUE(hanna.has_value());
  EXPECT_EQ(hanna->field(kFieldProfile), "TWIT");
  EXPECT_EQ(hanna->field(kFieldDisabled), "YES");
  EXPECT_EQ(hanna->field(kFieldRecordNumber), "12345");
  EXPECT_EQ(FindUser(wc_, "ALICE WONG")->field(kFieldProfile), "NORMAL");

  struct Case {
    const char* what;
    std::optional<std::string> recordFile;
    int exitCode;
  } cases[] = {
      {"61 lines", CrLf(std::vector<std::string>(fields.begin(), fields.end() - 1)), 4},
      {"LF line ends", [&] {
         std::string s;
         for (const std::string& f : fields) s += f + "\n";
         return s;
       }(),
       4},
      {"unknown record number", [&] {
         std::vector<std::string> f = fields;
         f[0] = "999";
         return CrLf(f);
       }(),
       2},
      {"no record file", std::nullopt, 4},
  };
  for (const Case& c : cases) {
    std::remove((work_ + "KEMBRIX3.TXT").c_str());
    if (c.recordFile) {
      ASSERT_TRUE(WriteFile(work_ + "KEMBRIX3.TXT", *c.recordFile));
    }
    EXPECT_EQ(K3("/U"), c.exitCode) << c.what;
  }
  // Each failing case ran after the good update, so the profile still reads TWIT.
  EXPECT_EQ(FindUser(wc_, "HANNA BERG")->field(kFieldProfile), "TWIT") << "failed updates change nothing";
}

TEST_F(KembrixTest, PostStoresTheMessageInItsConference) {
  const std::string text = MessageFile("HANNA BERG");
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX2.TXT", text));
  ASSERT_EQ(K2("3"), 0);
  std::vector<PostedMessage> messages;
  ASSERT_TRUE(ReadMessages(wc_, messages).ok());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].conference, 3);
  // The message is stored byte for byte and also split into its 27 lines. Index 24 is the 25th
  // line.
  EXPECT_EQ(messages[0].text, text);
  ASSERT_EQ(messages[0].lines.size(), 27u);
  EXPECT_EQ(messages[0].lines[24], "<<DROP1.IMP");
  std::vector<JournalEntry> calls = Journal();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].program, "KEMBRIX2.EXE");
  // The journaled tail joins the arguments with single blanks.
  EXPECT_EQ(calls[0].tail, "/A " + wc_ + " 3");
}

TEST_F(KembrixTest, PostExitCodes) {
  std::string full = MessageFile("HANNA BERG");
  struct Case {
    const char* what;
    std::optional<std::string> messageFile;
    std::string conference;
    int exitCode;
  } cases[] = {
      {"first conference", full, "0", 0},
      {"no such conference", full, "12", 6},
      {"26 lines", full.substr(0, full.size() - 52), "0", 4},
      {"unknown recipient", MessageFile("NOBODY"), "0", 2},
      {"no message file", std::nullopt, "0", 4},
  };
  for (const Case& c : cases) {
    std::remove((work_ + "KEMBRIX2.TXT").c_str());
    if (c.messageFile) {
      ASSERT_TRUE(WriteFile(work_ + "KEMBRIX2.TXT", *c.messageFile));
    }
    EXPECT_EQ(K2(c.conference), c.exitCode) << c.what;
  }
  std::vector<PostedMessage> messages;
  ASSERT_TRUE(ReadMessages(wc_, messages).ok());
  EXPECT_EQ(messages.size(), 1u) << "only the successful post is stored";
}

// Each forced result covers only the next call of its utility. A forced call does no work: no
// record file, and no message even when forced to 0. The later unforced call runs normally.
TEST_F(KembrixTest, ForcedResultAppliesToTheNextCallOnly) {
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX3.NAM", "ALICE WONG\r\n"));
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX2.TXT", MessageFile("ALICE WONG")));
  ASSERT_TRUE(ForceNextExit(wc_, Utility::Kembrix3, 5).ok());
  ASSERT_TRUE(ForceNextExit(wc_, Utility::Kembrix2, 0).ok());

  EXPECT_EQ(K3("/1"), 5);
  EXPECT_FALSE(Exists(work_ + "KEMBRIX3.TXT")) << "a forced call does no work";
  EXPECT_EQ(K2("0"), 0);
  std::vector<PostedMessage> messages;
  ASSERT_TRUE(ReadMessages(wc_, messages).ok());
  EXPECT_TRUE(messages.empty()) << "a forced success posts nothing either";

  EXPECT_EQ(K3("/1"), 0);
  EXPECT_TRUE(Exists(work_ + "KEMBRIX3.TXT"));

  ASSERT_TRUE(ForceNextSignal(wc_, Utility::Kembrix3, 9).ok());
  // A forced signal 9 is reported as exit code 265, which is 256 plus the signal number.
  EXPECT_EQ(K3("/1"), 256 + 9);

  std::vector<JournalEntry> calls = Journal();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_TRUE(calls[0].forced);
  EXPECT_EQ(calls[0].exitCode, 5);
  EXPECT_TRUE(calls[1].forced);
  EXPECT_FALSE(calls[2].forced);
  EXPECT_TRUE(calls[3].forced);
  EXPECT_EQ(calls[3].exitCode, 256 + 9);

  // Forcing exit 256 or signal 0 is refused.
  EXPECT_FALSE(ForceNextExit(wc_, Utility::Kembrix3, 256).ok());
  EXPECT_FALSE(ForceNextSignal(wc_, Utility::Kembrix3, 0).ok());
}

TEST_F(KembrixTest, SimbbsPrintsTheJournalAndMessages) {
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX3.NAM", "ALICE WONG\r\n"));
  ASSERT_EQ(K3("/1"), 0);
  ASSERT_TRUE(WriteFile(work_ + "KEMBRIX2.TXT", MessageFile("ALICE WONG")));
  ASSERT_EQ(K2("1"), 0);
  testkit::RunResult journal = testkit::Run({testkit::BuiltProgram("simbbs"), "journal", wc_});
  ASSERT_EQ(journal.exitCode, 0);
  // Journal entries are numbered from #1 and the tail is quoted. Exchange file contents print with
  // CR LF escaped as "\r\n".
  EXPECT_NE(journal.out.find("#1 KEMBRIX3.EXE \"/1 " + wc_ + "\""), std::string::npos) << journal.out;
  EXPECT_NE(journal.out.find("ALICE WONG\\r\\n"), std::string::npos) << journal.out;
  EXPECT_NE(journal.out.find("#2 KEMBRIX2.EXE"), std::string::npos);
  testkit::RunResult messages = testkit::Run({testkit::BuiltProgram("simbbs"), "messages", wc_});
  ASSERT_EQ(messages.exitCode, 0);
  EXPECT_NE(messages.out.find("#1 conference 1"), std::string::npos) << messages.out;
  // Message lines print numbered from 1, so the 25th line carries the "<<DROP1.IMP" text.
  EXPECT_NE(messages.out.find("25  <<DROP1.IMP"), std::string::npos) << messages.out;

  // The "force" command gives the next KEMBRIX3 call exit code 3, just as ForceNextExit does.
  ASSERT_EQ(testkit::Run({testkit::BuiltProgram("simbbs"), "force", wc_, "KEMBRIX3", "3"}).exitCode, 0);
  EXPECT_EQ(K3("/1"), 3);
}

}  // namespace
