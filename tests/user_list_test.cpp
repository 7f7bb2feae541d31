// The drop user list on the memory back-end with scripted keys, on drop
// tables made with the table layer in a temporary program directory: the
// window, the moves over full and partial pages, a count change, a deletion
// (the files checked afterwards with Perl's XBase reader), and the failures,
// which end the program and so run as death tests. Installed and in a
// terminal, the list runs from the main menu (tmux).
#include "setup/user_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "console/input.h"
#include "console/screen.h"
#include "data/config.h"
#include "data/records.h"
#include "data/tables.h"
#include "dbase/dbase.h"
#include "dos/strings.h"
#include "setup/app.h"
#include "tests/console_fixture.h"
#include "tests/drop_table_fixture.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"
#include "tools/simbbs/simbbs.h"

namespace tal {
namespace {

using namespace testing::typed;

const std::string kInterop = std::string(TAL_SOURCE_DIR) + "/tests/interop/";

using droptest::Keys;
using droptest::ScanIndex;

// "CALLER nn", the names of a table of n callers in name order.
std::string Caller(int n) {
  // Ten bytes are needed ("CALLER " plus two digits plus the NUL), so 16 is enough for n up to 99;
  // %02d keeps name order equal to number order, since "CALLER 09" sorts before "CALLER 10".
  char text[16];
  std::snprintf(text, sizeof text, "CALLER %02d", n);
  return text;
}

// The expected records and keys below are built from this padded name: a record is the flag byte,
// 25 name bytes, 5 day digits and 2 count digits (the "25,5,2" widths Perl reports), so 33 bytes.
std::string Key25(const std::string& name) { return PadRight(name, kDropNameKeyLength); }

// What the list shows while it waits for a key.
struct Shown {
  std::vector<std::string> names;  // rows 10-19, trimmed, empty rows left out
  int row = 0;                     // the current row of the page (1-10), 0 when none
};

// Each test gets a fresh temporary program directory holding the delivered tables, and an app
// whose programDir points there, so EditDropUsers opens these files and no others.
class UserListTest : public testing::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    std::string file;
    int status = kDbOk;
    // On failure, file and status name the table that could not be written and the table layer's
    // status.
    ASSERT_TRUE(tables::WriteDelivered(dir_.path(), file, status)) << file << " " << status;
    app_.programDir = dir_.path();
  }

  std::string prog() const { return dir_.path(); }

  // Appends one live record through the drop-table fixture; day and count go through the record's
  // own field formatters, so count 3 is stored as "03".
  void AddCaller(const std::string& name, int day, int count) {
    droptest::AddDropRecord(prog(), DropRecord{kLiveFlag, name, DropRecord::LastDropField(day),
                                               DropRecord::DropCountField(count)}
                                        .Compose());
  }

  // n callers "CALLER 01".."CALLER nn", written in a shuffled table order
  // (record r holds caller (11 r) mod n + 1; 11 is prime to every n used),
  // count r mod 9 + 1.
  void AddCallers(int n) {
    // Worked example for n = 7: r = 0, 1, 2, 3 give callers 1, 5, 2, 6, so record order differs
    // from name order and each caller appears once. The list must still show them in name order.
    for (int r = 0; r < n; ++r) AddCaller(Caller((11 * r) % n + 1), 16000 + r, r % 9 + 1);
  }

  std::vector<std::string> Records() { return droptest::DropTableRecords(prog()); }

  std::string FileBytes(const std::string& name) { return testkit::ReadFile(prog() + name); }

  // Columns 21-45 of screen rows 10-19 are the name column. The highlighted row is the one whose
  // first name cell has attribute 0x0F, white on black (fg 15, bg 0).
  static Shown Look() {
    Shown s;
    for (int row = 1; row <= 10; ++row) {
      const std::string name = TrimBlanks(ScreenRowText(9 + row).substr(20, 25));
      if (!name.empty()) s.names.push_back(name);
      if (ScreenAttr(9 + row, 21) == 0x0F) s.row = row;
    }
    return s;
  }

