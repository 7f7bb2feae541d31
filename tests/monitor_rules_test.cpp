// The monitor's rules that do not need files: ordinal texts, the counting
// of one drop, the decision table, the action entry, the comment macros and
// the texts of the notice step.
#include <gtest/gtest.h>

#include <string>

#include "data/records.h"
#include "dbase/dbase.h"
#include "dos/files.h"
#include "monitor/actions.h"
#include "monitor/drop_update.h"
#include "monitor/notice.h"
#include "monitor/run.h"

namespace tal {
namespace {

// Only 11, 12 and 13 break the last-digit rule and take 'th; from 21 on, a last digit of 1, 2 or 3
// gives 'st, 'nd or 'rd again, and only the 'st text says "time" rather than "times".
TEST(MonitorRulesTest, OrdinalTexts) {
  const std::string st = "'st time the user drop carrier";
  const std::string nd = "'nd times the user drop carrier";
  const std::string rd = "'rd times the user drop carrier";
  const std::string th = "'th times the user drop carrier";
  struct Case {
    int n;
    std::string text;
  } cases[] = {{1, st},  {2, nd},  {3, rd},  {4, th},  {5, th},  {10, th}, {11, th},
               {12, th}, {13, th}, {14, th}, {21, st}, {22, nd}, {23, rd}, {31, st},
               {42, nd}, {53, rd}, {91, st}, {92, nd}, {93, rd}, {99, th}};
  for (const Case& c : cases) EXPECT_EQ(OrdinalText(c.n), c.text) << c.n;
}

// CountKnownCaller counts on while today minus the previous day is at most resetDays and restarts
// at 1 past it: with a period of 90, day 16910 (90 days back) gives 4 to 5, but day 16909 gives 1.
TEST(MonitorRulesTest, CountingOneDrop) {
  // Days are plain day numbers here, so a blank day field (0) lies 17000 days back and always
  // resets.
  const long today = 17000;
  struct Case {
    const char* what;
    int oldCount;
    long previousDay;
    long resetDays;
    int count;
    std::string lastLine;
  } cases[] = {
      {"counts up", 4, today - 3, 90, 5, "      This is the 5'th times the user drop carrier"},
      {"eleventh", 10, today, 90, 11, "      This is the 11'th times the user drop carrier"},
      {"twenty-second", 21, today, 90, 22, "      This is the 22'nd times the user drop carrier"},
      {"last day of the period", 4, today - 90, 90, 5,
       "      This is the 5'th times the user drop carrier"},
      {"one day past the period", 4, today - 91, 90, 1, "      User number of drops was reset to 1"},
      {"period 0, same day", 1, today, 0, 2, "      This is the 2'nd times the user drop carrier"},
      {"period 0, later day", 7, today - 1, 0, 1, "      User number of drops was reset to 1"},
      {"ninety-nine stays", 99, today, 90, 99, "      The user has drop carrier more than 99 times"},
      {"ninety-eight to ninety-nine", 98, today, 90, 99,
       "      This is the 99'th times the user drop carrier"},
      {"blank day field", 5, 0, 90, 1, "      User number of drops was reset to 1"},
  };
  // Every case gives exactly two log lines: the previous date exactly as passed in, then the
  // ordinal, reset or cap line.
  for (const Case& c : cases) {
    CountStep step = CountKnownCaller(c.oldCount, c.previousDay, today, c.resetDays, "01-02-2026");
    EXPECT_EQ(step.count, c.count) << c.what;
    ASSERT_EQ(step.logLines.size(), 2u) << c.what;
    EXPECT_EQ(step.logLines[0], "      The last time user drop carrier was on 01-02-2026") << c.what;
    EXPECT_EQ(step.logLines[1], c.lastLine) << c.what;
  }
}

// Delete wins outright and writes nothing back. A threshold of 0 never fires, and a count past a
// threshold still fires it, as 5 against delete-at 3 shows.
TEST(MonitorRulesTest, DecisionTable) {
  struct Case {
    int count, deleteAt, disableAt;
    bool profile;
    bool del, disable, change, writeBack;
  } cases[] = {
      // delete threshold reached: delete and nothing else
      {3, 3, 2, true, true, false, false, false},
      {5, 3, 0, false, true, false, false, false},
      {99, 99, 0, false, true, false, false, false},
      // disable threshold reached
      {2, 3, 2, false, false, true, false, true},
      {2, 3, 2, true, false, true, true, true},
      {4, 0, 2, false, false, true, false, true},
      // only a new profile
      {1, 3, 2, true, false, false, true, true},
      {7, 0, 0, true, false, false, true, true},
      // nothing: no write-back
      {1, 3, 2, false, false, false, false, false},
      {50, 0, 0, false, false, false, false, false},
  };
  // For example, count 2 with delete-at 3, disable-at 2 and a profile gives no delete, a disable,
  // a profile change, and so a write-back.
  for (const Case& c : cases) {
    Decision d = Decide(c.count, c.deleteAt, c.disableAt, c.profile);
    std::string what = "c=" + std::to_string(c.count) + " D=" + std::to_string(c.deleteAt) +
                       " L=" + std::to_string(c.disableAt) + " profile=" + std::to_string(c.profile);
    EXPECT_EQ(d.deleteUser, c.del) << what;
    EXPECT_EQ(d.disableUser, c.disable) << what;
    EXPECT_EQ(d.changeProfile, c.change) << what;
    EXPECT_EQ(d.writeBack, c.writeBack) << what;
  }
}

TEST(MonitorRulesTest, ActionEntryOfDropNumber) {
  // The head is a blank, a 10-column profile name, then two 2-digit fields read as delete-at "03"
  // and disable-at "02".
  std::string record = " NORMAL    0302";
  record.resize(kProfileRecordLength, ' ');
  auto putEntry = [&](int d, const std::string& entry) {
    // Drop d's 34-byte entry starts at 15 + (d-1)*34: drop 2 at 49, drop 99 at 3347. Each entry
    // holds header, comment and message in 8 columns each, then a 10-column new profile.
    record.replace(15 + static_cast<size_t>(d - 1) * 34, entry.size(), entry);
  };
  putEntry(1, "WARN    FIRST   N/A     ");
  putEntry(2, "HDR*    N/A             LIMITED   ");
  putEntry(99, "LAST    LASTC   LASTM   GONE      ");
  // Trailing blanks are trimmed, an all-blank new profile reads as "", and a literal N/A is kept
  // as text.
  ActionPlan one = PlanFromRecord(record, 1);
  EXPECT_EQ(one.deleteAt2, "03");
  EXPECT_EQ(one.disableAt2, "02");
  EXPECT_EQ(one.deleteAt, 3);
  EXPECT_EQ(one.disableAt, 2);
  EXPECT_EQ(one.header, "WARN");
  EXPECT_EQ(one.comment, "FIRST");
  EXPECT_EQ(one.message, "N/A");
  EXPECT_EQ(one.newProfile, "");
  ActionPlan two = PlanFromRecord(record, 2);
  EXPECT_EQ(two.header, "HDR*");
  EXPECT_EQ(two.newProfile, "LIMITED");
  ActionPlan last = PlanFromRecord(record, 99);
  EXPECT_EQ(last.message, "LASTM");
  EXPECT_EQ(last.newProfile, "GONE");
  // A record cut short reads as blanks.
  ActionPlan shortRecord = PlanFromRecord(" NORMAL    0000", 50);
  EXPECT_EQ(shortRecord.header, "");
  EXPECT_EQ(shortRecord.deleteAt, 0);
}

TEST(MonitorRulesTest, Macros) {
  // The count is padded to three digits. The fourth and fifth values feed @K@ and @L@, and "00"
  // there shows as N/A.
  MacroValues v = MakeMacroValues("05", "01-02-2026", "04-02-2026", "10", "00");
  struct Case {
    std::string line, expanded;
  } cases[] = {
      {"Drop @D@ of @K@", "Drop 005 of 010"},
      {"@D@@D@", "005005"},
      {"Disable at @L@", "Disable at N/A"},
      {"Last @LASTDROP@, reset @RESETDAY@", "Last 01-02-2026, reset 04-02-2026"},
      {"@d@ and @D", "@d@ and @D"},
      {"@CLS@@D@@PAUSE@", "@CLS@005@PAUSE@"},
      {"", ""},
  };
  // Matching is exact and case-sensitive: @d@, a lone @D and unknown names such as @CLS@ pass
  // through unchanged.
  for (const Case& c : cases) EXPECT_EQ(ExpandMacros(c.line, v), c.expanded) << c.line;

  // Here @K@ gets "00" and shows N/A, while @L@ gets "07" and shows 007.
  MacroValues never = MakeMacroValues("05", "", "", "00", "07");
  EXPECT_EQ(ExpandMacros("Drop @D@ of @K@, off at @L@", never), "Drop 005 of N/A, off at 007");
  // An inserted value is not searched again for the same macro.
  EXPECT_EQ(ReplaceMacro("x@A@y@A@", "@A@", "@A@@A@"), "x@A@@A@y@A@@A@");
}

TEST(MonitorRulesTest, CreateUserTexts) {
  // The dot run shrinks as the number grows. The log text keeps one blank after the name and one
  // before the result; the screen text has none and is always 25 characters.
  EXPECT_EQ(CreateUserLogText("123"), "           --> Create USER123.BBS ...... ");
  EXPECT_EQ(CreateUserScreenText("123"), "Create USER123.BBS.......");
  EXPECT_EQ(CreateUserScreenText("9999"), "Create USER9999.BBS......");
  EXPECT_EQ(CreateUserLogText("9999"), "           --> Create USER9999.BBS ..... ");

  // When both the header and the comment are N/A, both forms say BYPASS. Otherwise the log names
  // both, putting NO HEADER or NO COMMENT for an N/A one.
  EXPECT_EQ(CreateUserLogLine("123", "N/A", "N/A"), "           --> Create USER123.BBS ...... BYPASS");
  EXPECT_EQ(CreateUserScreenLine("123", "N/A", "N/A"), "Create USER123.BBS....... BYPASS");
  EXPECT_EQ(CreateUserLogLine("123", "WARN.HDR", "FIRST.CMT"),
            "           --> Create USER123.BBS ...... WARN.HDR and FIRST.CMT");
  // The screen form shows one name only: the comment when there is one, else the header.
  EXPECT_EQ(CreateUserScreenLine("123", "WARN.HDR", "FIRST.CMT"), "Create USER123.BBS....... FIRST.CMT");
  EXPECT_EQ(CreateUserLogLine("123", "N/A", "FIRST.CMT"),
            "           --> Create USER123.BBS ...... NO HEADER and FIRST.CMT");
  EXPECT_EQ(CreateUserLogLine("123", "WARN.HDR", "N/A"),
            "           --> Create USER123.BBS ...... WARN.HDR and NO COMMENT");
  EXPECT_EQ(CreateUserScreenLine("123", "WARN.HDR", "N/A"), "Create USER123.BBS....... WARN.HDR");
  EXPECT_EQ(DisplayFileName("123"), "USER123.BBS");
}

TEST(MonitorRulesTest, MessageRequestLines) {
  MessageRequest r;
  // ASCII letters are upper-cased in the sysop name line, while the byte above 127 stays as it is.
  r.sysopName = "Morgan Reyes-\x84t";
  r.sysopRef = "MORGANR";
  r.userField2 = "Ann Lee";
  r.userField16 = "ANNLEE";
  r.dateText = "03-07-2026";
  r.timeText = "09:05:07";
  r.messageFile = "WARN.IMP";
  // The date becomes MM/DD/YY with the time after it, and the message file is given as "<<" plus
  // its name. User fields pass through unchanged.
  std::vector<std::string> expected = {
      "1", "MORGAN REYES-\x84T", "MORGANR", "Ann Lee", "ANNLEE", "Please log off normally",
      "03/07/26 09:05:07", "  /  /     :  :", "YES", "YES", "NO", "NO", "NO", "NO", "NO",
      "NO", "NO", "NO", "NO", "0", "0", "", "", "", "<<WARN.IMP", "",
      "-- Posted by the drop carrier monitor of this BBS."};
  EXPECT_EQ(MessageRequestLines(r), expected);
}

}  // namespace
}  // namespace tal
