// The drop settings editor on the memory back-end with scripted keys, on the
// delivered TALLIVOS.DBF / TALLIVOS.NDX in a temporary program directory and
// the profiles of a simulated installation: the rows and the record, a new
// profile's record, the threshold questions, the table window and its moves,
// the duplicate over a range, the file and profile choices, the copy of a
// profile, the files afterwards (also through Perl's XBase reader), and the
// failures, which end the program and so run as death tests. Installed and
// in a terminal, the editor runs from the main menu (tmux); and a profile
// edited here is what the installed monitor then applies.
#include "setup/drop_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/screen.h"
#include "data/config.h"
#include "data/records.h"
#include "data/tables.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "dos/strings.h"
#include "setup/app.h"
#include "tests/console_fixture.h"
#include "tests/drop_table_fixture.h"
#include "tests/monitor_fixture.h"
#include "tests/setup_program_fixture.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"
#include "tools/simbbs/simbbs.h"

namespace tal {
namespace {

using namespace testing::typed;
using testing::Find;
using testing::TypeEach;
using droptest::Keys;
using droptest::ScanIndex;

const std::string kInterop = std::string(TAL_SOURCE_DIR) + "/tests/interop/";

std::string P10(const std::string& name) { return PadRight(name, kProfileNameWidth); }

// TALLIVOS.DBF's record strings in table order.
std::vector<std::string> ProfileRecords(const std::string& prog) {
  return droptest::TableRecords(prog + "TALLIVOS.DBF");
}

// Adds record with its key, as the demo board's profiles are written.
void AddProfile(const std::string& prog, const ProfileRecord& record) {
  Table table;
  Index index;
  ASSERT_EQ(TableOpen(table, prog + "TALLIVOS.DBF", kOpenSingle), 0);
  ASSERT_EQ(IndexOpen(index, prog + "TALLIVOS.NDX", kOpenSingle), 0);
  std::int32_t number = 0;
  ASSERT_EQ(RecordWrite(table, number, record.Compose()), 0);
  ASSERT_EQ(IndexAddKey(index, record.Key(), number), 0);
  ASSERT_EQ(IndexClose(index), 0);
  ASSERT_EQ(TableClose(table, kCloseStrict), 0);
}

// Keys that pick item n (1-based) of the profile selector and choose it.
std::vector<std::string> Choose(int n, const std::string& with = kEnter) {
  std::vector<std::string> keys(static_cast<std::size_t>(n - 1), kDown);
  keys.push_back(with);
  return keys;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The selector's profiles of the default installation, by position.
constexpr int kNew = 1, kNormal = 2, kPreferred = 3, kTwit = 6;

TEST(DropRows, RowColumnsAndTheRecordAgain) {
  const ActionEntry entry{"WARN", "DROP1", "LOGOFF", "TWIT"};
  const std::string row = DropRow(7, entry);
  EXPECT_EQ(row, "  07      WARN          DROP1         LOGOFF        TWIT      ");
  EXPECT_EQ(row.size(), kDropRowWidth);
  EXPECT_EQ(row.substr(10, 8), "WARN    ");
  EXPECT_EQ(row.substr(24, 8), "DROP1   ");
  EXPECT_EQ(row.substr(38, 8), "LOGOFF  ");
  EXPECT_EQ(row.substr(52, 10), "TWIT      ");
  EXPECT_EQ(EntryOfRow(row), (ActionEntry{"WARN    ", "DROP1   ", "LOGOFF  ", "TWIT      "}));

  // A record through its rows and back is the same bytes, whatever the
  // entries hold (N/A, patterns, blanks).
  ProfileRecord record = ProfileRecord::New("NORMAL");
  record.deleteAt = "05";
  record.drops[0] = ActionEntry{"N/A", "NEW1*", "", "LIFETIME M"};
  record.drops[98] = ActionEntry{"ABCDEFGH", "A?B", "IMP", ""};
  ProfileRecord parsed;
  ASSERT_TRUE(ProfileRecord::Parse(record.Compose(), parsed));
  const DropRows rows = RowsOf(parsed);
  EXPECT_EQ(rows[98].substr(0, 4), "  99");
  ProfileRecord rebuilt = parsed;
  for (ActionEntry& e : rebuilt.drops) e = ActionEntry{};
  StoreRows(rows, rebuilt);
  EXPECT_EQ(rebuilt.Compose(), record.Compose());
}

TEST(DropRows, DuplicateKeepsEachDropNumber) {
  ProfileRecord record = ProfileRecord::New("NORMAL");
  for (int d = 1; d <= kProfileDrops; ++d) {
    record.drops[static_cast<std::size_t>(d - 1)] = {"H" + std::to_string(d), "", "", ""};
  }
  DropRows rows = RowsOf(record);
  const DropRows before = rows;
  DuplicateRow(rows, 5, 3, 7);
  for (int d = 1; d <= kProfileDrops; ++d) {
    const std::string& row = rows[static_cast<std::size_t>(d - 1)];
    EXPECT_EQ(row.substr(0, 4), before[static_cast<std::size_t>(d - 1)].substr(0, 4)) << d;
    const int from = d >= 3 && d <= 7 ? 5 : d;
    EXPECT_EQ(row.substr(4), before[static_cast<std::size_t>(from - 1)].substr(4)) << d;
  }
}

TEST(DropRows, ThresholdFields) {
  const std::map<std::string, std::string> cases = {
      {"5", "05"}, {" 5", "05"}, {"5 ", "05"}, {"", "00"}, {"  ", "00"}, {"12", "12"}, {"0", "00"}};
  for (const auto& [typed, stored] : cases) EXPECT_EQ(ThresholdField(typed), stored) << typed;
}

class DropSettingsTest : public testing::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    ::mkdir(prog().c_str(), 0755);
    std::string file;
    int status = kDbOk;
    ASSERT_TRUE(tables::WriteDelivered(prog(), file, status)) << file << " " << status;
    ASSERT_TRUE(simbbs::CreateInstallation(wc()).ok());
    app_.programDir = prog();
    app_.config = MakeDefaultConfig(wc());
  }
  std::string prog() const { return dir_ / "prog/"; }
  std::string wc() const { return dir_ / "wc/"; }
  std::string Bytes(const std::string& name) const { return testkit::ReadFile(prog() + name); }
  void Make(const std::string& name) { ASSERT_TRUE(testkit::WriteFile(prog() + name, "x\r\n")); }