  // Types each key once the list waits for it, looks at the page when it
  // waits after the last one, and leaves with Escape.
  Shown Run(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) {
      QueuePause();
      QueueInput(k);
    }
    Shown shown;
    // This wait call is queued after every key, so Look sees the page as the list waits for the
    // Escape that ends it.
    QueueWaitCall([&shown] { shown = Look(); });
    QueueInput(kEsc);
    EditDropUsers(app_);
    // Any key left unread, or any window still open, means the list returned before it had
    // consumed the script. The next case would then start in the wrong state.
    EXPECT_FALSE(InputPending());
    EXPECT_EQ(app_.windows.Depth(), 0);
    return shown;
  }

  // Both bounds are inclusive: Callers(14, 23) gives the ten names of the last full page.
  static std::vector<std::string> Callers(int first, int last) {
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) names.push_back(Caller(n));
    return names;
  }

  testkit::TempDir dir_;
  SetupApp app_{true};
};

TEST_F(UserListTest, EmptyTableSaysNoUserAndDrawsNoList) {
  std::string prompt;
  QueueWaitCall([&prompt] {
    for (int row = 1; row <= 25; ++row) {
      if (ScreenRowText(row).find("No user available.") != std::string::npos) {
        prompt = ScreenRowText(row);
        // The column is 1-based, hence the + 1 on find. 0x4F is bright white on red, per the
        // attribute layout fg | bg << 4.
        EXPECT_EQ(ScreenAttr(row, static_cast<int>(prompt.find('N')) + 1), 0x4F);
      }
    }
  });
  // Enter dismisses the message, and the list returns without drawing its window.
  QueueInput(kEnter);
  EditDropUsers(app_);
  EXPECT_NE(prompt.find("No user available."), std::string::npos);
  // Row 8 carries the list's heading; without it the window never opened.
  EXPECT_EQ(ScreenRowText(8).find("USER'S WHO DROP CARRIER"), std::string::npos);
  EXPECT_FALSE(InputPending());
  EXPECT_EQ(app_.windows.Depth(), 0);
}

TEST_F(UserListTest, WindowCells) {
  AddCallers(3);
  QueueWaitCall([] {});
  QueueInput(kEsc);
  EditDropUsers(app_);
  // The frame runs from (7, 18) to (22, 47): a double-line top-left corner and bottom-right corner
  // in code page 437.
  EXPECT_EQ(ScreenChar(7, 18), 201);
  EXPECT_EQ(ScreenChar(22, 47), 188);
  EXPECT_EQ(ScreenAttr(7, 18), 0x7E);
  EXPECT_EQ(ScreenAttr(8, 19), 0x73);
  EXPECT_EQ(ScreenAttr(21, 46), 0x73);
  // substr is 0-based, so this is the heading at columns 22-44 of row 8.
  EXPECT_EQ(ScreenRowText(8).substr(21, 23), "USER'S WHO DROP CARRIER");
  EXPECT_EQ(ScreenAttr(8, 22), 0x7E);
  const std::string joint = "\xC7" + std::string(28, '\xC4') + "\xB6";
  // The divider rows 9 and 20 span columns 18-47 (0-based 17, 30 cells).
  EXPECT_EQ(ScreenRowText(9).substr(17, 30), joint);
  EXPECT_EQ(ScreenRowText(20).substr(17, 30), joint);
  EXPECT_EQ(ScreenAttr(20, 30), 0x7E);
  for (int row = 10; row <= 19; ++row) {
    EXPECT_EQ(ScreenChar(row, 20), 179) << row;
    EXPECT_EQ(ScreenAttr(row, 20), 0x70) << row;
  }
  EXPECT_EQ(ScreenRowText(21).substr(22, 19), "[DEL]ete    [ENTER]");
  EXPECT_EQ(ScreenAttr(21, 23), 0x7F);
  // 0xFE is 0x80 | 0x7 << 4 | 0xE: the bracketed key letters blink in yellow on grey. The plain
  // text beside them is 0x7F, bright white on grey.
  EXPECT_EQ(ScreenAttr(21, 24), 0xFE);
  EXPECT_EQ(ScreenAttr(21, 27), 0x7F);
  EXPECT_EQ(ScreenAttr(21, 36), 0xFE);
  EXPECT_EQ(ScreenAttr(21, 40), 0xFE);
  // Caller 1 heads the list although record 1 holds caller 1 and record 2 caller 5. Row 13 is
  // blank because a 3-caller table fills only rows 10-12.
  EXPECT_EQ(ScreenRowText(10).substr(20, 25), Key25(Caller(1)));
  EXPECT_EQ(ScreenAttr(10, 21), 0x70);
  EXPECT_EQ(ScreenRowText(13).substr(20, 25), std::string(25, ' '));
}

