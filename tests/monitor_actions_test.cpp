// The actions of a handled drop, run through the installed TALLIVOS: the
// decision table, the write-back, the display file and the message, and
// every failure text of the user look-up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos/dates.h"
#include "tests/monitor_fixture.h"
#include "tests/testkit/testkit.h"
#include "tools/simbbs/simbbs.h"

namespace tal {
namespace {

using namespace monitortest;
using testkit::ReadFile;
using testkit::WriteFile;

// Fixture for the drop-action tests: a MonitorFixture plus helpers that break one utility action,
// list the utility calls in order, and rebuild the user record and the write-back bytes the
// monitor is expected to produce.
class MonitorActionsTest : public MonitorFixture {
 protected:
  // Makes KEMBRIX3.EXE end with `code` for one action ("/D" or "/U") and
  // behave normally otherwise.
  void FailUtilityAction(const std::string& action, int code) {
    // The real utility is moved aside first, so the wrapper written next under the old name does
    // not overwrite it and can still hand every other action to it.
    std::filesystem::rename(wc() + "KEMBRIX3.EXE", wc() + "REAL3.EXE");
    // The wrapper script exits with `code` only when its first argument equals `action`; for
    // anything else it runs REAL3.EXE from its own directory with the same arguments. For example,
    // FailUtilityAction("/D", 7) makes "/D" end with 7, while "/1" and "/U" still run normally.
    ASSERT_TRUE(WriteFile(wc() + "KEMBRIX3.EXE",
                          "#!/bin/sh\n[ \"$1\" = \"" + action + "\" ] && exit " + std::to_string(code) +
                              "\nexec \"$(dirname \"$0\")/REAL3.EXE\" \"$@\"\n"));
    // Without the execute bit the monitor could not start the wrapper at all; the 0644 case
    // further down shows that start failing with "Permission denied".
    chmod((wc() + "KEMBRIX3.EXE").c_str(), 0755);
  }

  // Each utility call is given as program name, a blank and its argument tail, in journal order,
  // such as "KEMBRIX3.EXE /1 <dir>". Comparing these lists shows which actions ran and in what
  // order.
  std::vector<std::string> Tails() {
    std::vector<std::string> tails;
    for (const simbbs::JournalEntry& e : Journal()) tails.push_back(e.program + " " + e.tail);
    return tails;
  }

  // The fields as the monitor holds them: each trimmed of blanks.
  static simbbs::User Trimmed(simbbs::User user) {
    // Works on a copy, so the caller's record stays as the board stored it, padding included.
    for (std::string& field : user.fields) {
      size_t b = field.find_first_not_of(' ');
      size_t e = field.find_last_not_of(' ');
      // If no non-blank character is found, the field is all blanks (or empty) and becomes "".
      // Otherwise it keeps b..e inclusive: "  NORMAL " gives b=2 and e=7, which is substr(2, 6) =
      // "NORMAL".
      field = b == std::string::npos ? "" : field.substr(b, e - b + 1);
    }
    return user;
  }

  // The user's 62 fields as the monitor writes them back.
  static std::string Answer(const simbbs::User& user) {
    std::string bytes;
    // Every field, the last one included, ends in CR LF; the number of lines is however many
    // fields the record holds.
    for (const std::string& field : user.fields) bytes += field + "\r\n";
    return bytes;
  }

  std::string DisplayFile(const std::string& subdir, const std::string& name) {
    // The path is a plain concatenation, so `subdir` must end in a slash, as in "DISP/MAIN/".
    return ReadFile(wc() + subdir + name);
  }