  // NORMAL with thresholds 5 and 0, drop d's header "H<d>" and drop 5 in
  // full.
  void AddNormal() {
    ProfileRecord record = ProfileRecord::New("NORMAL");
    record.deleteAt = "05";
    for (int d = 1; d <= kProfileDrops; ++d) {
      record.drops[static_cast<std::size_t>(d - 1)] = {"H" + std::to_string(d), "", "", ""};
    }
    record.drops[4] = {"WARN", "DROP1", "LOGOFF", "TWIT"};
    AddProfile(prog(), record);
  }

  // Types each key once the editor waits for it, then Escape until the
  // editor has returned.
  void Run(const std::vector<std::string>& keys) {
    TypeEach(keys);
    EditDropSettings(app_);
    EXPECT_FALSE(InputPending());
    EXPECT_EQ(app_.windows.Depth(), 0);
  }
  // Runs keys on profile n: choose it, answer both thresholds with Escape,
  // then keys in the table, leave the table and the selector.
  void RunTable(int n, const std::vector<std::string>& keys) {
    Run(Choose(n) + std::vector<std::string>{kEsc, kEsc} + keys + std::vector<std::string>{kEsc, kEsc});
  }
  ProfileRecord Stored(const std::string& name) {
    ProfileRecord record;
    for (const std::string& bytes : ProfileRecords(prog())) {
      ProfileRecord::Parse(bytes, record);
      if (record.profile == P10(name)) return record;
    }
    ADD_FAILURE() << "no record for " << name;
    return {};
  }
  // What the table shows while it waits: the drop on the window's first
  // row and the current drop.
  struct Shown {
    int top = 0;
    int current = 0;
  };
  static Shown Look() {
    Shown s;
    s.top = static_cast<int>(NumericValue(ScreenRowText(10).substr(12, 2)));
    for (int row = 10; row <= 20; ++row) {
      if (ScreenAttr(row, 11) == 0x71) s.current = static_cast<int>(NumericValue(ScreenRowText(row).substr(12, 2)));
    }
    return s;
  }

  testkit::TempDir dir_;
  SetupApp app_{true};
};

// Choosing a profile without a record appends one (thresholds "00", every
// entry blank) with its key before the first question; leaving everything
// with Escape writes it back unchanged.
TEST_F(DropSettingsTest, ANewProfileGetsItsRecordBeforeAnyQuestion) {
  AddNormal();
  const ProfileRecord fresh = ProfileRecord::New("PREFERRED");
  std::vector<std::string> during;
  Keys keysDuring;
  TypeEach(Choose(kPreferred));
  QueueWaitCall([&] {
    during = ProfileRecords(prog());
    EXPECT_NE(Find("Number of drop carrier before deleting the user account").row, 0);
  });
  QueueInput(kEsc);
  TypeEach({kEsc, kEsc, kEsc});
  EditDropSettings(app_);
  EXPECT_FALSE(InputPending());
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[1], fresh.Compose());
  EXPECT_EQ(during[1].substr(0, 15), " PREFERRED 0000");
  EXPECT_EQ(during[1].substr(15), std::string(3366, ' '));
  const std::vector<std::string> after = ProfileRecords(prog());
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1], fresh.Compose());
  EXPECT_EQ(ScanIndex(prog() + "TALLIVOS.NDX"), (Keys{{P10("NORMAL"), 1}, {P10("PREFERRED"), 2}}));

  // Perl's reader sees both records and the index.
  const testkit::RunResult table =
      testkit::Run({"/usr/bin/perl", kInterop + "read_dbf.pl", prog() + "TALLIVOS.DBF"});
  const std::vector<std::string> lines = testkit::Lines(table.out);
  ASSERT_EQ(lines.size(), 3u) << table.err;
  EXPECT_EQ(lines[2], "0\tPREFERRED\t00\t00" + std::string(99, '\t'));
  const testkit::RunResult index =
      testkit::Run({"/usr/bin/perl", kInterop + "read_ndx.pl", prog() + "TALLIVOS.NDX"});
  EXPECT_EQ(index.out, "Profile\t10\n" + P10("NORMAL") + "\t1\n" + P10("PREFERRED") + "\t2\n")
      << index.err;
}