// With 7 callers the page never changes; only the highlight moves. Right acts as Down and Left as
// Up. PgDn and End go to row 7, PgUp and Home to row 1. Letters, digits and an escape sequence the
// list does not bind leave the highlight on row 1.
TEST_F(UserListTest, MovesOnAPartialPageNeverScroll) {
  AddCallers(7);
  const std::vector<std::string> all = Callers(1, 7);
  const struct {
    std::vector<std::string> keys;
    int row;
  } cases[] = {
      {{}, 1},
      {{kDown, kDown}, 3},
      {{kRight}, 2},
      {{kDown, kLeft}, 1},
      {{kUp}, 1},
      {{kDown, kDown, kPgUp}, 1},
      {{kDown, kDown, kHome}, 1},
      {{kPgDn}, 7},
      {{kEnd}, 7},
      {{kEnd, kDown}, 7},
      {{kEnd, kUp}, 6},
      {{kEnd, kPgDn, kPgUp}, 1},
      {{"x", "5", "\x1bOP"}, 1},
  };
  // Run opens the list anew each time, so every case starts on row 1 of the first page.
  for (const auto& c : cases) {
    const Shown s = Run(c.keys);
    EXPECT_EQ(s.names, all) << c.keys.size() << " keys, row " << c.row;
    EXPECT_EQ(s.row, c.row) << c.keys.size() << " keys, row " << c.row;
  }
}

// Pages hold 10 rows. A second PgDn from 11-20 cannot show 21-30, so the page stops at the last
// ten (14-23) with the highlight on row 10. PgUp from there moves the page back by 10 to 4-13 and
// keeps row 10. Down or Right on row 10 scrolls by one: after 9 moves to row 10, 2 more Rights
// show 3-12.
TEST_F(UserListTest, MovesOnFullPagesOf23Callers) {
  AddCallers(23);
  const struct {
    std::string label;
    std::vector<std::string> keys;
    int first, last, row;
  } cases[] = {
      {"start", {}, 1, 10, 1},
      {"PgDn", {kPgDn}, 11, 20, 1},
      {"PgDn PgDn", {kPgDn, kPgDn}, 14, 23, 10},
      {"PgDn PgDn PgUp", {kPgDn, kPgDn, kPgUp}, 4, 13, 10},
      {"PgDn x3", {kPgDn, kPgDn, kPgDn}, 14, 23, 10},
      {"PgUp at the start", {kDown, kPgUp}, 1, 10, 1},
      {"PgUp with fewer than 10 before", {kPgDn, kDown, kDown, kDown, kDown, kPgUp, kPgUp}, 1, 10, 1},
      {"End", {kEnd}, 14, 23, 10},
      {"End Home", {kEnd, kHome}, 1, 10, 1},
      {"Up on row 1 of the first page", {kUp}, 1, 10, 1},
      {"Down to row 10", {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown}, 1, 10, 10},
      {"Down scrolls by one", std::vector<std::string>(10, kDown), 2, 11, 10},
      {"Right scrolls twice", std::vector<std::string>(11, kRight), 3, 12, 10},
      {"Down at the end", {kEnd, kDown}, 14, 23, 10},
      {"Up scrolls back by one", {kPgDn, kUp}, 10, 19, 1},
      {"Left scrolls back twice", {kPgDn, kLeft, kLeft}, 9, 18, 1},
      {"Up from row 10", {kEnd, kUp}, 14, 23, 9},
  };
  for (const auto& c : cases) {
    const Shown s = Run(c.keys);
    EXPECT_EQ(s.names, Callers(c.first, c.last)) << c.label;
    EXPECT_EQ(s.row, c.row) << c.label;
  }
}