  // The status lines after the two lines of the count.
  static std::vector<std::string> ActionLines(const RunOutput& r) {
    // Skips the first three screen lines. With fewer than three lines there are no action lines,
    // and an empty list is returned.
    if (r.lines.size() < 3) return {};
    return std::vector<std::string>(r.lines.begin() + 3, r.lines.end());
  }
};

// Delete threshold 3 and one stored record with count 2: this call makes the count 3, so the user
// is deleted. No write-back (/U) follows, and the count-3 display rule produces no USER2.BBS.
TEST_F(MonitorActionsTest, DeleteAtTheThreshold) {
  SetProfile("NORMAL", 3, 2, {{3, {"WARN", "", "", "TWIT"}}});
  AddDropRecord("ALICE WONG", Today(), 2);
  Call(1, "ALICE WONG");
  RunOutput r = RunMonitor("1");
  EXPECT_EQ(ActionLines(r), Lines({"Delete user ............. YES", "Updating top 10 user display file"}));
  std::vector<std::string> log = RunLog("TALLIVOS.001");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
            Lines({"      Action taken:", "           --> Delete user ............. YES"}));
  // Only the look-up (/1) and the delete (/D) reach the utility.
  EXPECT_EQ(Tails(), Lines({"KEMBRIX3.EXE /1 " + wc(), "KEMBRIX3.EXE /D " + wc()}));
  EXPECT_FALSE(simbbs::FindUser(wc(), "ALICE WONG").has_value());
  EXPECT_FALSE(testkit::Exists(wc() + "DISP/MAIN/USER2.BBS"));
  // The top-10 generator still runs once after a delete.
  EXPECT_EQ(TalboardCalls(), Lines({"MOZIBURN"}));
  // The drop record stays.
  EXPECT_EQ(DropRecords().records, Lines({" " + PadRight("ALICE WONG", 25) + Day5(Today()) + "03"}));
}

// Trial mode counts and logs, and applies nothing: no delete, no update of
// the account, no display file, no message; the log says what would have
// been done.
TEST_F(MonitorActionsTest, TrialModeLogsWhatItWouldDo) {
  // Passed to RunMonitor as an extra environment variable for that one run.
  const std::map<std::string, std::string> trial = {{"TALLIVOS_TRIAL", "yes"}};
  // The delete threshold.
  SetProfile("NORMAL", 3, 0, {});
  AddDropRecord("ALICE WONG", Today(), 2);
  Call(1, "ALICE WONG");
  RunOutput r = RunMonitor("1", trial);
  EXPECT_EQ(ActionLines(r), Lines({"Delete user ............. YES (trial: not done)",
                                   "Updating top 10 user display file"}));
  std::vector<std::string> log = RunLog("TALLIVOS.001");
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            Lines({"      Action taken:", "      Trial mode: what follows is logged, not done",
                   "           --> Delete user ............. YES (trial: not done)"}));
  // Only the look-up ran, and the user record is untouched.
  EXPECT_EQ(Tails(), Lines({"KEMBRIX3.EXE /1 " + wc()}));
  EXPECT_TRUE(simbbs::FindUser(wc(), "ALICE WONG").has_value());
  EXPECT_EQ(DropRecords().records, Lines({" " + PadRight("ALICE WONG", 25) + Day5(Today()) + "03"}));

  // Disable, a new profile and a notice.
  Reset();
  // Disable at count 1, and a count-1 rule with header WARN and new profile TWIT; no stored
  // record, so this call is count 1.
  SetProfile("NORMAL", 0, 1, {{1, {"WARN", "", "", "TWIT"}}});
  ASSERT_TRUE(WriteFile(prog() + "WARN.HDR", "Hello\r\n"));
  Call(1, "ALICE WONG");
  r = RunMonitor("1", trial);
  EXPECT_EQ(ActionLines(r),
            Lines({"Delete user ............. BYPASS",
                   "Disable user ............ YES (trial: not done)",
                   "Change profile .......... TWIT (trial: not done)",
                   "Create USER2.BBS......... WARN.HDR (trial: not done)",
                   "Updating top 10 user display file"}));
  EXPECT_EQ(Tails(), Lines({"KEMBRIX3.EXE /1 " + wc()}));
  EXPECT_FALSE(testkit::Exists(wc() + "DISP/MAIN/USER2.BBS"));
  // Field 8 holds the profile; it keeps NORMAL because trial mode wrote nothing back.
  EXPECT_EQ(simbbs::FindUser(wc(), "ALICE WONG")->field(8), "NORMAL");

  // A message instead of a display file.
  Reset();
  // HANNA BERG's record number is above 9999, so the count-1 rule's message BYE is what applies.
  // The log line spells "User" with a capital U, unlike the screen line.
  SetProfile("NORMAL", 0, 0, {{1, {"", "", "BYE", ""}}});
  ASSERT_TRUE(WriteFile(prog() + "BYE.IMP", "Bye\r\n"));
  Call(1, "HANNA BERG");
  r = RunMonitor("1", trial);
  EXPECT_EQ(RunLog("TALLIVOS.001").back(),
            "           --> Sending User a message... BYE.IMP (trial: not done)");
  EXPECT_EQ(Tails(), Lines({"KEMBRIX3.EXE /1 " + wc()}));
}

// Delete threshold 1 deletes on the first drop. The wrapped /D exits 7, which is reported as
// ERROR, and the run still reaches the generator.
TEST_F(MonitorActionsTest, FailedDeleteIsReportedAndTheRunEndsNormally) {
  SetProfile("NORMAL", 1, 0, {});
  FailUtilityAction("/D", 7);
  Call(1, "ALICE WONG");
  RunOutput r = RunMonitor("1");
  EXPECT_EQ(ActionLines(r), Lines({"Delete user ............. ERROR", "Updating top 10 user display file"}));
  EXPECT_EQ(RunLog("TALLIVOS.001").back(), "           --> Delete user ............. ERROR");
  EXPECT_EQ(TalboardCalls(), Lines({"MOZIBURN"}));
}