TEST_F(DropSettingsTest, EscapeEverywhereWritesTheRecordUnchanged) {
  AddNormal();
  const std::string table = Bytes("TALLIVOS.DBF");
  const std::string index = Bytes("TALLIVOS.NDX");
  RunTable(kNormal, {});
  // The record is written again (the header's date may change), the same
  // bytes.
  EXPECT_EQ(Bytes("TALLIVOS.DBF").substr(32), table.substr(32));
  EXPECT_EQ(Bytes("TALLIVOS.NDX"), index);
}

TEST_F(DropSettingsTest, ThresholdQuestions) {
  AddNormal();
  std::string deleteQuestion, lockQuestion;
  int attr = 0;
  TypeEach(Choose(kNormal));
  QueueWaitCall([&] {
    const testing::Seen seen = Find("Number of drop carrier before deleting the user account");
    if (seen.row == 0) return;
    deleteQuestion = ScreenRowText(seen.row + 1);
    attr = seen.attr;
  });
  QueueInput(kAltC + "3" + kEnter);
  QueueWaitCall([&] {
    const int row = Find("Number of drop carrier before locking the user account").row;
    if (row != 0) lockQuestion = ScreenRowText(row + 1);
  });
  QueueInput(kAltC + "12" + kEnter);
  QueuePause();
  QueueInput(kEsc);
  QueuePause();
  QueueInput(kEsc);
  EditDropSettings(app_);
  EXPECT_NE(deleteQuestion.find("PROFILE [NORMAL]     Enter 0 to disable option: 05"), std::string::npos)
      << deleteQuestion;
  EXPECT_NE(lockQuestion.find("PROFILE [NORMAL]     Enter 0 to disable option: 00"), std::string::npos)
      << lockQuestion;
  EXPECT_EQ(attr, 0x2F);
  const ProfileRecord stored = Stored("NORMAL");
  EXPECT_EQ(stored.deleteAt, "03");
  EXPECT_EQ(stored.disableAt, "12");

  // An empty answer is "00"; Escape keeps the value.
  Run(Choose(kNormal) + std::vector<std::string>{kAltC + kEnter, kEsc, kEsc, kEsc});
  EXPECT_EQ(Stored("NORMAL").deleteAt, "00");
  EXPECT_EQ(Stored("NORMAL").disableAt, "12");
}

TEST_F(DropSettingsTest, TableWindowCells) {
  AddNormal();
  TypeEach(Choose(kNormal) + std::vector<std::string>{kEsc, kEsc});
  QueueWaitCall([] {
    EXPECT_EQ(ScreenChar(6, 10), 201);
    EXPECT_EQ(ScreenAttr(6, 10), 0x1E);
    EXPECT_EQ(ScreenChar(23, 75), 188);
    EXPECT_EQ(ScreenAttr(24, 77), kShadowAttr);
    EXPECT_EQ(ScreenAttr(7, 76), kShadowAttr);
    // "TALLIVOS SETTING FOR NORMAL" (27) centred in 63 columns from 11.
    EXPECT_EQ(ScreenRowText(7).substr(10, 45), std::string(18, ' ') + "TALLIVOS SETTING FOR NORMAL");
    EXPECT_EQ(ScreenAttr(7, 29), 0x1F);
    EXPECT_EQ(ScreenRowText(8).substr(10, 61), "DROP NO    HEADER       COMMENT       MESSAGE         PROFILE");
    EXPECT_EQ(ScreenAttr(8, 11), 0x1E);
    for (const int row : {9, 21}) {
      EXPECT_EQ(ScreenRowText(row).substr(9, 66), "\xCC" + std::string(64, '\xCD') + "\xB9") << row;
    }
    EXPECT_EQ(ScreenRowText(22).substr(10, 64),
              "[F1]Duplicate  [F2]Header  [F3]Comment  [F4]Message  [F5]Profile");
    EXPECT_EQ(ScreenAttr(22, 11), 0x1F);
    for (const int col : {12, 27, 39, 52, 65}) EXPECT_EQ(ScreenAttr(22, col), 0x9E) << col;
    EXPECT_EQ(ScreenAttr(22, 14), 0x1F);
    // Drops 1-11, the first the current one in blue on grey.
    EXPECT_EQ(ScreenRowText(10).substr(10, 62), DropRow(1, {"H1", "", "", ""}));
    EXPECT_EQ(ScreenRowText(14).substr(10, 62), DropRow(5, {"WARN", "DROP1", "LOGOFF", "TWIT"}));
    EXPECT_EQ(ScreenRowText(20).substr(10, 62), DropRow(11, {"H11", "", "", ""}));
    EXPECT_EQ(ScreenAttr(10, 11), 0x71);
    EXPECT_EQ(ScreenAttr(10, 74), 0x71);
    EXPECT_EQ(ScreenAttr(11, 11), 0x1F);
  });
  QueueInput(kEsc);
  QueuePause();
  QueueInput(kEsc);
  EditDropSettings(app_);
}