// Records 1-3 are ZELDA, ADAM and MIRA. Name order puts MIRA on list row 2, screen row 11. Count
// keys are the 2-digit count followed by the padded name, so 03 becoming 05 moves MIRA's key
// within DRPCOUNT.NDX. Her name key stays where it is.
TEST_F(UserListTest, CountChangeWritesTheRecordAndMovesTheCountKey) {
  AddCaller("ZELDA NORTH", 16100, 7);
  AddCaller("ADAM BAKER", 16200, 12);
  AddCaller("MIRA COLE", 16300, 3);
  const Keys namesBefore = ScanIndex(prog() + "DROPUSER.NDX");
  const std::string namesFile = FileBytes("DROPUSER.NDX");

  // MIRA COLE is row 2; the dialog shows her count, which is blanked and
  // replaced by 5.
  std::string heading, field;
  QueuePause();
  QueueInput(kDown);
  QueuePause();
  QueueInput(kEnter);
  QueueWaitCall([&] {
    for (int row = 1; row <= 25; ++row) {
      const std::string text = ScreenRowText(row);
      if (text.find(" User: MIRA COLE") != std::string::npos) heading = text;
      if (text.find("No of drop carrier: ") != std::string::npos) field = text;
    }
    // Row 11 is MIRA's row. While her dialog is open a mark stands left of it, blinking (0xFE has
    // bit 7 set). After the dialog it is blank again.
    EXPECT_EQ(ScreenChar(11, 19), 251);
    EXPECT_EQ(ScreenAttr(11, 19), 0xFE);
  });
  QueueInput(kAltC + "5" + kEnter);
  QueueWaitCall([] { EXPECT_EQ(ScreenChar(11, 19), ' '); });
  QueueInput(kEsc);
  EditDropUsers(app_);
  EXPECT_NE(heading.find(" User: MIRA COLE "), std::string::npos);
  EXPECT_NE(field.find("No of drop carrier: 03"), std::string::npos);

  const std::vector<std::string> records = Records();
  ASSERT_EQ(records.size(), 3u);
  // records[2] is record 3, MIRA. The single typed "5" is stored zero-padded as "05".
  EXPECT_EQ(records[2], " " + Key25("MIRA COLE") + "16300" + "05");
  EXPECT_EQ(ScanIndex(prog() + "DRPCOUNT.NDX"),
            (Keys{{"05" + Key25("MIRA COLE"), 3},
                  {"07" + Key25("ZELDA NORTH"), 1},
                  {"12" + Key25("ADAM BAKER"), 2}}));
  // The name key did not change, so DROPUSER.NDX must match both key for key and byte for byte.
  EXPECT_EQ(ScanIndex(prog() + "DROPUSER.NDX"), namesBefore);
  EXPECT_EQ(FileBytes("DROPUSER.NDX"), namesFile);

  // Perl's reader sees the same table and count index.
  const testkit::RunResult table =
      testkit::Run({"/usr/bin/perl", kInterop + "read_dbf.pl", prog() + "DROPUSER.DBF"});
  // Perl prints the field names, types and widths, then one line per record starting with its
  // deleted flag (0 here for all three).
  EXPECT_EQ(table.out,
            "USERNAME,LASTDROP,DROPCTR\tC,N,C\t25,5,2\n"
            "0\tZELDA NORTH\t16100\t07\n0\tADAM BAKER\t16200\t12\n0\tMIRA COLE\t16300\t05\n")
      << table.err;
  const testkit::RunResult counts =
      testkit::Run({"/usr/bin/perl", kInterop + "read_ndx.pl", prog() + "DRPCOUNT.NDX"});
  // The key expression is count plus name, 27 = 2 + 25 bytes long. The keys come in count order,
  // each with its record number.
  EXPECT_EQ(counts.out, "Dropctr+UserName\t27\n05" + Key25("MIRA COLE") + "\t3\n07" +
                            Key25("ZELDA NORTH") + "\t1\n12" + Key25("ADAM BAKER") + "\t2\n")
      << counts.err;
}

