// TALLIVOS as a sysop runs it: the installed program in a temporary program
// directory, headless (standard output is a pipe), against the simulated BBS
// installation and its stand-in user utilities.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "data/config.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "tests/monitor_fixture.h"
#include "tests/testkit/testkit.h"
#include "tools/simbbs/simbbs.h"

namespace tal {
namespace {

using namespace monitortest;
using testkit::ReadFile;
using testkit::WriteFile;

class MonitorRunTest : public MonitorFixture {};

const std::string kRule(79, '-');

TEST_F(MonitorRunTest, NoActivityLogEndsQuietly) {
  ASSERT_TRUE(std::filesystem::remove(wc() + "ACTIVITY.001"));
  RunOutput r = RunMonitor("1");
  EXPECT_EQ(r.lines, Lines({"No new activity...."}));
  EXPECT_FALSE(testkit::Exists(wc() + "TALLIVOS.001"));
  EXPECT_TRUE(Journal().empty());
  EXPECT_TRUE(TalboardCalls().empty());
}

TEST_F(MonitorRunTest, UnchangedLogIsNotReadAgain) {
  Call(1, "ALICE WONG");
  RunOutput first = RunMonitor("1");
  ASSERT_EQ(first.lines.front(), "Tallivos detect user drop carrier");
  RunOutput second = RunMonitor("1");
  EXPECT_EQ(second.lines, Lines({"No new activity...."}));
  EXPECT_EQ(DropRecords().records.size(), 1u);
}

TEST_F(MonitorRunTest, NormalLogOffIsNoDrop) {
  Call(1, "ALICE WONG", false);
  RunOutput r = RunMonitor("1");
  EXPECT_EQ(r.lines, Lines({"User did not drop carrier"}));
  EXPECT_TRUE(Journal().empty());
  EXPECT_TRUE(TalboardCalls().empty());
  EXPECT_FALSE(testkit::Exists(wc() + "TALLIVOS.001"));
}

TEST_F(MonitorRunTest, OnlyTheLastEightyBytesCount) {
  // After the drop text come its CR LF, 52 bytes and their CR LF: the
  // text's first byte is the first byte of the last 80, so it counts.
  simbbs::CallOptions inside;
  inside.linesAfter = {std::string(52, 'x')};
  Call(1, "ALICE WONG", true, inside);
  EXPECT_EQ(RunMonitor("1").lines.front(), "Tallivos detect user drop carrier");

  // One byte more after it, and the line is cut off at the front.
  simbbs::CallOptions outside;
  outside.linesAfter = {std::string(53, 'x')};
  Call(1, "ALICE WONG", true, outside);
  EXPECT_EQ(RunMonitor("1").lines, Lines({"User did not drop carrier"}));
}

TEST_F(MonitorRunTest, ShortLogIsFatal) {
  ASSERT_TRUE(WriteFile(wc() + "ACTIVITY.001", "Off by DROPPING CARRIER.\r\n"));
  RunOutput r = RunMonitor("1");
  EXPECT_EQ(r.lines, Lines({"[ACTIVITY.001] - Input past end"}));
  EXPECT_FALSE(testkit::Exists(wc() + "TALLIVOS.001"));  // no log before the drop is known
}

TEST_F(MonitorRunTest, StartUpFailures) {
  struct Case {
    const char* what;
    std::function<void(MonitorFixture&)> arrange;
    std::string node;
    std::string line;
  } cases[] = {
      {"no configuration file",
       [](MonitorFixture& f) { std::filesystem::remove(f.prog() + "TALLIVOS.CFG"); }, "1",
       "Error reading configuration file - File not found"},
      {"short configuration file",
       [](MonitorFixture& f) { WriteFile(f.prog() + "TALLIVOS.CFG", std::string(499, ' ')); }, "1",
       "Error reading configuration file - Input past end"},
      {"no WILDCAT.EXE",
       [](MonitorFixture& f) { std::filesystem::remove(f.wc() + "WILDCAT.EXE"); }, "1",
       "Tallivos configuration not set."},
      {"no node", [](MonitorFixture&) {}, "", "Please set WCNODEID in the environment"},
      {"blank node", [](MonitorFixture&) {}, "   ", "Please set WCNODEID in the environment"},
      {"a name, not a number", [](MonitorFixture&) {}, "NODE1",
       "WCNODEID=\"NODE1\" is not a node number from 1 to 999"},
      {"node 0", [](MonitorFixture&) {}, "0", "WCNODEID=\"0\" is not a node number from 1 to 999"},
      {"past 999", [](MonitorFixture&) {}, " 1000", "WCNODEID=\"1000\" is not a node number from 1 to 999"},
      {"a sign", [](MonitorFixture&) {}, "-1", "WCNODEID=\"-1\" is not a node number from 1 to 999"},
      {"no MAKEWILD.DAT",
       [](MonitorFixture& f) {
         f.Call(1, "ALICE WONG");
         std::filesystem::remove(f.wc() + "MAKEWILD.DAT");
       },
       "1", ""},
      {"no NODEINFO.DAT",
       [](MonitorFixture& f) {
         f.Call(1, "ALICE WONG");
         std::filesystem::remove(simbbs::NodeInfoPath(f.wc()));
       },
       "1", "[NODEINFO.DAT] - File not found"},
      {"no work area",
       [](MonitorFixture& f) {
         f.Call(1, "ALICE WONG");
         std::filesystem::remove_all(f.wc() + "WCWORK/NODE1");
       },
       "1", "Error changing to Wildcat work area."},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    c.arrange(*this);
    RunOutput r = RunMonitor(c.node);
    ASSERT_FALSE(r.lines.empty());
    std::string expected = c.line.empty() ? "[ " + wc() + "MAKEWILD.DAT ]  - File not found" : c.line;
    EXPECT_EQ(r.lines.back(), expected);
    EXPECT_TRUE(TalboardCalls().empty());
  }
}

TEST_F(MonitorRunTest, FirstDropOfACaller) {
  Call(1, "ALICE WONG");
  RunOutput r = RunMonitor("1");
  EXPECT_EQ(r.lines, Lines({"Tallivos detect user drop carrier",
                            "Number of Drop Carrier(s): 01",
                            "Date of last drop: " + DateText(),
                            "Delete user ............. BYPASS",
                            "Disable user ............ BYPASS",
                            "Change profile .......... BYPASS",
                            "Create USER2.BBS......... BYPASS",
                            "Updating top 10 user display file"}));
  std::string date = DateText();
  std::string shortDate = date.substr(0, 6) + date.substr(8, 2);
  EXPECT_EQ(RunLog("TALLIVOS.001"),
            Lines({kRule,
                   "hh:mm (" + shortDate + ") Activate TALLIVOS for ALICE WONG",
                   "      This is the first time the user drop carrier",
                   "      Action taken:",
                   "           --> Delete user ............. BYPASS",
                   "           --> Disable user ............ BYPASS",
                   "           --> Change profile .......... BYPASS",
                   "           --> Create USER2.BBS ........ BYPASS"}));
  DropState s = DropRecords();
  std::string name = PadRight("ALICE WONG", 25);
  EXPECT_EQ(s.records, Lines({" " + name + Day5(Today()) + "01"}));
  EXPECT_EQ(s.names, (Keys{{name, 1}}));
  EXPECT_EQ(s.counts, (Keys{{"01" + name, 1}}));
  EXPECT_EQ(TalboardCalls(), Lines({"MOZIBURN"}));
  // The look-up ran in the node's work area with the caller's name.
  std::vector<simbbs::JournalEntry> journal = Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].tail, "/1 " + wc());
  EXPECT_EQ(journal[0].cwd, wc() + "WCWORK/NODE1/");
  EXPECT_EQ(journal[0].exchange.at("KEMBRIX3.NAM"), "ALICE WONG\r\n");
}