// Each row sets the thresholds and stores `oldCount` earlier drops, so this call is drop
// oldCount+1. For example, in the first row one stored drop makes this call count 2, which meets
// disable 2 but not delete 3.
TEST_F(MonitorActionsTest, DecisionRowsWithoutDelete) {
  struct Case {
    const char* what;
    int deleteAt, disableAt, oldCount;
    std::string newProfile;
    std::vector<std::string> lines;
    bool writeBack;
  } cases[] = {
      {"disable, D=3 L=2 c=2", 3, 2, 1, "",
       {"Delete user ............. BYPASS", "Disable user ............ YES",
        "Change profile .......... BYPASS"},
       true},
      {"disable and new profile", 0, 1, 0, "TWIT",
       {"Delete user ............. BYPASS", "Disable user ............ YES",
        "Change profile .......... TWIT"},
       true},
      {"new profile only", 5, 4, 0, "LIMITED",
       {"Delete user ............. BYPASS", "Disable user ............ BYPASS",
        "Change profile .......... LIMITED"},
       true},
      {"nothing", 5, 4, 0, "",
       {"Delete user ............. BYPASS", "Disable user ............ BYPASS",
        "Change profile .......... BYPASS"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    // The rule is keyed at oldCount+1 so that it fires on exactly this call. Its fourth entry is
    // the new profile.
    SetProfile("NORMAL", c.deleteAt, c.disableAt, {{c.oldCount + 1, {"", "", "", c.newProfile}}});
    // With oldCount 0 no record is stored, and the call becomes drop 1.
    if (c.oldCount > 0) AddDropRecord("ALICE WONG", Today(), c.oldCount);
    // Snapshot taken before the run, both for the expected write-back and for the unchanged case.
    simbbs::User before = User("ALICE WONG");
    Call(1, "ALICE WONG");
    RunOutput r = RunMonitor("1");
    std::vector<std::string> expected = c.lines;
    expected.push_back("Create USER2.BBS......... BYPASS");
    expected.push_back("Updating top 10 user display file");
    EXPECT_EQ(ActionLines(r), expected);

    std::vector<simbbs::JournalEntry> journal = Journal();
    // Expected record: the trimmed fields, then field 37 set to "YES" on disable and field 8 set
    // to the new profile.
    simbbs::User after = Trimmed(before);
    // lines[1] is the "Disable user" line of the row.
    if (c.lines[1].ends_with("YES")) after.field(37) = "YES";
    if (!c.newProfile.empty()) after.field(8) = c.newProfile;
    // A write-back is the second utility call (/U); its KEMBRIX3.TXT exchange must match
    // Answer(after) byte for byte, and the stored record must match the expected fields.
    if (c.writeBack) {
      ASSERT_EQ(journal.size(), 2u);
      EXPECT_EQ(journal[1].tail, "/U " + wc());
      EXPECT_EQ(journal[1].exchange.at("KEMBRIX3.TXT"), Answer(after));
      EXPECT_EQ(User("ALICE WONG").fields, after.fields);
    } else {
      // Nothing changed: only the look-up ran, and the stored record keeps its original, untrimmed
      // fields.
      EXPECT_EQ(journal.size(), 1u);
      EXPECT_EQ(User("ALICE WONG").fields, before.fields);
    }
  }
}

// Disable at 1 forces a write-back, and the wrapped /U exits 5. The run stops with the error line,
// and the generator never starts.
TEST_F(MonitorActionsTest, FailedWriteBackIsFatal) {
  SetProfile("NORMAL", 0, 1, {});
  FailUtilityAction("/U", 5);
  Call(1, "ALICE WONG");
  RunOutput r = RunMonitor("1");
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back(), "Error updating user record");
  std::string date = DateText();
  // Fatal errors are logged as "hh:mm (" plus the first five characters of DateText() plus "): "
  // and the text.
  EXPECT_EQ(RunLog("TALLIVOS.001").back(), "hh:mm (" + date.substr(0, 5) + "): Error updating user record");
  EXPECT_TRUE(TalboardCalls().empty());
  // The drop was counted all the same.
  EXPECT_EQ(DropRecords().records.size(), 1u);
}

TEST_F(MonitorActionsTest, DisplayFileWithMacros) {
  SetProfile("NORMAL", 10, 0, {{1, {"WARN", "WARN", "", ""}}});
  ASSERT_TRUE(WriteFile(prog() + "WARN.HDR", "@CLS@Hello @FIRST@\r\nHeader @D@ stays\r\n"));
  ASSERT_TRUE(WriteFile(prog() + "WARN.CMT",
                        "Drop @D@ of @K@\r\nDisabled at @L@ @D@@D@\r\nLast @LASTDROP@ reset @RESETDAY@"));
  ASSERT_TRUE(WriteFile(wc() + "DISP/MAIN/USER2.BBS", "an older notice that is replaced\r\n"));
  Call(1, "ALICE WONG");
  RunOutput r = RunMonitor("1");
  EXPECT_EQ(ActionLines(r), Lines({"Delete user ............. BYPASS", "Disable user ............ BYPASS",
                                   "Change profile .......... BYPASS", "Create USER2.BBS......... WARN.CMT",
                                   "Updating top 10 user display file"}));
  // The screen line names only the comment file, while the log names both files.
  EXPECT_EQ(RunLog("TALLIVOS.001").back(), "           --> Create USER2.BBS ........ WARN.HDR and WARN.CMT");
  std::string today = DateText();
  // @RESETDAY@ is expected to expand to the date 90 days after today.
  std::string reset = NumToDate(Today() + 90);
  // The header is copied as is (@CLS@, @FIRST@ and @D@ stay). In the comment, @D@ becomes the
  // count 001, @K@ the delete threshold 010 and @L@ N/A, since disable is 0. Every comment line,
  // the last included, gains CR LF. The whole file is framed by @NOSTOP@ and @PAUSE@.
  EXPECT_EQ(DisplayFile("DISP/MAIN/", "USER2.BBS"),
            "@NOSTOP@\r\n"
            "@CLS@Hello @FIRST@\r\nHeader @D@ stays\r\n"
            "\r\n"
            "\r\n"
            "Drop 001 of 010\r\nDisabled at N/A 001001\r\nLast " + today + " reset " + reset + "\r\n"
            "@PAUSE@\r\n");
}

// GREG HOLT on node 2 has four stored drops, so this call is drop 5 and meets the count-5 rule;
// his display file is USER123.BBS. The comment-only case shows @D@ as 005.
TEST_F(MonitorActionsTest, DisplayFileShapes) {
  struct Case {
    const char* what;
    std::string header, comment;
    std::string screen, log, bytes;
  } cases[] = {
      {"header only", "WARN", "", "Create USER123.BBS....... WARN.HDR",
       "           --> Create USER123.BBS ...... WARN.HDR and NO COMMENT",
       "@NOSTOP@\r\nH1\r\nH2\r\n\r\n\r\n@PAUSE@\r\n"},
      {"comment only", "", "WARN", "Create USER123.BBS....... WARN.CMT",
       "           --> Create USER123.BBS ...... NO HEADER and WARN.CMT",
       "@NOSTOP@\r\n\r\nC1 005\r\n@PAUSE@\r\n"},
      {"named files that do not exist", "GONE", "N/A", "Create USER123.BBS....... BYPASS",
       "           --> Create USER123.BBS ...... BYPASS", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    SetProfile("NORMAL", 0, 0, {{5, {c.header, c.comment, "", ""}}});
    ASSERT_TRUE(WriteFile(prog() + "WARN.HDR", "H1\r\nH2\r\n"));
    ASSERT_TRUE(WriteFile(prog() + "WARN.CMT", "C1 @D@\r\n"));
    AddDropRecord("GREG HOLT", Today(), 4);
    Call(2, "GREG HOLT");
    RunOutput r = RunMonitor("2");
    ASSERT_GE(r.lines.size(), 2u);
    // The second-to-last line is the display-file line, because the "Updating" line always comes
    // last.
    EXPECT_EQ(r.lines[r.lines.size() - 2], c.screen);
    EXPECT_EQ(RunLog("TALLIVOS.002").back(), c.log);
    if (c.bytes.empty()) {
      // A header that names a missing file, together with a comment of N/A, gives BYPASS and no
      // file at all.
      EXPECT_FALSE(testkit::Exists(wc() + "DISP/MAIN/USER123.BBS"));
    } else {
      EXPECT_EQ(DisplayFile("DISP/MAIN/", "USER123.BBS"), c.bytes);
    }
  }
}

TEST_F(MonitorActionsTest, WildcardHeaderPicksOneOfTheMatches) {
  // HDR* matches HDR1.HDR and HDR2.HDR but not HDR3.TXT, which lacks the .HDR extension.
  SetProfile("NORMAL", 0, 0, {{1, {"HDR*", "", "", ""}}});
  ASSERT_TRUE(WriteFile(prog() + "HDR1.HDR", "first\r\n"));
  ASSERT_TRUE(WriteFile(prog() + "HDR2.HDR", "second\r\n"));
  ASSERT_TRUE(WriteFile(prog() + "HDR3.TXT", "not a header\r\n"));
  Call(1, "ALICE WONG");
  RunOutput r = RunMonitor("1");
  std::string file = DisplayFile("DISP/MAIN/", "USER2.BBS");
  std::set<std::string> allowed = {"@NOSTOP@\r\nfirst\r\n\r\n\r\n@PAUSE@\r\n",
                                    "@NOSTOP@\r\nsecond\r\n\r\n\r\n@PAUSE@\r\n"};
  // Either match is accepted; the test does not fix which one the monitor picks.
  EXPECT_TRUE(allowed.count(file)) << file;
  // Whichever header landed in the file must be the one named on screen.
  std::string chosen = file.find("first") != std::string::npos ? "HDR1.HDR" : "HDR2.HDR";
  EXPECT_EQ(r.lines[r.lines.size() - 2], "Create USER2.BBS......... " + chosen);
}

TEST_F(MonitorActionsTest, AWildcardMatchingOneFileNamesThatFile) {
  SetProfile("NORMAL", 0, 0, {{1, {"HDR*", "", "", ""}}});
  ASSERT_TRUE(WriteFile(prog() + "HDR1.HDR", "only\r\n"));
  Call(1, "ALICE WONG");
  RunOutput r = RunMonitor("1");
  EXPECT_EQ(DisplayFile("DISP/MAIN/", "USER2.BBS"), "@NOSTOP@\r\nonly\r\n\r\n\r\n@PAUSE@\r\n");
  EXPECT_EQ(r.lines[r.lines.size() - 2], "Create USER2.BBS......... HDR1.HDR");
}

// Each row breaks one input the display-file step needs. Each error is fatal: it is the last
// screen line, it is logged with the time prefix, and no generator runs.
TEST_F(MonitorActionsTest, DisplayFileFailures) {
  struct Case {
    const char* what;
    std::function<void(MonitorActionsTest&)> arrange;
    std::string line;
  } cases[] = {
      {"empty header file",
       [](MonitorActionsTest& t) { WriteFile(t.prog() + "WARN.HDR", ""); },
       "Error reading [WARN.HDR] - Input past end"},
      {"header line of 300 characters",
       [](MonitorActionsTest& t) { WriteFile(t.prog() + "WARN.HDR", std::string(300, 'h') + "\r\n"); },
       "Error reading [WARN.HDR] - Buffer too small"},
      {"conference past the end of CONFDESC.DAT",
       [](MonitorActionsTest& t) { t.SetUserField("ALICE WONG", 45, "99"); },
       "Error reading [CONFDESC.DAT] - Input past end"},
      {"no CONFDESC.DAT",
       [](MonitorActionsTest& t) { std::filesystem::remove(t.wc() + "CONFDESC.DAT"); },
       "Error opening [CONFDESC.DAT] - File not found"},
      {"display-file directory missing",
       [](MonitorActionsTest& t) { std::filesystem::remove_all(t.wc() + "DISP/MAIN"); },
       "Error creating [USER2.BBS] - Path not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    SetProfile("NORMAL", 0, 0, {{1, {"WARN", "", "", ""}}});
    ASSERT_TRUE(WriteFile(prog() + "WARN.HDR", "H1\r\n"));
    // `arrange` runs after the default WARN.HDR is written, so it can overwrite that file or
    // remove other inputs.
    c.arrange(*this);
    Call(1, "ALICE WONG");
    RunOutput r = RunMonitor("1");
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), c.line);
    EXPECT_EQ(RunLog("TALLIVOS.001").back(), "hh:mm (" + DateText().substr(0, 5) + "): " + c.line);
    EXPECT_TRUE(TalboardCalls().empty());
  }
}

TEST_F(MonitorActionsTest, ProfileLookup) {
  // Only the first 10 characters of the profile form the key.
  SetProfile("LIFETIME M", 0, 0, {{1, {"", "", "", "NORMAL"}}});
  Call(1, "FREDERICK WILLIAMSON-BOYD");
  RunOutput r = RunMonitor("1");
  ASSERT_GE(r.lines.size(), 2u);
  // Counted from the end, the third line is the profile line, followed by the Create and Updating
  // lines.
  EXPECT_EQ(r.lines[r.lines.size() - 3], "Change profile .......... NORMAL");

  // CAROL DIAZ's profile PREFERRED has no entry, so the run ends on that message.
  Call(1, "CAROL DIAZ");
  r = RunMonitor("1");
  EXPECT_EQ(r.lines.back(), "Profile PREFERRED not configured");
  // Two records remain: CAROL DIAZ's drop was stored even though its actions then failed.
  EXPECT_EQ(DropRecords().records.size(), 2u);  // counted before the actions
}

// Look-up (/1) failures by exit code. Code 2 means an unknown user, code 6 or death by a signal
// gives the memory text, and any other code is shown as "UNDETERMINE" with its number.
TEST_F(MonitorActionsTest, LookupFailureTexts) {
  struct Case {
    int code;
    bool signal;
    std::string line;
  } cases[] = {
      {1, false, "[UNDETERMINE KEMBRIX ERROR - Err Code: 1]"},
      {2, false, "User Name: ALICE WONG does not exist in Wildcat data base"},
      {3, false, "[UNDETERMINE KEMBRIX ERROR - Err Code: 3]"},
      {4, false, "[UNDETERMINE KEMBRIX ERROR - Err Code: 4]"},
      {5, false, "[UNDETERMINE KEMBRIX ERROR - Err Code: 5]"},
      {6, false, "Not enought memory to run KEMBRIX"},
      {SIGKILL, true, "Not enought memory to run KEMBRIX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Reset();
    if (c.signal) {
      ASSERT_TRUE(simbbs::ForceNextSignal(wc(), simbbs::Utility::Kembrix3, c.code).ok());
    } else {
      ASSERT_TRUE(simbbs::ForceNextExit(wc(), simbbs::Utility::Kembrix3, c.code).ok());
    }
    Call(1, "ALICE WONG");
    RunOutput r = RunMonitor("1");
    // The screen holds just the banner and the error, and no drop is recorded, since the look-up
    // comes before counting.
    EXPECT_EQ(r.lines, Lines({"Tallivos detect user drop carrier", c.line}));
    EXPECT_EQ(RunLog("TALLIVOS.001").back(), "hh:mm (" + DateText().substr(0, 5) + "): " + c.line);
    EXPECT_TRUE(DropRecords().records.empty());
  }
}

// A utility that cannot be started ends the run as the exit code the start
// gives does (the run log and the window as they always were), and one line
// on standard error names the utility, the system's reason and where the
// sysop's guide explains the fix.
TEST_F(MonitorActionsTest, UtilityThatCannotStartIsNamedOnStandardError) {
  struct Case {
    std::string name;
    // An empty `contents` leaves the utility removed, which is the "missing" case.
    std::string contents;  // "" removes the utility
    mode_t mode;
    std::string line;      // on the window and in the run log
    std::string reason;
  } cases[] = {
      {"missing", "", 0, "User Name: ALICE WONG does not exist in Wildcat data base",
       "No such file or directory"},
      {"not executable", "#!/bin/sh\nexit 0\n", 0644, "[UNDETERMINE KEMBRIX ERROR - Err Code: 5]",
       "Permission denied"},
      // The first bytes of a DOS executable: no loader for them unless the
      // sysop registered the runner.
      {"DOS executable", std::string("MZ\x90\0\x03\0\0\0\x04\0", 10) + std::string(502, '\0'), 0755,
       "[UNDETERMINE KEMBRIX ERROR - Err Code: 1]", "Exec format error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const std::string utility = wc() + "KEMBRIX3.EXE";
    // Removed first so that the missing case really has no file; the other rows write a fresh one.
    std::filesystem::remove(utility);
    if (!c.contents.empty()) {
      ASSERT_TRUE(WriteFile(utility, c.contents));
      // The mode is applied after writing: 0644 gives a file that cannot be executed.
      chmod(utility.c_str(), c.mode);
    }
    Call(1, "ALICE WONG");
    RunOutput r = RunMonitor("1");
    EXPECT_EQ(r.lines, Lines({"Tallivos detect user drop carrier", c.line}));
    const std::vector<std::string> log = RunLog("TALLIVOS.001");
    // Exactly three log lines: whatever comes first, then the activation line, then the error.
    ASSERT_EQ(log.size(), 3u);
    // The activation line uses DateText() with characters 6 and 7 cut out.
    EXPECT_EQ(log[1], "hh:mm (" + DateText().substr(0, 6) + DateText().substr(8) +
                          ") Activate TALLIVOS for ALICE WONG");
    EXPECT_EQ(log[2], "hh:mm (" + DateText().substr(0, 5) + "): " + c.line);
    // Standard error gets one line: the utility, its full path, the system's reason, and the guide
    // section in the program directory.
    EXPECT_EQ(r.err, "TALLIVOS: KEMBRIX3.EXE could not be started: " + utility + ": " + c.reason +
                         " (see " + prog() +
                         "doc/sysop-guide.md, \"The board's DOS utilities\")\n");
    EXPECT_TRUE(DropRecords().records.empty());
  }

  // A utility that ran and said no leaves standard error alone.
  Reset();
  // Exit 2 means the utility started and ran, so standard error stays empty.
  ASSERT_TRUE(simbbs::ForceNextExit(wc(), simbbs::Utility::Kembrix3, 2).ok());
  Call(1, "ALICE WONG");
  EXPECT_EQ(RunMonitor("1").err, "");
}

// The message utility's start is judged the same way: the post is reported
// as failed, as it always was, and the cause goes to standard error.
TEST_F(MonitorActionsTest, MessageUtilityThatCannotStartIsNamedOnStandardError) {
  simbbs::NewUser user;
  user.name = "ZOE PARK";
  // This record number puts the user in message mode.
  user.number = 10000;  // above 9999: sent a message, not a display file
  user.alias = "ZOEP";
  ASSERT_TRUE(simbbs::AddUser(wc(), user).ok());
  SetProfile("NORMAL", 0, 0, {{1, {"", "", "NOTE", ""}}});
  ASSERT_TRUE(WriteFile(prog() + "NOTE.IMP", "Please log off properly.\r\n"));
  // KEMBRIX2.EXE is the message utility; removing it makes only the post fail to start.
  std::filesystem::remove(wc() + "KEMBRIX2.EXE");
  Call(1, "ZOE PARK");
  RunOutput r = RunMonitor("1");
  EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "Sending user a message... ERROR"), r.lines.end())
      << testing::PrintToString(r.lines);
  EXPECT_EQ(r.err, "TALLIVOS: KEMBRIX2.EXE could not be started: " + wc() +
                       "KEMBRIX2.EXE: No such file or directory (see " + prog() +
                       "doc/sysop-guide.md, \"The board's DOS utilities\")\n");
}

TEST_F(MonitorActionsTest, UnknownCallerAndUnusableAnswers) {
  // A name the board does not know yields the "does not exist" line.
  Call(1, "NOBODY KNOWN");
  EXPECT_EQ(RunMonitor("1").lines.back(), "User Name: NOBODY KNOWN does not exist in Wildcat data base");

  // A record number that is not a plain number could steer the display
  // file's name; it counts as an unreadable answer.
  for (std::string field1 : {"../../etc/x", "12a", ""}) {
    SCOPED_TRACE(field1);
    Reset();
    // Field 1 is the record number. Each value here, including the empty one, must give the
    // "UNDETERMINE" error without a code.
    SetUserField("ALICE WONG", 1, field1);
    Call(1, "ALICE WONG");
    EXPECT_EQ(RunMonitor("1").lines.back(), "[UNDETERMINE KEMBRIX ERROR]");
  }
}

TEST_F(MonitorActionsTest, MessageModeAboveRecordNumber9999) {
  simbbs::NewUser user;
  user.name = "ZOE PARK";
  user.number = 10000;
  user.alias = "ZOEP";
  ASSERT_TRUE(simbbs::AddUser(wc(), user).ok());
  ConfigRecord config = Config();
  config.messageConference = MessageConferenceField(2);
  // The sysop reference is padded to 10 characters; the posted request carries it trimmed
  // ("MORGANR").
  config.sysopRef = "MORGANR   ";
  SetConfig(config);
  SetProfile("NORMAL", 0, 0, {{1, {"WARN", "WARN", "NOTE", ""}}});
  ASSERT_TRUE(WriteFile(prog() + "WARN.HDR", "H1\r\n"));
  ASSERT_TRUE(WriteFile(prog() + "NOTE.IMP", "Please log off properly.\r\n"));
  Call(1, "ZOE PARK");
  RunOutput r = RunMonitor("1");
  EXPECT_EQ(ActionLines(r), Lines({"Delete user ............. BYPASS", "Disable user ............ BYPASS",
                                   "Change profile .......... BYPASS", "Sending user a message... NOTE.IMP",
                                   "Updating top 10 user display file"}));
  EXPECT_EQ(RunLog("TALLIVOS.001").back(), "           --> Sending User a message... NOTE.IMP");
  // In message mode no display file is written, even though the rule names a header.
  EXPECT_FALSE(testkit::Exists(wc() + "DISP/MAIN/USER10000.BBS"));

  std::vector<simbbs::PostedMessage> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].conference, 1);
  std::vector<std::string> lines = SplitCrLf(messages[0].text);
  ASSERT_EQ(lines.size(), 27u);
  std::regex stamp("[0-1][0-9]/[0-3][0-9]/[0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
  EXPECT_TRUE(std::regex_match(lines[6], stamp)) << lines[6];
  std::string date = DateText();
  // The month, day and two-digit year are taken from DateText() at offsets 0, 3 and 8.
  EXPECT_EQ(lines[6].substr(0, 8), date.substr(0, 2) + "/" + date.substr(3, 2) + "/" + date.substr(8, 2));
  lines[6] = "stamp";
  EXPECT_EQ(lines, Lines({"1", "MORGAN REYES", "MORGANR", "ZOE PARK", "ZOEP", "Please log off normally",
                          "stamp", "  /  /     :  :", "YES", "YES", "NO", "NO", "NO", "NO", "NO", "NO",
                          "NO", "NO", "NO", "0", "0", "", "", "", "<<NOTE.IMP", "",
                          "-- Posted by the drop carrier monitor of this BBS."}));
  // The text ends in CR LF, so the last line is complete.
  EXPECT_EQ(messages[0].text.substr(messages[0].text.size() - 2), "\r\n");
  // The post is the last utility call: /A, the board directory and conference 1.
  EXPECT_EQ(Journal().back().tail, "/A " + wc() + " 1");
}