// Entering "3" where "03" is stored counts as no change. So does Escape after typing 4, and any
// answer but y to the deletion question. In every case all three files keep their bytes.
TEST_F(UserListTest, SameCountOrEscapeWritesNothing) {
  AddCaller("ADAM BAKER", 16200, 12);
  AddCaller("MIRA COLE", 16300, 3);
  const std::vector<std::string> files = {"DROPUSER.DBF", "DROPUSER.NDX", "DRPCOUNT.NDX"};
  std::vector<std::string> before;
  for (const std::string& f : files) before.push_back(FileBytes(f));
  const struct {
    std::string label;
    std::vector<std::string> keys;
  } cases[] = {
      {"Enter on the shown count", {kEnter, kEnter}},
      {"the same count typed again", {kDown, kEnter, kAltC + "03" + kEnter}},
      {"3 for 03", {kDown, kEnter, kAltC + "3" + kEnter}},
      {"Escape in the dialog", {kEnter, "4" + kEsc}},
      {"No to the deletion", {kDel, "n"}},
      {"any other answer to the deletion", {kDel, "x"}},
  };
  for (const auto& c : cases) {
    Run(c.keys);
    // Every case is compared with the bytes taken before the first case, so a write in any case
    // also fails every case after it.
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(FileBytes(files[i]), before[i]) << c.label << ": " << files[i];
    }
  }
}

// ADAM BAKER is first in name order, so Del on the first row asks about him; he is record 2.
TEST_F(UserListTest, DeleteOverwritesTheRecordRemovesBothKeysAndEnds) {
  AddCaller("ZELDA NORTH", 16100, 7);
  AddCaller("ADAM BAKER", 16200, 12);
  AddCaller("MIRA COLE", 16300, 3);
  std::string question;
  QueuePause();
  QueueInput(kDel);
  QueueWaitCall([&question] {
    for (int row = 1; row <= 25; ++row) {
      const std::string text = ScreenRowText(row);
      const std::size_t at = text.find("Delete user ADAM BAKER  (Y)es  (N)o ?");
      if (at == std::string::npos) continue;
      question = text;
      // The name highlighted in light cyan on red.
      EXPECT_EQ(ScreenAttr(row, static_cast<int>(at) + 13), 0x4B);
    }
  });
  QueueInput("y");
  // A deletion ends the list without a further key.
  EditDropUsers(app_);
  EXPECT_FALSE(InputPending());
  EXPECT_FALSE(question.empty());

  const std::vector<std::string> records = Records();
  ASSERT_EQ(records.size(), 3u);
  // The record stays in the table, and the count stays 3. It is flagged deleted and its 32 field
  // bytes are blanked, while both indexes lose its keys.
  EXPECT_EQ(records[1], "*" + std::string(32, ' '));
  EXPECT_EQ(ScanIndex(prog() + "DROPUSER.NDX"),
            (Keys{{Key25("MIRA COLE"), 3}, {Key25("ZELDA NORTH"), 1}}));
  EXPECT_EQ(ScanIndex(prog() + "DRPCOUNT.NDX"),
            (Keys{{"03" + Key25("MIRA COLE"), 3}, {"07" + Key25("ZELDA NORTH"), 1}}));

  const testkit::RunResult names =
      testkit::Run({"/usr/bin/perl", kInterop + "read_ndx.pl", prog() + "DROPUSER.NDX"});
  // MIRA COLE is 9 characters, padded with 16 blanks to the 25-byte key.
  EXPECT_EQ(names.out,
            "UserName\t25\nMIRA COLE" + std::string(16, ' ') + "\t3\nZELDA NORTH" +
                std::string(14, ' ') + "\t1\n")
      << names.err;
  const testkit::RunResult table =
      testkit::Run({"/usr/bin/perl", kInterop + "read_dbf.pl", prog() + "DROPUSER.DBF"});
  // Splits Perl's output into lines: the header, then one line per record in table order.
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = table.out.find('\n', start)) != std::string::npos; start = at + 1) {
      out.push_back(table.out.substr(start, at - start));
    }
    return out;
  }();
  ASSERT_EQ(lines.size(), 4u) << table.out << table.err;
  // lines[2] is record 2, ADAM; Perl reads its deleted flag as 1.
  EXPECT_EQ(lines[2].substr(0, 2), "1\t");
}