// The caller's name goes to the look-up utility as one line, which the
// utility reads up to the first line end (or, under DOS, Ctrl-Z). A name in
// NODEINFO.DAT holding a control character could so have another user looked
// up (here ALICE WONG, who exists); such a caller is never looked up. The run
// logs the name with its control characters shown and ends as for a name the
// user database does not know.
TEST_F(MonitorRunTest, CallerNameWithAControlCharacterIsNotLookedUp) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"ALICE WONG\nBOB MARTIN", "ALICE WONG^JBOB MARTIN"},
      {"ALICE WONG\r\nX", "ALICE WONG^M^JX"},
      {"ALICE WONG\r", "ALICE WONG^M"},
      {"ALICE WONG\x1a" "X", "ALICE WONG^ZX"},
      {"\tALICE WONG", "^IALICE WONG"},
      {"ALICE WONG\x1b[2J", "ALICE WONG^[[2J"},
      {"ALICE\x01WONG", "ALICE^AWONG"},
      {"ALICE WONG\x1f", "ALICE WONG^_"},
      {std::string("ALICE WONG\0", 11), "ALICE WONG^@"},
      {"ALICE WONG\x7f", "ALICE WONG^?"},
  };
  const std::string date = DateText();
  const std::string shortDate = date.substr(0, 6) + date.substr(8, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Reset();
    Call(1, "ALICE WONG");
    ASSERT_TRUE(simbbs::SetNodeCaller(wc(), 1, c.name).ok());
    RunOutput r = RunMonitor("1");
    const std::string line = "User Name: " + c.shown + " does not exist in Wildcat data base";
    EXPECT_EQ(r.lines, Lines({"Tallivos detect user drop carrier", line}));
    EXPECT_EQ(RunLog("TALLIVOS.001"),
              Lines({kRule, "hh:mm (" + shortDate + ") Activate TALLIVOS for " + c.shown,
                     "hh:mm (" + date.substr(0, 5) + "): " + line}));
    EXPECT_TRUE(Journal().empty());  // no look-up, no other utility
    EXPECT_TRUE(DropRecords().records.empty());
    EXPECT_TRUE(TalboardCalls().empty());
  }
}