TEST_F(DropSettingsTest, MovesScrollAndPage) {
  AddNormal();
  const std::vector<std::string> down11(11, kDown);
  const std::vector<std::string> up11(11, kUp);
  const struct {
    std::string label;
    std::vector<std::string> keys;
    int top, current;
  } cases[] = {
      {"start", {}, 1, 1},
      {"Up at drop 1", {kUp, kLeft}, 1, 1},
      {"Down and Right", {kDown, kRight}, 1, 3},
      {"Down past the window scrolls", down11, 2, 12},
      {"Up at the top scrolls back", down11 + up11, 1, 1},
      {"PgDn", {kPgDn}, 12, 22},
      {"PgDn twice", {kPgDn, kPgDn}, 23, 33},
      {"PgDn stops at 89-99", std::vector<std::string>(10, kPgDn), 89, 99},
      {"PgUp from 23", {kPgDn, kPgDn, kUp, kPgUp}, 12, 12},
      {"PgUp not before drop 1", {kDown, kDown, kPgUp}, 1, 1},
      {"End", {kEnd}, 89, 99},
      {"Down at drop 99", {kEnd, kDown, kRight}, 89, 99},
      {"Up in the last window", {kEnd, kUp}, 89, 98},
      {"Home", {kEnd, kHome}, 1, 1},
      {"other keys", {kDown, "x", kEnter}, 1, 2},
  };
  for (const auto& c : cases) {
    Shown shown;
    std::vector<std::string> keys = Choose(kNormal) + std::vector<std::string>{kEsc, kEsc} + c.keys;
    TypeEach(keys);
    QueueWaitCall([&shown] { shown = Look(); });
    QueueInput(kEsc);
    QueuePause();
    QueueInput(kEsc);
    EditDropSettings(app_);
    EXPECT_EQ(shown.top, c.top) << c.label;
    EXPECT_EQ(shown.current, c.current) << c.label;
  }
}

TEST_F(DropSettingsTest, DuplicateOverARange) {
  AddNormal();
  const std::vector<std::string> toDrop5(4, kDown);
  std::string field;
  int attr = 0;
  std::vector<std::string> keys = Choose(kNormal) + std::vector<std::string>{kEsc, kEsc} + toDrop5;
  TypeEach(keys);
  QueuePause();
  QueueInput(kF1);
  QueueWaitCall([&] {
    const testing::Seen seen = Find("Duplicate drop no: 5");
    if (seen.row == 0) return;
    field = ScreenRowText(seen.row + 1);
    attr = seen.attr;
  });
  QueueInput(kAltC + "3" + kEnter);
  QueuePause();
  QueueInput(kAltC + "7" + kEnter);
  QueuePause();
  QueueInput(kEsc);
  QueuePause();
  QueueInput(kEsc);
  EditDropSettings(app_);
  EXPECT_NE(field.find("Starting range: 06"), std::string::npos) << field;
  EXPECT_EQ(attr, 0x7F);
  const ProfileRecord stored = Stored("NORMAL");
  for (int d = 1; d <= kProfileDrops; ++d) {
    const ActionEntry expected = d >= 3 && d <= 7 ? ActionEntry{"WARN", "DROP1", "LOGOFF", "TWIT"}
                                                  : ActionEntry{"H" + std::to_string(d), "", "", ""};
    EXPECT_EQ(stored.Drop(d), (ActionEntry{PadRight(expected.header, 8), PadRight(expected.comment, 8),
                                           PadRight(expected.message, 8),
                                           PadRight(expected.newProfile, 10)}))
        << d;
  }
}

// Ranges out of 1-99 (the field holds two characters: "00", "-1") are
// asked again, an ending range below the starting
// one is refused with its message, and Escape at either question leaves the
// rows as they are.
TEST_F(DropSettingsTest, DuplicateRangeErrorsAndEscape) {
  AddNormal();
  const std::string before = ProfileRecords(prog())[0];
  std::string message;
  int attr = 0;
  const std::vector<std::string> toDrop5(4, kDown);
  TypeEach(Choose(kNormal) + std::vector<std::string>{kEsc, kEsc} + toDrop5 + std::vector<std::string>{kF1, kAltC + "00" + kEnter, kAltC + "-1" + kEnter, kAltC + "8" + kEnter, kAltC + "4" + kEnter});
  QueueWaitCall([&] {
    const testing::Seen seen = Find("Starting range is higher then ending range");
    message = seen.line;
    attr = seen.attr;
  });
  QueueInput(kEnter);
  // Asked again from the starting range: Escape there, then F1 and Escape
  // at the ending range.
  TypeEach({kEsc, kF1, kEnter, kEsc, kEsc, kEsc});
  EditDropSettings(app_);
  EXPECT_FALSE(InputPending());
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(attr, 0x4F);
  EXPECT_EQ(ProfileRecords(prog())[0], before);
}