// In network mode a monitor on another node may count a drop of the same
// caller while the sysop's dialog waits. The change made after it must
// remove the key of the count now stored, or DRPCOUNT.NDX keeps a key that
// no record matches.
class UserListNetworkTest : public UserListTest {
 protected:
  void SetUp() override {
    UserListTest::SetUp();
    // Shared mode makes the list lock and re-read as it would beside monitors on other nodes.
    app_.openMode = kOpenShared;
  }
  // What the monitor's drop update does, through handles of its own.
  void CountADrop(const std::string& name) {
    Table table;
    Index names, counts;
    ASSERT_EQ(TableOpen(table, prog() + "DROPUSER.DBF", kOpenShared), 0);
    ASSERT_EQ(IndexOpen(names, prog() + "DROPUSER.NDX", kOpenShared), 0);
    ASSERT_EQ(IndexOpen(counts, prog() + "DRPCOUNT.NDX", kOpenShared), 0);
    {
      // The lock covers the table and both indexes, as the monitor's update takes it, until the
      // block ends.
      LockScope lock;
      ASSERT_EQ(lock.Hold(table, &names, &counts), 0);
      std::int32_t number = 0;
      ASSERT_EQ(IndexLocate(names, name, kLocateExact, number), 0);
      std::string bytes;
      ASSERT_EQ(RecordRead(table, number, bytes), 0);
      DropRecord drop;
      DropRecord::Parse(bytes, drop);
      // The old count key is removed before the count changes and the new one is added after it is
      // written. This keeps exactly one count key per record.
      ASSERT_EQ(IndexDeleteKey(counts, drop.CountKey(), number), 0);
      // 03 becomes 04 for MIRA COLE in the tests below.
      drop.dropCount = DropRecord::DropCountField(static_cast<int>(NumericValue(drop.dropCount)) + 1);
      ASSERT_EQ(RecordWrite(table, number, drop.Compose()), 0);
      ASSERT_EQ(IndexAddKey(counts, drop.CountKey(), number), 0);
    }
    ASSERT_EQ(IndexClose(names), 0);
    ASSERT_EQ(IndexClose(counts), 0);
    ASSERT_EQ(TableClose(table, kCloseStrict), 0);
  }
};

// MIRA is record 2 with count 03. The monitor raises it to 04 while the dialog waits, and the
// sysop then enters 9. Only the 09 key may remain, with no 03 or 04 key left behind.
TEST_F(UserListNetworkTest, ACountChangeAfterAMonitorsDropMovesTheKeyStoredNow) {
  AddCaller("ADAM BAKER", 16200, 12);
  AddCaller("MIRA COLE", 16300, 3);
  QueuePause();
  QueueInput(kDown);
  QueuePause();
  QueueInput(kEnter);
  // This runs while the count dialog waits for its first key, after the list has read the record.
  QueueWaitCall([this] { CountADrop("MIRA COLE"); });
  QueueInput(kAltC + "9" + kEnter);
  QueuePause();
  QueueInput(kEsc);
  EditDropUsers(app_);
  EXPECT_EQ(Records()[1], " " + Key25("MIRA COLE") + "16300" + "09");
  EXPECT_EQ(ScanIndex(prog() + "DRPCOUNT.NDX"),
            (Keys{{"09" + Key25("MIRA COLE"), 2}, {"12" + Key25("ADAM BAKER"), 1}}));
}

// The drop is counted while the deletion question waits. The deletion must then remove the 04
// count key, not the 03 key the list read.
TEST_F(UserListNetworkTest, ADeletionAfterAMonitorsDropRemovesTheKeyStoredNow) {
  AddCaller("ADAM BAKER", 16200, 12);
  AddCaller("MIRA COLE", 16300, 3);
  QueuePause();
  QueueInput(kDown);
  QueuePause();
  QueueInput(kDel);
  QueueWaitCall([this] { CountADrop("MIRA COLE"); });
  QueueInput("Y");
  EditDropUsers(app_);
  EXPECT_EQ(Records()[1], "*" + std::string(32, ' '));
  EXPECT_EQ(ScanIndex(prog() + "DRPCOUNT.NDX"), (Keys{{"12" + Key25("ADAM BAKER"), 1}}));
  EXPECT_EQ(ScanIndex(prog() + "DROPUSER.NDX"), (Keys{{Key25("ADAM BAKER"), 1}}));
}