// Letters of code page 437 above 127 are ordinary: such a caller is looked up
// and counted under the name exactly as NODEINFO.DAT holds it.
TEST_F(MonitorRunTest, CallerNameWithCodePage437LettersIsLookedUp) {
  const std::string names[] = {
      "FRAN\x80OIS M\x9aLLER",        // Ç, Ü
      "JOS\x90 PE\xa5" "A",           // É, Ñ
      "\x8e" "SA \x99STR\x94M \xe1",  // Ä, Ö, ö, ß
  };
  const std::string date = DateText();
  const std::string shortDate = date.substr(0, 6) + date.substr(8, 2);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Reset();
    simbbs::NewUser user;
    user.name = name;
    ASSERT_TRUE(simbbs::AddUser(wc(), user).ok());
    Call(1, name);
    RunOutput r = RunMonitor("1");
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[1], "Number of Drop Carrier(s): 01");
    std::vector<std::string> log = RunLog("TALLIVOS.001");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "hh:mm (" + shortDate + ") Activate TALLIVOS for " + name);
    std::vector<simbbs::JournalEntry> journal = Journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal[0].exchange.at("KEMBRIX3.NAM"), name + "\r\n");
    EXPECT_EQ(DropRecords().names, (Keys{{PadRight(name, 25), 1}}));
  }
}

TEST_F(MonitorRunTest, KnownCallerCountsUpAndOthersStayInOrder) {
  AddDropRecord("BOB MARTIN", Today() - 3, 4);
  AddDropRecord("ALICE WONG", Today() - 10, 21);
  Call(1, "ALICE WONG");
  RunOutput r = RunMonitor("1");
  std::string previous = NumToDate(Today() - 10);
  ASSERT_GE(r.lines.size(), 3u);
  EXPECT_EQ(r.lines[1], "Number of Drop Carrier(s): 22");
  EXPECT_EQ(r.lines[2], "Date of last drop: " + previous);
  std::vector<std::string> log = RunLog("TALLIVOS.001");
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[2], "      The last time user drop carrier was on " + previous);
  EXPECT_EQ(log[3], "      This is the 22'nd times the user drop carrier");
  EXPECT_EQ(log[4], "      Action taken:");

  DropState s = DropRecords();
  std::string alice = PadRight("ALICE WONG", 25);
  std::string bob = PadRight("BOB MARTIN", 25);
  EXPECT_EQ(s.records, Lines({" " + bob + Day5(Today() - 3) + "04", " " + alice + Day5(Today()) + "22"}));
  EXPECT_EQ(s.names, (Keys{{alice, 2}, {bob, 1}}));
  EXPECT_EQ(s.counts, (Keys{{"04" + bob, 1}, {"22" + alice, 2}}));
}