TEST_F(DropSettingsTest, DuplicateFromDrop99ProposesDrop99) {
  AddNormal();
  std::string field;
  TypeEach(Choose(kNormal) + std::vector<std::string>{kEsc, kEsc, kEnd, kF1});
  QueueWaitCall([&] {
    field = Find("Starting range: ").line;
  });
  QueueInput(kEsc);
  TypeEach({kEsc, kEsc});
  EditDropSettings(app_);
  EXPECT_FALSE(InputPending());
  EXPECT_NE(field.find("Starting range: 99"), std::string::npos) << field;
}

TEST_F(DropSettingsTest, FilesAndProfileOfADrop) {
  AddNormal();
  Make("WARN.HDR");
  Make("ALPHA.HDR");
  Make("DROP2.CMT");
  // Drop 1: F2 picks WARN.HDR (second in the list); F3 a pattern; F4 with
  // no message files gives N/A; F5 chooses TWIT. Drop 2: F2 escaped, F5 F2
  // (Not Available) clears the profile. Drop 4: F3 picks the only comment
  // file, F4 again N/A.
  RunTable(kNormal, std::vector<std::string>{kF2, kDown, kEnter, kF3, kF3, kAltC + "DROP*" + kEnter, kF4,
                                             kF5} +
                        Choose(kTwit) +
                        std::vector<std::string>{kDown, kF2, kEsc, kF5, kF2, kDown, kDown, kF3, kEnter, kF4});
  const ProfileRecord stored = Stored("NORMAL");
  EXPECT_EQ(stored.Drop(1), (ActionEntry{"WARN    ", "DROP*   ", "N/A     ", P10("TWIT")}));
  EXPECT_EQ(stored.Drop(2), (ActionEntry{"N/A     ", "        ", "        ", P10("")}));
  // Drop 4: the only comment file; no message file, so "N/A" at once.
  EXPECT_EQ(stored.Drop(4), (ActionEntry{"H4      ", "DROP2   ", "N/A     ", P10("")}));
}

TEST_F(DropSettingsTest, CopyAProfile) {
  AddNormal();
  ProfileRecord twit = ProfileRecord::New("TWIT");
  twit.deleteAt = "01";
  AddProfile(prog(), twit);
  const std::string normal = ProfileRecords(prog())[0];
  std::string question;
  int attr = 0;
  // NORMAL onto TWIT (overwritten in place), then onto PREFERRED (appended
  // with its key).
  TypeEach(Choose(kNormal, kF2) + Choose(kTwit));
  QueueWaitCall([&] {
    const testing::Seen seen = Find("Copy profile setting NORMAL to TWIT  (Y)es  (N)o: N");
    question = seen.line;
    attr = seen.attr;
  });
  QueueInput("y");
  TypeEach(Choose(kNormal, kF2) + Choose(kPreferred) + std::vector<std::string>{"Y", kEsc});
  EditDropSettings(app_);
  EXPECT_FALSE(InputPending());
  EXPECT_FALSE(question.empty());
  EXPECT_EQ(attr, 0x2F);
  const std::vector<std::string> records = ProfileRecords(prog());
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], normal);
  EXPECT_EQ(records[1], " " + P10("TWIT") + normal.substr(11));
  EXPECT_EQ(records[2], " " + P10("PREFERRED") + normal.substr(11));
  EXPECT_EQ(ScanIndex(prog() + "TALLIVOS.NDX"),
            (Keys{{P10("NORMAL"), 1}, {P10("PREFERRED"), 3}, {P10("TWIT"), 2}}));
}

TEST_F(DropSettingsTest, CopiesThatDoNothing) {
  AddNormal();
  const std::string table = Bytes("TALLIVOS.DBF");
  const std::string index = Bytes("TALLIVOS.NDX");
  std::string message;
  int attr = 0;
  // PREFERRED has no record: its message.
  TypeEach(Choose(kPreferred, kF2));
  QueueWaitCall([&] {
    const testing::Seen seen = Find("Profile [PREFERRED] is not configured.  Press any key to continue");
    message = seen.line;
    attr = seen.attr;
  });
  QueueInput(kEnter);
  // NORMAL onto itself, onto nothing (Escape), and an answer other than Y.
  TypeEach(Choose(kNormal, kF2) + Choose(kNormal) + Choose(kNormal, kF2) + std::vector<std::string>{kEsc} + Choose(kNormal, kF2) + Choose(kTwit) + std::vector<std::string>{"n", kEsc});
  EditDropSettings(app_);
  EXPECT_FALSE(InputPending());
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(attr, 0x2F);
  EXPECT_EQ(Bytes("TALLIVOS.DBF"), table);
  EXPECT_EQ(Bytes("TALLIVOS.NDX"), index);
}