// The message utility reads its request line by line and posts to the user
// named on line 4. A line end in the sysop's name (MAKEWILD.DAT) or in the
// sysop reference (configuration) would move another text onto line 4 (here
// ANN, who exists, instead of ZOE PARK); a request holding any control
// character is never handed over, and the post is reported as failed.
TEST_F(MonitorActionsTest, MessageRequestWithAControlCharacterIsNotPosted) {
  // Each row puts a control character either into the sysop's last name (written at install time)
  // or into the configured sysop reference.
  const struct {
    const char* what;
    std::string sysopLast;
    std::string sysopRef;
  } cases[] = {
      {"line feed in the reference", "Reyes", "M\nANN"},
      {"carriage return in the reference", "Reyes", "M\rANN"},
      {"Ctrl-Z in the reference", "Reyes", "M\x1a" "ANN"},
      {"escape in the reference", "Reyes", "M\x1b[2J"},
      {"line feed in the sysop's name", "Reyes\nANN", "MORGANR"},
      {"DEL in the sysop's name", "Reyes\x7f", "MORGANR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    simbbs::InstallOptions options;
    options.nodes = 12;
    options.sysopLast = c.sysopLast;
    // A fresh installation per row, so the sysop's name comes from this row's options.
    ASSERT_TRUE(simbbs::CreateInstallation(wc(), options).ok());
    for (const auto& [name, number] : {std::pair<std::string, long>{"ZOE PARK", 10000}, {"ANN", 0}}) {
      simbbs::NewUser user;
      user.name = name;
      user.number = number;
      ASSERT_TRUE(simbbs::AddUser(wc(), user).ok());
    }
    ConfigRecord config = Config();
    config.messageConference = MessageConferenceField(2);
    config.sysopRef = c.sysopRef;
    // The reference is padded to 10 characters with blanks, like the stored configuration field.
    config.sysopRef.resize(10, ' ');
    SetConfig(config);
    SetProfile("NORMAL", 0, 0, {{1, {"", "", "NOTE", ""}}});
    ASSERT_TRUE(WriteFile(prog() + "NOTE.IMP", "Please log off properly.\r\n"));
    Call(1, "ZOE PARK");
    RunOutput r = RunMonitor("1");
    EXPECT_EQ(ActionLines(r), Lines({"Delete user ............. BYPASS", "Disable user ............ BYPASS",
                                     "Change profile .......... BYPASS", "Sending user a message... ERROR",
                                     "Updating top 10 user display file"}));
    EXPECT_EQ(RunLog("TALLIVOS.001").back(), "           --> Sending User a message... ERROR !");
    EXPECT_TRUE(Messages().empty());
    // The message utility is never started: the request is rejected before the hand-over.
    for (const simbbs::JournalEntry& entry : Journal()) EXPECT_NE(entry.program, "KEMBRIX2.EXE");
    EXPECT_EQ(DropRecords().records.size(), 1u);  // the drop still counts
  }
}

// HANNA BERG on node 3. Her first drop meets rule 1, which names only a header; message mode does
// not use it, so the message step is BYPASS.
TEST_F(MonitorActionsTest, MessageModeBypassAndFailure) {
  // HANNA BERG has record number 12345.
  SetProfile("NORMAL", 0, 0, {{1, {"WARN", "", "", ""}}, {2, {"", "", "NOTE", ""}}});
  Call(3, "HANNA BERG");
  RunOutput r = RunMonitor("3");
  EXPECT_EQ(r.lines[r.lines.size() - 2], "Sending user a message... BYPASS");
  EXPECT_EQ(RunLog("TALLIVOS.003").back(), "           --> Sending User a message... BYPASS");

  ASSERT_TRUE(WriteFile(prog() + "NOTE.IMP", "text\r\n"));
  // The second drop meets rule 2's NOTE. The message utility is forced to exit 3, which the
  // monitor reports as ERROR with " !" in the log.
  ASSERT_TRUE(simbbs::ForceNextExit(wc(), simbbs::Utility::Kembrix2, 3).ok());
  Call(3, "HANNA BERG");
  r = RunMonitor("3");
  EXPECT_EQ(r.lines[r.lines.size() - 2], "Sending user a message... ERROR");
  EXPECT_EQ(RunLog("TALLIVOS.003").back(), "           --> Sending User a message... ERROR !");
  // The generator ran after both drops, whether the message step bypassed or failed.
  EXPECT_EQ(TalboardCalls().size(), 2u);
}

TEST_F(MonitorActionsTest, NoBulletinPathStartsNoGenerator) {
  ConfigRecord config = Config();
  // With no bulletin path, the generator is skipped even though pages are set, and the Create line
  // is the last one on screen.
  config.bulletinPath = "";
  config.bulletinPages = "3";
  SetConfig(config);
  Call(1, "ALICE WONG");
  RunOutput r = RunMonitor("1");
  EXPECT_EQ(r.lines.back(), "Create USER2.BBS......... BYPASS");
  EXPECT_TRUE(TalboardCalls().empty());

  config.bulletinPath = wc() + "BULL.BBS";
  SetConfig(config);
  Call(1, "ALICE WONG");
  // With a path set and pages at "3", the run ends on the "top 30" line.
  EXPECT_EQ(RunMonitor("1").lines.back(), "Updating top 30 user display file");
}

}  // namespace
}  // namespace tal