// A failure ends the list and the program shows its message at the top, as
// TALSETUP does; the message the prompt shows is copied to stderr while it
// waits, so that the death test can see it.
class UserListDeathTest : public UserListTest {
 protected:
  // The block runs in the death test's child process. The expected exit code is 0, and message is
  // a regular expression, hence the escaped brackets at the call sites.
  void ExpectFatal(const std::vector<std::string>& keys, const std::string& message) {
    EXPECT_EXIT(
        {
          testing::TypeThenCopyPageToStderr(keys);
          std::exit(EndProgram(app_, EditDropUsers(app_)));
        },
        ::testing::ExitedWithCode(0), message);
  }
};

TEST_F(UserListDeathTest, OpeningFailuresNameTheirFile) {
  AddCallers(3);
  const struct {
    std::string missing, message;
  } cases[] = {
      {"DROPUSER.DBF", "Error opening \\[DROPUSER.DBF\\] - "},
      {"DROPUSER.NDX", "Error updating \\[DROPUSER.DBF\\] - "},
      {"DRPCOUNT.NDX", "Error updating \\[DRPCOUNT.DBF\\] - "},
  };
  // Each case removes one file, expects the list to fail on opening it, then restores it so the
  // next case misses only its own file.
  for (const auto& c : cases) {
    const std::string saved = FileBytes(c.missing);
    std::remove((prog() + c.missing).c_str());
    ExpectFatal({}, c.message + TableErrorText(kDbFileNotFound));
    ASSERT_TRUE(testkit::WriteFile(prog() + c.missing, saved));
  }
}

TEST_F(UserListDeathTest, ANameThatPointsPastTheTableIsAReadError) {
  AddCallers(2);
  Index names;
  ASSERT_EQ(IndexOpen(names, prog() + "DROPUSER.NDX", kOpenSingle), 0);
  // "AARON" sorts before every "CALLER" name, so it is the first row. Its key points at record 9
  // of a two-record table, and both Enter and Del read that record.
  ASSERT_EQ(IndexAddKey(names, "AARON", 9), 0);
  ASSERT_EQ(IndexClose(names), 0);
  const std::string message = "Error reading \\[DROPUSER.DBF\\] - " + TableErrorText(kDbRecordOutOfRange);
  ExpectFatal({kEnter}, message);
  ExpectFatal({kDel}, message);
}