// In network mode the same edits go through the shared layer, each write
// inside a lock scope of the table and its index.
TEST_F(DropSettingsTest, NetworkModeEditsAndCopies) {
  app_.openMode = kOpenShared;
  AddNormal();
  Run(Choose(kNew) + std::vector<std::string>{kAltC + "4" + kEnter, kEsc, kF5} + Choose(kTwit) +
      std::vector<std::string>{kEsc} + Choose(kNew, kF2) + Choose(kPreferred) +
      std::vector<std::string>{"Y", kEsc});
  EXPECT_EQ(Stored("NEW").deleteAt, "04");
  EXPECT_EQ(Stored("NEW").Drop(1).newProfile, P10("TWIT"));
  EXPECT_EQ(Stored("PREFERRED").Drop(1).newProfile, P10("TWIT"));
  EXPECT_EQ(ScanIndex(prog() + "TALLIVOS.NDX"),
            (Keys{{P10("NEW"), 2}, {P10("NORMAL"), 1}, {P10("PREFERRED"), 3}}));
}

TEST_F(DropSettingsTest, NoProfileListReturnsToTheMenu) {
  ASSERT_EQ(std::remove((wc() + "SECLEVEL.DAT").c_str()), 0);
  const std::string table = Bytes("TALLIVOS.DBF");
  std::string message;
  QueuePause();
  QueueWaitCall([&] {
    message = Find("Please run Talivos Configuration first.").line;
  });
  QueueInput(kEnter);
  EditDropSettings(app_);
  EXPECT_FALSE(message.empty());
  EXPECT_FALSE(InputPending());
  EXPECT_EQ(Bytes("TALLIVOS.DBF"), table);
}

// A table failure ends the editor and the program shows its message at the
// top and ends after a key, as TALSETUP does; the page is written to stderr
// while the message waits, so that the death test can see it.
class DropSettingsDeathTest : public DropSettingsTest {
 protected:
  void ExpectFatal(const std::vector<std::string>& keys, const std::string& message) {
    EXPECT_EXIT(
        {
          testing::TypeThenCopyPageToStderr(keys);
          std::exit(EndProgram(app_, EditDropSettings(app_)));
        },
        ::testing::ExitedWithCode(0), message);
  }
};

TEST_F(DropSettingsDeathTest, MissingFiles) {
  const struct {
    std::string missing;
    std::string message;
  } cases[] = {
      {"TALLIVOS.DBF", "Error opening \\[TALLIVOS.DBF\\] - "},
      {"TALLIVOS.NDX", "Error updating \\[TALLIVOS.DBF\\] - "},
  };
  for (const auto& c : cases) {
    const std::string saved = Bytes(c.missing);
    ASSERT_EQ(std::remove((prog() + c.missing).c_str()), 0);
    ExpectFatal({}, c.message + TableErrorText(kDbFileNotFound));
    ASSERT_TRUE(testkit::WriteFile(prog() + c.missing, saved));
  }
}

// A key that points past the end of the table: the read of the record fails.
TEST_F(DropSettingsDeathTest, AKeyPastTheTableIsAReadError) {
  Index index;
  ASSERT_EQ(IndexOpen(index, prog() + "TALLIVOS.NDX", kOpenSingle), 0);
  ASSERT_EQ(IndexAddKey(index, P10("NORMAL"), 7), 0);
  ASSERT_EQ(IndexClose(index), 0);
  ExpectFatal(Choose(kNormal), "Error reading \\[TALLIVOS.DBF\\] - " + TableErrorText(kDbRecordOutOfRange));
}

// ---- From the editor to the monitor -----------------------------------------

// A profile edited in the editor, then the installed TALLIVOS on callers of
// that profile: the actions it applies are exactly those edited, at the
// drop numbers edited.
class DropSettingsToMonitor : public monitortest::MonitorFixture {
 protected:
  void SetUp() override {
    MonitorFixture::SetUp();
    ResetScreen();
    ClearInput();
  }
  void TearDown() override { ClearInput(); }
};