TEST_F(MonitorRunTest, ResetAndCap) {
  struct Case {
    const char* what;
    int resetDays;
    int daysAgo;
    int oldCount;
    std::string count;
    std::string line;
  } cases[] = {
      {"one day past the period", 30, 31, 7, "01", "      User number of drops was reset to 1"},
      {"last day of the period", 30, 30, 7, "08", "      This is the 8'th times the user drop carrier"},
      {"period 0, same day", 0, 0, 1, "02", "      This is the 2'nd times the user drop carrier"},
      {"cap", 90, 1, 99, "99", "      The user has drop carrier more than 99 times"},
      {"to the cap", 90, 1, 98, "99", "      This is the 99'th times the user drop carrier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    ConfigRecord config = Config();
    config.resetDays = ResetDaysField(c.resetDays);
    SetConfig(config);
    AddDropRecord("ALICE WONG", Today() - c.daysAgo, c.oldCount);
    Call(1, "ALICE WONG");
    RunOutput r = RunMonitor("1");
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[1], "Number of Drop Carrier(s): " + c.count);
    std::vector<std::string> log = RunLog("TALLIVOS.001");
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[3], c.line);
    DropState s = DropRecords();
    std::string alice = PadRight("ALICE WONG", 25);
    EXPECT_EQ(s.records, Lines({" " + alice + Day5(Today()) + c.count}));
    EXPECT_EQ(s.counts, (Keys{{c.count + alice, 1}}));
  }
}

TEST_F(MonitorRunTest, BlankDayFieldCountsAsDayZero) {
  AddDropRecordRaw(" " + PadRight("ALICE WONG", 25) + "     " + "05");
  Call(1, "ALICE WONG");
  RunOutput r = RunMonitor("1");
  ASSERT_GE(r.lines.size(), 3u);
  EXPECT_EQ(r.lines[1], "Number of Drop Carrier(s): 01");
  EXPECT_EQ(r.lines[2], "Date of last drop: 12-31-1979");
}

TEST_F(MonitorRunTest, NodeNaming) {
  // Written with blanks or leading zeros, a node is the same node for its
  // log, its work area and its mark.
  for (const auto& [node, written] : std::vector<std::pair<std::string, std::string>>{
           {"7", " 7 "}, {"12", "12"}, {"7", "07"}, {"12", "0012"}}) {
    SCOPED_TRACE(written);
    Reset();
    Call(std::stoi(node), "ALICE WONG");
    RunOutput r = RunMonitor(written);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.front(), "Tallivos detect user drop carrier");
    std::string suffix = node.size() == 1 ? "00" + node : "0" + node;
    EXPECT_TRUE(testkit::Exists(wc() + "TALLIVOS." + suffix));
    std::vector<simbbs::JournalEntry> journal = Journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal[0].cwd, wc() + "WCWORK/NODE" + node + "/");
    // The node's mark is record n of NODEMARK.DBF.
    std::string mark;
    ASSERT_TRUE(ReadNodeMark(std::stoi(node), mark));
    EXPECT_EQ(mark, " " + RightAligned(static_cast<long>(std::filesystem::file_size(wc() + "ACTIVITY." + suffix)), 9));
  }
}

TEST_F(MonitorRunTest, CombinedLogGetsTheLinesWithoutDate) {
  ConfigRecord config = Config();
  config.combineLogs = "Y";
  SetConfig(config);
  Call(1, "ALICE WONG");
  std::string before = ReadFile(wc() + "ACTIVITY.001");
  RunMonitor("1");
  std::string after = ReadFile(wc() + "ACTIVITY.001");
  ASSERT_EQ(after.substr(0, before.size()), before);
  std::vector<std::string> added = Mask(SplitCrLf(after.substr(before.size())));
  ASSERT_GE(added.size(), 2u);
  EXPECT_EQ(added[0], kRule);
  EXPECT_EQ(added[1], "hh:mm Activate TALLIVOS for ALICE WONG");
  EXPECT_FALSE(testkit::Exists(wc() + "TALLIVOS.001"));
  // The monitor's own lines make the log grow; the next run sees no drop.
  EXPECT_EQ(RunMonitor("1").lines, Lines({"User did not drop carrier"}));
}

// Node 0 has no record of its own in NODEMARK.DBF: it used to append a new
// mark every run. It is no node number, and the run stops before the table.
TEST_F(MonitorRunTest, NodeZeroIsRefusedAndAddsNoMark) {
  ASSERT_TRUE(WriteFile(wc() + "ACTIVITY.000", std::string(100, 'x') + "\r\n"));
  int before = NodeMarkCount();
  EXPECT_EQ(RunMonitor("0").lines.back(), "WCNODEID=\"0\" is not a node number from 1 to 999");
  RunMonitor("0");
  EXPECT_EQ(NodeMarkCount(), before);
}

}  // namespace
}  // namespace tal