// A name removed by another program while the dialog waited is a find
// error inside the update's lock scope; the locks are let go before the
// message waits for its key, so monitors on other nodes do not wait for
// the sysop.
TEST_F(UserListDeathTest, AFailureInsideTheUpdateLetsGoOfTheLocksFirst) {
  // Shared mode is needed for the list to take locks at all. The check below is that none is still
  // held.
  app_.openMode = kOpenShared;
  AddCallers(2);
  // Runs while the count dialog waits: removes CALLER 01's name key. The update then fails to find
  // it inside its lock scope.
  const auto removeName = [this] {
    Index names;
    ASSERT_EQ(IndexOpen(names, prog() + "DROPUSER.NDX", kOpenShared), 0);
    std::int32_t number = 0;
    ASSERT_EQ(IndexLocate(names, Caller(1), kLocateExact, number), 0);
    ASSERT_EQ(IndexDeleteKey(names, Caller(1), number), 0);
    ASSERT_EQ(IndexClose(names), 0);
  };
  // What a write lock request on the whole file would meet.
  const auto lockState = [this](const std::string& name) {
    // A fresh open file description sees conflicting locks held through this process's other
    // descriptions, which F_GETLK would not report. "free" means nothing held the whole file.
    const int fd = ::open((prog() + name).c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool free = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
    ::close(fd);
    return name + (free ? " free" : " locked");
  };
  EXPECT_EXIT(
      {
        QueuePause();
        QueueInput(kEnter);
        QueueWaitCall(removeName);
        QueueInput(kAltC + "7" + kEnter);
        QueueWaitCall([&] {
          // This wait is the error prompt's. The screen rows go first and the lock states after,
          // so the expected pattern runs from the message through the three "free" lines.
          for (int row = 1; row <= 25; ++row) std::fprintf(stderr, "%s\n", ScreenRowText(row).c_str());
          for (const char* name : {"DROPUSER.DBF", "DROPUSER.NDX", "DRPCOUNT.NDX"}) {
            std::fprintf(stderr, "%s\n", lockState(name).c_str());
          }
        });
        QueueInput(kEnter);
        std::exit(EndProgram(app_, EditDropUsers(app_)));
      },
      ::testing::ExitedWithCode(0),
      "Error reading \\[DROPUSER.NDX\\] - .*DROPUSER.DBF free\nDROPUSER.NDX free\nDRPCOUNT.NDX free");
}

// ---------------------------------------------------------------------------
// Installed, in a terminal: menu item 3 opens the list, a count changes, and
// the menu comes back after Escape.

TEST(UserListProgram, MenuItem3ChangesACount) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  testkit::TempDir dir;
  const std::string prog = dir / "prog/";
  const std::string wc = dir / "wc/";
  ASSERT_TRUE(testkit::InstallProgramDir(prog));
  // The board installation the default configuration points at, so TALSETUP starts with a valid
  // configuration.
  ASSERT_TRUE(simbbs::CreateInstallation(wc).ok());
  ASSERT_TRUE(WriteConfig(prog, MakeDefaultConfig(wc)));
  for (const char* name : {"ZELDA NORTH", "ADAM BAKER", "MIRA COLE"}) {
    droptest::AddDropRecord(prog,
                            DropRecord{kLiveFlag, name, DropRecord::LastDropField(16400), "02"}.Compose());
  }
  // ReportingEnd keeps the pane after TALSETUP exits, so "END status=0" can be read at the end.
  tmuxkit::Terminal t(tmuxkit::ReportingEnd(prog + "TALSETUP"));
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("Tallivos Options"));
  t.SendKeys({"Down", "Enter"});
  ASSERT_TRUE(t.WaitForText("USER'S WHO DROP CARRIER"));
  // The heading appears before the rows are all drawn, so the captures wait until two in a row
  // agree.
  ASSERT_TRUE(t.WaitForStable());
  tmuxkit::Grab g = t.Capture();
  // All counts are 02, so only name order matters: ADAM on row 10 (highlighted, 0x0F), MIRA on 11,
  // ZELDA on 12.
  EXPECT_EQ(g.Text(10, 21, 10), "ADAM BAKER");
  EXPECT_EQ(g.Text(12, 21, 11), "ZELDA NORTH");
  EXPECT_EQ(g.Attr(10, 21), 0x0F);
  EXPECT_EQ(g.Attr(11, 21), 0x70);
  t.SendKeys({"End", "Enter"});
  ASSERT_TRUE(t.WaitForText("No of drop carrier: 02"));
  // Alt-C blanks the count field, and the digits 1 and 7 make 17.
  t.SendKeys({"M-c", "1", "7", "Enter"});
  ASSERT_TRUE(t.WaitForStable());
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForStable());
  EXPECT_EQ(t.Capture().Text(8).find("USER'S WHO DROP CARRIER"), std::string::npos);
  EXPECT_NE(t.Capture().Text(9).find("Tallivos Options"), std::string::npos);

  Table table;
  ASSERT_EQ(TableOpen(table, prog + "DROPUSER.DBF", kOpenSingle), 0);
  std::string record;
  // Record 1 is ZELDA NORTH, the first one added.
  ASSERT_EQ(RecordRead(table, 1, record), 0);
  EXPECT_EQ(record, " " + Key25("ZELDA NORTH") + "16400" + "17");
  ASSERT_EQ(RecordRead(table, 3, record), 0);
  // Byte 31 on is the count (1 flag + 25 name + 5 day). MIRA's count is left as it was.
  EXPECT_EQ(record.substr(31), "02");
  TableClose(table, kCloseStrict);
  Index counts;
  ASSERT_EQ(IndexOpen(counts, prog + "DRPCOUNT.NDX", kOpenSingle), 0);
  std::int32_t number = 0;
  // The count index holds ZELDA's new key at record 1 and no longer the old one.
  EXPECT_EQ(IndexLocate(counts, "17" + Key25("ZELDA NORTH"), kLocateExact, number), 0);
  EXPECT_EQ(number, 1);
  EXPECT_NE(IndexLocate(counts, "02" + Key25("ZELDA NORTH"), kLocateExact, number), 0);
  IndexClose(counts);

  // Escape at the menu asks whether to exit; "y" ends TALSETUP with status 0.
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("Exit to dos"));
  t.SendKeys({"y"});
  ASSERT_TRUE(t.WaitForText("END status=0"));
}

}  // namespace
}  // namespace tal