TEST_F(DropSettingsToMonitor, TheMonitorAppliesTheEditedActions) {
  ASSERT_TRUE(testkit::WriteFile(prog() + "OTHER.HDR", "other header\r\n"));
  ASSERT_TRUE(testkit::WriteFile(prog() + "WARN.HDR", "WARN HEADER @D@\r\n"));
  // Two comments for the pattern: a pattern that matches one file only is
  // handed to the display file builder as it stands, which cannot open it.
  ASSERT_TRUE(testkit::WriteFile(prog() + "WARN1.CMT", "comment one of drop @D@\r\n"));
  ASSERT_TRUE(testkit::WriteFile(prog() + "WARN2.CMT", "comment two of drop @D@\r\n"));
  ASSERT_TRUE(testkit::WriteFile(prog() + "NOTE.IMP", "Please log off properly.\r\n"));
  SetupApp app(true);
  app.programDir = prog();
  app.config = Config();
  // NORMAL (a record made by the fixture): deleted at drop 3, disabled at
  // drop 2; drop 1 header WARN.HDR, comment pattern WARN*, message
  // NOTE.IMP; drop 2 moves the caller to TWIT.
  const std::vector<std::string> keys =
      Choose(kNormal) +
      std::vector<std::string>{kAltC + "3" + kEnter, kAltC + "2" + kEnter, kF2, kDown, kEnter, kF3, kF3,
                               kAltC + "WARN*" + kEnter, kF4, kEnter, kDown, kF5} +
      Choose(kTwit) + std::vector<std::string>{kEsc, kEsc};
  TypeEach(keys);
  EditDropSettings(app);
  ASSERT_FALSE(InputPending());

  const auto has = [](const monitortest::RunOutput& r, const std::string& line) {
    for (const std::string& l : r.lines) {
      if (l == line) return true;
    }
    return false;
  };
  // Drop 1 of ALICE WONG (record 2): the display file from the header and
  // the comment the pattern chose.
  Call(1, "ALICE WONG");
  monitortest::RunOutput r = RunMonitor("1");
  const bool one = has(r, "Create USER2.BBS......... WARN1.CMT");
  EXPECT_TRUE(one || has(r, "Create USER2.BBS......... WARN2.CMT")) << ::testing::PrintToString(r.lines);
  EXPECT_TRUE(has(r, "Disable user ............ BYPASS"));
  EXPECT_TRUE(has(r, "Change profile .......... BYPASS"));
  const std::string notice = testkit::ReadFile(wc() + "DISP/MAIN/USER2.BBS");
  EXPECT_NE(notice.find("WARN HEADER"), std::string::npos) << notice;
  EXPECT_NE(notice.find(one ? "comment one of drop 001" : "comment two of drop 001"), std::string::npos)
      << notice;
  // Drop 1 of HANNA BERG (record 12345): the message file instead.
  Call(2, "HANNA BERG");
  r = RunMonitor("2");
  EXPECT_TRUE(has(r, "Sending user a message... NOTE.IMP")) << ::testing::PrintToString(r.lines);
  // Drop 2 of ALICE WONG: disabled and moved to TWIT.
  Call(1, "ALICE WONG");
  r = RunMonitor("1");
  EXPECT_TRUE(has(r, "Disable user ............ YES")) << ::testing::PrintToString(r.lines);
  EXPECT_TRUE(has(r, "Change profile .......... TWIT"));
  EXPECT_EQ(User("ALICE WONG").field(simbbs::kFieldDisabled), "YES");
  EXPECT_EQ(User("ALICE WONG").field(simbbs::kFieldProfile), "TWIT");
  // Drop 3 of DAVE O'BRIEN, also NORMAL: deleted.
  AddDropRecord("DAVE O'BRIEN", monitortest::Today(), 2);
  Call(3, "DAVE O'BRIEN");
  r = RunMonitor("3");
  EXPECT_TRUE(has(r, "Delete user ............. YES")) << ::testing::PrintToString(r.lines);
  EXPECT_FALSE(simbbs::FindUser(wc(), "DAVE O'BRIEN").has_value());
}

// ---- TALSETUP installed, in a terminal --------------------------------------

class DropSettingsProgram : public testing::InstalledSetup {
 protected:
  std::string Bytes(const std::string& name) const { return testkit::ReadFile(prog() + name); }
  // TALSETUP up to the profile selector of menu item 4.
  void Start(tmuxkit::Terminal& t) {
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(Wait(t, "Tallivos Options"));
    t.SendKeys({"Down", "Down", "Enter"});
    ASSERT_TRUE(Wait(t, "SELECT USER PROFILE"));
    ASSERT_TRUE(t.WaitForStable());
  }
  static void Leave(tmuxkit::Terminal& t) {
    t.SendKeys({"Escape"});
    ASSERT_TRUE(Wait(t, "Exit to dos"));
    t.SendKeys({"y"});
    ASSERT_TRUE(Wait(t, "END status=0"));
  }
};

TEST_F(DropSettingsProgram, ThirtyProfilesPagedAndEscapeChangesNothing) {
  const std::string table = Bytes("TALLIVOS.DBF");
  const std::string index = Bytes("TALLIVOS.NDX");
  tmuxkit::Terminal t(Command());
  Start(t);
  tmuxkit::Grab g = t.Capture();
  EXPECT_EQ("NEW       ", g.Text(11, 17, 10));
  EXPECT_EQ("LIFETIME M", g.Text(17, 17, 10));
  EXPECT_EQ("SUBSCRIBER", g.Text(11, 30, 10));
  EXPECT_EQ("UPLOADER  ", g.Text(17, 56, 10));
  EXPECT_EQ("[F1] Select    [F2] Duplicate ", g.Text(19, 25, 30));
  // Right four times passes the fourth column: the page moves on a column.
  t.SendKeys({"Right", "Right", "Right", "Right"});
  ASSERT_TRUE(Wait(t, "EXPIRED"));
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ("SUBSCRIBER", g.Text(11, 17, 10));
  EXPECT_EQ("TRIAL     ", g.Text(11, 56, 10));
  EXPECT_EQ("EXPIRED   ", g.Text(12, 56, 10));
  EXPECT_EQ(0x0F, g.Attr(11, 56));
  t.SendKeys({"Left", "Left", "Left", "Left"});
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ("NEW       ", g.Text(11, 17, 10));
  EXPECT_EQ(0x0F, g.Attr(11, 17));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForStable());
  EXPECT_EQ(std::string::npos, t.Capture().Text(9).find("SELECT USER PROFILE"));
  EXPECT_EQ(0x71, t.Capture().Attr(14, 7));
  Leave(t);
  EXPECT_EQ(Bytes("TALLIVOS.DBF"), table);
  EXPECT_EQ(Bytes("TALLIVOS.NDX"), index);
}

