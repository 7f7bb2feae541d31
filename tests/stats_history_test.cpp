// The call history DROPHIST.DBF: its record string, the readers of its
// stored fields, the block read TALSTATS walks it with, and the table as
// Perl's XBase module and python3-dbf read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/history.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "stats/simulate.h"
#include "tests/testkit/testkit.h"

namespace tal {
namespace {

using namespace std::string_literals;

// Pads an expected value to its stored width, e.g. "JOHN SMITH" plus 15 blanks fills the
// 25-character user name.
std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// The reader scripts read_dbf.pl and read_dbf.py live here in the source tree; RunReader appends
// the script name to this folder.
const std::string kInterop = std::string(TAL_SOURCE_DIR) + "/tests/interop/";

// A record written out by hand from the layout.
const std::string kHandRecord = " JOHN SMITH               2025030121:14:05  7T 3REGULAR   "s +
                                "MOVE>PENALTY MESSAGE" + std::string(40, ' ');

// The hand record splits as flag 1, name 25, date 8, time 8, node 3, dropped 1, drop count 2,
// profile 10 and actions 60 bytes, 118 in all, and Compose must give back exactly the bytes Parse
// was given.
TEST(HistoryRecordLayout, FieldsOfARecordString) {
  ASSERT_EQ(kHandRecord.size(), kHistoryRecordLength);
  HistoryRecord record;
  ASSERT_TRUE(HistoryRecord::Parse(kHandRecord, record));
  EXPECT_EQ(record.flag, ' ');
  EXPECT_EQ(record.userName, "JOHN SMITH" + Blanks(15));
  EXPECT_EQ(record.callDate, "20250301");
  EXPECT_EQ(record.callTime, "21:14:05");
  EXPECT_EQ(record.node, "  7");
  EXPECT_EQ(record.dropped, "T");
  EXPECT_EQ(record.dropCount, " 3");
  EXPECT_EQ(record.profile, "REGULAR   ");
  EXPECT_EQ(record.actions, "MOVE>PENALTY MESSAGE" + Blanks(40));
  EXPECT_EQ(record.Compose(), kHandRecord);

  // Odd bytes survive; a short string reads as if padded and says so.
  std::string odd = kHandRecord;
  // A '*' flag marks the record deleted, and the replacement puts a high byte and a NUL into the
  // name; the s suffix keeps the NUL, which a plain literal would end at, so Parse and Compose
  // must carry all six bytes unchanged.
  odd[0] = '*';
  odd.replace(1, 6,
              "M\x9A"
              "LL\0R"s);
  ASSERT_TRUE(HistoryRecord::Parse(odd, record));
  EXPECT_TRUE(record.Deleted());
  EXPECT_EQ(record.Compose(), odd);
  // Parse answers false for a string shorter than a record, yet still fills every field as if the
  // string had been padded with blanks.
  EXPECT_FALSE(HistoryRecord::Parse(" ANN", record));
  EXPECT_EQ(record.userName, "ANN" + Blanks(22));
  EXPECT_EQ(record.actions, Blanks(60));
  EXPECT_EQ(record.Compose(), " ANN" + Blanks(kHistoryRecordLength - 4));
}

// The field makers give the stored forms: 21*3600+14*60+5 = 76445 seconds becomes "21:14:05", node
// 7 is right-aligned to "  7", count 3 to " 3", and ActionsField leaves out the empty word, so the
// result equals the hand record.
TEST(HistoryRecordLayout, ComposedFromValues) {
  HistoryRecord record;
  record.userName = "JOHN SMITH";
  record.callDate = HistoryRecord::CallDateField(DateToNum("03-01-2025"));
  record.callTime = HistoryRecord::CallTimeField(21 * 3600 + 14 * 60 + 5);
  record.node = HistoryRecord::NodeField(7);
  record.dropped = HistoryRecord::DroppedField(true);
  record.dropCount = HistoryRecord::DropCountField(3);
  record.profile = "REGULAR";
  const std::vector<std::string> words = {"MOVE>PENALTY", "", "MESSAGE"};
  record.actions = HistoryRecord::ActionsField(words);
  EXPECT_EQ(record.Compose(), kHandRecord);

  // Fields too long for their width are cut.
  record.userName = std::string(30, 'N');
  record.actions = std::string(70, 'A');
  const std::string cut = record.Compose();
  EXPECT_EQ(cut.size(), kHistoryRecordLength);
  EXPECT_EQ(cut.substr(1, 25), std::string(25, 'N'));
  EXPECT_EQ(cut.substr(58), std::string(60, 'A'));
  EXPECT_EQ(HistoryRecord::DroppedField(false), "F");
  EXPECT_EQ(HistoryRecord::NodeField(999), "999");
  EXPECT_EQ(HistoryRecord::DropCountField(0), " 0");
  EXPECT_EQ(HistoryRecord::CallTimeField(0), "00:00:00");
  EXPECT_EQ(HistoryRecord::CallTimeField(86399), "23:59:59");
  // 86400 seconds is past the last second of a day and 31369 is one day number past 31368, which
  // is stored as "20651117", so both fields are left blank.
  EXPECT_EQ(HistoryRecord::CallTimeField(86400), Blanks(8));
  EXPECT_EQ(HistoryRecord::CallDateField(31369), Blanks(8));
}

// One byte for the deletion flag plus every field's width must equal the record length, or Parse
// and the table's fields would disagree.
TEST(HistoryRecordLayout, FieldsAddUpToTheRecord) {
  std::size_t length = 1;
  for (const dbf::Field& field : HistoryFields()) length += static_cast<std::size_t>(field.length);
  EXPECT_EQ(length, kHistoryRecordLength);
  EXPECT_EQ(dbf::CheckFields(HistoryFields()), kDbOk);
}

// Every day the day numbers cover reads back from its stored date.
TEST(HistoryFieldReaders, EveryDateRoundTrips) {
  // Each day number in the range makes a stored date that CallDay must read back to the same
  // number.
  for (int day = -29219; day <= 31368; ++day) {
    const std::string field = HistoryRecord::CallDateField(day);
    ASSERT_EQ(HistoryRecord::CallDay(field), day) << field;
    const std::string usual = NumToDate(day);
    // NumToDate gives MM-DD-YYYY and the field is YYYYMMDD, so "03-01-2025" must be stored as
    // "20250301".
    ASSERT_EQ(field, usual.substr(6, 4) + usual.substr(0, 2) + usual.substr(3, 2));
  }
}

TEST(HistoryFieldReaders, StoredFormsAndDamage) {
  // Impossible days, months out of range, years outside the stored range, inner blanks, all blanks
  // and a seven-character field each read as kHistoryNoValue.
  const struct {
    std::string date;
    int day;
  } dates[] = {
      {"19800101", 1},
      {"20000229", DateToNum("02-29-2000")},
      {"20250301", DateToNum("03-01-2025")},
      {"20651117", 31368},
      {"20250229", kHistoryNoValue},  // no leap year
      {"20250431", kHistoryNoValue},
      {"20251301", kHistoryNoValue},
      {"20250001", kHistoryNoValue},
      {"20250100", kHistoryNoValue},
      {"18991231", kHistoryNoValue},
      {"20660101", kHistoryNoValue},
      {"2025 301", kHistoryNoValue},
      {"        ", kHistoryNoValue},
      {"2025030", kHistoryNoValue},
  };
  for (const auto& c : dates) EXPECT_EQ(HistoryRecord::CallDay(c.date), c.day) << c.date;

  // A time reads only as HH:MM:SS with two digits in each part and a value within the day; a
  // leading blank or other separators give kHistoryNoValue.
  const struct {
    std::string time;
    int second;
  } times[] = {
      {"00:00:00", 0},
      {"23:59:59", 86399},
      {"12:34:56", 45296},
      {"24:00:00", kHistoryNoValue},
      {"12:60:00", kHistoryNoValue},
      {"12:00:60", kHistoryNoValue},
      {"12-00-00", kHistoryNoValue},
      {" 1:00:00", kHistoryNoValue},
      {"        ", kHistoryNoValue},
  };
  for (const auto& c : times) EXPECT_EQ(HistoryRecord::CallSecond(c.time), c.second) << c.time;

  // FieldNumber allows blanks before or after the digits but not between them, and rejects signs,
  // decimal points and empty or all-blank fields.
  const struct {
    std::string field;
    int value;
  } numbers[] = {
      {"  7", 7},
      {"999", 999},
      {"7  ", 7},
      {" 12", 12},
      {" 0", 0},
      {"   ", kHistoryNoValue},
      {"-1 ", kHistoryNoValue},
      {"1 2", kHistoryNoValue},
      {"1.0", kHistoryNoValue},
      {"", kHistoryNoValue},
  };
  for (const auto& c : numbers) EXPECT_EQ(HistoryRecord::FieldNumber(c.field), c.value) << c.field;

  // The dropped flag reads T, t, Y or y as 1 and F, f, N or n as 0; anything else, a blank
  // included, has no value.
  const struct {
    std::string field;
    int value;
  } flags[] = {{"T", 1},
               {"t", 1},
               {"Y", 1},
               {"y", 1},
               {"F", 0},
               {"f", 0},
               {"N", 0},
               {"n", 0},
               {"?", kHistoryNoValue},
               {" ", kHistoryNoValue}};
  for (const auto& c : flags) EXPECT_EQ(HistoryRecord::DroppedValue(c.field), c.value) << c.field;
}

// ---- The block read ----------------------------------------------------------

std::string Record(int n) {
  // Every fifth record is flagged deleted, and date, time, node, drop flag and count all vary with
  // n, so a block read at the wrong offset shows up as a mismatch.
  HistoryRecord record;
  record.flag = n % 5 == 0 ? '*' : ' ';
  record.userName = "CALLER " + std::to_string(n);
  record.callDate = HistoryRecord::CallDateField(16000 + n);
  record.callTime = HistoryRecord::CallTimeField(n * 7);
  record.node = HistoryRecord::NodeField(n % 9 + 1);
  record.dropped = HistoryRecord::DroppedField(n % 3 == 0);
  record.dropCount = HistoryRecord::DropCountField(n % 100);
  return record.Compose();
}

// Records 1 to 50 are written once, then each case reads a block by first record and count; e.g.
// first 17 with count 20 must return records 17 to 36 joined, and first 51 with count 0 reads an
// empty block at the end, while 52 with count 0, a block past record 50, record 0 or a negative
// count are out of range.
TEST(BlockRead, ReadsWhatRecordReadReads) {
  testkit::TempDir dir;
  const std::string path = dir / "DROPHIST.DBF";
  ASSERT_EQ(CreateHistoryTable(path), kDbOk);
  Table table;
  ASSERT_EQ(TableOpen(table, path, kOpenSingle), kDbOk);
  for (int n = 1; n <= 50; ++n) {
    std::int32_t number = 0;
    ASSERT_EQ(RecordWrite(table, number, Record(n)), kDbOk);
  }
  for (int mode : {kOpenSingle, kOpenShared}) {
    Table reader;
    ASSERT_EQ(TableOpen(reader, path, mode), kDbOk);
    const struct {
      std::int32_t first, count;
      int status;
    } cases[] = {
        {1, 50, kDbOk},
        {1, 1, kDbOk},
        {50, 1, kDbOk},
        {17, 20, kDbOk},
        {51, 0, kDbOk},
        {1, 0, kDbOk},
        {50, 2, kDbRecordOutOfRange},
        {0, 1, kDbRecordOutOfRange},
        {52, 0, kDbRecordOutOfRange},
        {1, 51, kDbRecordOutOfRange},
        {3, -1, kDbRecordOutOfRange},
    };
    // Starting with text already in the block shows that a successful read replaces it; the empty
    // read of 51 with count 0 must leave it empty.
    std::string block = "left over";
    for (const auto& c : cases) {
      ASSERT_EQ(RecordReadBlock(reader, c.first, c.count, block), c.status)
          << "mode " << mode << " first " << c.first << " count " << c.count;
      // For a failing read only the status is compared, not what the block holds.
      if (c.status != kDbOk) continue;
      std::string expected;
      for (std::int32_t n = c.first; n < c.first + c.count; ++n) expected += Record(n);
      EXPECT_EQ(block, expected) << "first " << c.first << " count " << c.count;
    }
  }
  // Shared mode sees what another handle appended since its open.
  Table shared;
  ASSERT_EQ(TableOpen(shared, path, kOpenShared), kDbOk);
  std::int32_t number = 0;
  // Record 51 goes in through the single-mode writer after the shared handle was opened; reading
  // 50 and 51 through the shared handle must then succeed and return both records.
  ASSERT_EQ(RecordWrite(table, number, Record(51)), kDbOk);
  std::string block;
  ASSERT_EQ(RecordReadBlock(shared, 50, 2, block), kDbOk);
  EXPECT_EQ(block, Record(50) + Record(51));
  ASSERT_EQ(TableClose(table, kCloseStrict), kDbOk);

  Table closed;
  // A Table that was never opened answers kDbNotOpen rather than reading.
  EXPECT_EQ(RecordReadBlock(closed, 1, 1, block), kDbNotOpen);
}

// ---- Other dBASE tools ---------------------------------------------------------

std::vector<std::string> RunReader(const std::string& interpreter, const std::string& script,
                                   const std::string& path) {
  // The script is run with the table's path; a non-zero exit fails the test with the script's
  // stderr, and stdout comes back split into lines.
  const testkit::RunResult r = testkit::Run({interpreter, kInterop + script, path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return testkit::Lines(r.out);
}

// Two records are written: the hand record, and a copy with a code page 437 name byte, dropped
// false, count 0, node 123 and empty profile and actions, so each outside reader must handle a
// high byte, a full-width node and blank fields.
TEST(HistoryInterop, ReadByPerlAndPython) {
  testkit::TempDir dir;
  const std::string path = dir / "DROPHIST.DBF";
  ASSERT_EQ(CreateHistoryTable(path), kDbOk);
  Table table;
  ASSERT_EQ(TableOpen(table, path, kOpenSingle), kDbOk);
  HistoryRecord normal;
  ASSERT_TRUE(HistoryRecord::Parse(kHandRecord, normal));
  normal.userName = "J\x9ARGEN O'BRIEN";  // code page 437 U umlaut
  normal.dropped = "F";
  normal.dropCount = " 0";
  normal.profile = "";
  normal.actions = "";
  normal.node = "123";
  for (const std::string& r : {kHandRecord, normal.Compose()}) {
    std::int32_t n = 0;
    ASSERT_EQ(RecordWrite(table, n, r), kDbOk);
  }
  ASSERT_EQ(TableClose(table, kCloseStrict), kDbOk);

  // Perl prints field names, types and widths on the heading line, then for each record a deletion
  // mark of 0 or 1 followed by the trimmed values, with the logical field as 1 or 0 and the date
  // kept as YYYYMMDD.
  EXPECT_EQ(RunReader("/usr/bin/perl", "read_dbf.pl", path),
            (std::vector<std::string>{
                "USERNAME,CALLDATE,CALLTIME,NODE,DROPPED,DROPCTR,PROFILE,ACTIONS\tC,D,C,N,L,N,C,C\t"
                "25,8,8,3,1,2,10,60",
                "0\tJOHN SMITH\t20250301\t21:14:05\t7\t1\t3\tREGULAR\tMOVE>PENALTY MESSAGE",
                "0\tJ\x9ARGEN O'BRIEN\t20250301\t21:14:05\t123\t0\t0\t\t",
            }));
  // python3-dbf prints dates as YYYY-MM-DD and logicals as True or False, and converts the name
  // from code page 437, so the high byte arrives as its two-byte UTF-8 form.
  EXPECT_EQ(RunReader("/usr/bin/python3", "read_dbf.py", path),
            (std::vector<std::string>{
                "USERNAME,CALLDATE,CALLTIME,NODE,DROPPED,DROPCTR,PROFILE,ACTIONS",
                "0\tJOHN SMITH\t2025-03-01\t21:14:05\t7\tTrue\t3\tREGULAR\tMOVE>PENALTY MESSAGE",
                "0\tJ\xC3\x9CRGEN O'BRIEN\t2025-03-01\t21:14:05\t123\tFalse\t0\t\t",
            }));
}

// A simulated history: both tools read every record, deleted ones marked.
TEST(HistoryInterop, SimulatedHistoryReadByBoth) {
  testkit::TempDir dir;
  const std::string path = dir / "DROPHIST.DBF";
  // Three days of 40 calls with 100 per mille deleted gives a history in which deleted records are
  // likely to appear among live ones.
  stats::SimulationPlan plan;
  plan.lastDay = DateToNum("03-31-2025");
  plan.days = 3;
  plan.callsPerDay = 40;
  plan.deletedPerMille = 100;
  ASSERT_EQ(stats::WriteSimulatedHistory(path, plan), kDbOk);
  const std::vector<stats::SimulatedCall> calls = stats::SimulatedCalls(plan);
  const std::vector<std::string> perl = RunReader("/usr/bin/perl", "read_dbf.pl", path);
  const std::vector<std::string> python = RunReader("/usr/bin/python3", "read_dbf.py", path);
  // Each reader prints one heading line and then one line per simulated call, so deleted records
  // are listed too, in the order the calls were written.
  ASSERT_EQ(perl.size(), calls.size() + 1);
  ASSERT_EQ(python.size(), calls.size() + 1);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const stats::SimulatedCall& c = calls[i];
    const std::string prefix = (c.deleted ? "1\t" : "0\t");
    EXPECT_EQ(perl[i + 1].substr(0, 2), prefix) << i;
    EXPECT_EQ(python[i + 1].substr(0, 2), prefix) << i;
    // Node, drop flag and drop count must appear side by side in the Python line, in that order.
    const std::string tail = "\t" + std::to_string(c.node) + "\t" + (c.dropped ? "True" : "False") +
                             "\t" + std::to_string(c.dropCount);
    EXPECT_NE(python[i + 1].find(tail), std::string::npos) << python[i + 1];
  }
}

}  // namespace
}  // namespace tal