TEST_F(DropSettingsProgram, AProfileWithoutARecordIsAppendedBeforeTheQuestions) {
  tmuxkit::Terminal t(Command());
  Start(t);
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "Number of drop carrier before deleting the user account"));
  ASSERT_TRUE(Wait(t, "PROFILE [NEW]     Enter 0 to disable option: 00"));
  const std::vector<std::string> during = ProfileRecords(prog());
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0], ProfileRecord::New("NEW").Compose());
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "Number of drop carrier before locking the user account"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "TALLIVOS SETTING FOR NEW"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "SELECT USER PROFILE"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForStable());
  Leave(t);
  EXPECT_EQ(ProfileRecords(prog()), during);
  EXPECT_EQ(ScanIndex(prog() + "TALLIVOS.NDX"), (Keys{{P10("NEW"), 1}}));
}

TEST_F(DropSettingsProgram, ThresholdDuplicateProfileAndNoHeaderFiles) {
  ProfileRecord normal = ProfileRecord::New("NORMAL");
  normal.drops[4] = {"WARN", "DROP1", "LOGOFF", "TWIT"};
  AddProfile(prog(), normal);
  tmuxkit::Terminal t(Command());
  Start(t);
  t.SendKeys({"Down", "Enter"});
  ASSERT_TRUE(Wait(t, "before deleting"));
  t.SendKeys({"M-c"});
  t.SendText("5");
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "before locking"));
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "TALLIVOS SETTING FOR NORMAL"));
  // Drop 5 over 3-7.
  t.SendKeys({"Down", "Down", "Down", "Down", "F1"});
  ASSERT_TRUE(Wait(t, "Duplicate drop no: 5"));
  ASSERT_TRUE(Wait(t, "Starting range: 06"));
  t.SendKeys({"M-c"});
  t.SendText("3");
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "Ending range: 99"));
  t.SendKeys({"M-c"});
  t.SendText("7");
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitForStable());
  tmuxkit::Grab g = t.Capture();
  for (int row = 12; row <= 16; ++row) {
    EXPECT_EQ(g.Text(row, 21, 52).substr(0, 4), "WARN") << row;
  }
  EXPECT_EQ(g.Text(17, 21, 4), "    ");
  // A range the wrong way round.
  t.SendKeys({"F1"});
  ASSERT_TRUE(Wait(t, "Starting range: "));
  t.SendKeys({"M-c"});
  t.SendText("8");
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "Ending range: "));
  t.SendKeys({"M-c"});
  t.SendText("4");
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "Starting range is higher then ending range"));
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "Starting range: "));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForStable());
  // F5 on drop 5: NEW. F2 with no header files: N/A at once.
  t.SendKeys({"F5"});
  ASSERT_TRUE(Wait(t, "[F2] Not Available"));
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitForStable());
  t.SendKeys({"F2"});
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ(g.Text(14, 11, 62), DropRow(5, {"N/A", "DROP1", "LOGOFF", "NEW"}));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "SELECT USER PROFILE"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForStable());
  Leave(t);
  ProfileRecord stored;
  ASSERT_TRUE(ProfileRecord::Parse(ProfileRecords(prog())[0], stored));
  EXPECT_EQ(stored.deleteAt, "05");
  EXPECT_EQ(stored.disableAt, "00");
  for (const int d : {3, 4, 6, 7}) {
    EXPECT_EQ(stored.Drop(d), (ActionEntry{"WARN    ", "DROP1   ", "LOGOFF  ", P10("TWIT")})) << d;
  }
  EXPECT_EQ(stored.Drop(5), (ActionEntry{"N/A     ", "DROP1   ", "LOGOFF  ", P10("NEW")}));
  EXPECT_EQ(stored.Drop(8), (ActionEntry{"        ", "        ", "        ", P10("")}));
}

TEST_F(DropSettingsProgram, CopyOfAConfiguredProfile) {
  ProfileRecord normal = ProfileRecord::New("NORMAL");
  normal.deleteAt = "09";
  normal.drops[0] = {"WARN", "DROP1", "LOGOFF", "TWIT"};
  AddProfile(prog(), normal);
  tmuxkit::Terminal t(Command());
  Start(t);
  t.SendKeys({"Down", "F2"});
  ASSERT_TRUE(Wait(t, "[F2] Not Available"));
  t.SendKeys({"Down", "Down", "Enter"});
  ASSERT_TRUE(Wait(t, "Copy profile setting NORMAL to PREFERRED  (Y)es  (N)o: N"));
  t.SendKeys({"y"});
  ASSERT_TRUE(Wait(t, "[F2] Duplicate"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForStable());
  Leave(t);
  const std::vector<std::string> records = ProfileRecords(prog());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1], " " + P10("PREFERRED") + normal.Compose().substr(11));
  EXPECT_EQ(ScanIndex(prog() + "TALLIVOS.NDX"), (Keys{{P10("NORMAL"), 1}, {P10("PREFERRED"), 2}}));
}

}  // namespace
}  // namespace tal
