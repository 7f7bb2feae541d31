// Damaged and foreign tables: each fault is a status with its own text,
// never a crash or a wrong record. The fixture is written by hand from the
// table layout (fields NAME C5 and QTY N3: header 97 bytes, record 9 bytes).
#include "dbase/dbf.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "dbase/dbase.h"
#include "tests/testkit/testkit.h"

namespace {

using namespace tal;

std::string Descriptor(const std::string& name, char type, int length) {
  std::string d(32, '\0');
  d.replace(0, name.size(), name);
  d[11] = type;
  d[16] = static_cast<char>(length);
  return d;
}

// Two records: "ALPHA" 12 and a deleted "BETA " 7.
std::string GoodTable() {
  std::string t(32, '\0');
  t[0] = 0x03;
  t[1] = 126; t[2] = 12; t[3] = 12;       // 2026-12-12
  t[4] = 2;                               // two records
  t[8] = 97;                              // header length
  t[10] = 9;                              // record length
  t += Descriptor("NAME", 'C', 5);
  t += Descriptor("QTY", 'N', 3);
  t += '\x0D';
  t += " ALPHA 12";
  t += "*BETA   7";
  t += '\x1A';
  return t;
}

TEST(Dbf, HandWrittenTableReads) {
  testkit::TempDir dir;
  testkit::WriteFile(dir / "GOOD.DBF", GoodTable());
  Table table;
  ASSERT_EQ(TableOpen(table, dir / "GOOD.DBF", kOpenSingle), kDbOk);
  EXPECT_EQ(table.RecordCount(), 2);
  std::string record;
  ASSERT_EQ(RecordRead(table, 2, record), kDbOk);
  EXPECT_EQ(record, "*BETA   7");
}

TEST(Dbf, DamagedTablesGiveStatuses) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    int status;
  } cases[] = {
      {"no end-of-file mark (allowed)", [](std::string& t) { t.pop_back(); }, kDbOk},
      {"truncated inside a record", [](std::string& t) { t.resize(97 + 13); }, kDbTableSizeMismatch},
      {"truncated inside the header", [](std::string& t) { t.resize(60); }, kDbTableSizeMismatch},
      {"only a prefix", [](std::string& t) { t.resize(20); }, kDbNotATable},
      {"count above the records", [](std::string& t) { t[4] = 3; }, kDbTableSizeMismatch},
      {"count below the records", [](std::string& t) { t[4] = 1; }, kDbTableSizeMismatch},
      {"huge count", [](std::string& t) { t[7] = '\x7F'; }, kDbTableSizeMismatch},
      {"negative count", [](std::string& t) { t[7] = '\x80'; }, kDbTableSizeMismatch},
      {"header length past the file", [](std::string& t) { t[9] = 1; }, kDbTableSizeMismatch},
      {"header length too small", [](std::string& t) { t[8] = 40; }, kDbNotATable},
      {"record length too short", [](std::string& t) { t[10] = 8; }, kDbBadFieldDescriptor},
      {"version byte", [](std::string& t) { t[0] = 0x30; }, kDbNotATable},
      {"month 13", [](std::string& t) { t[2] = 13; }, kDbNotATable},
      {"unknown field type", [](std::string& t) { t[32 + 11] = 'X'; }, kDbBadFieldDescriptor},
      {"zero field width", [](std::string& t) { t[32 + 16] = 0; }, kDbBadFieldDescriptor},
      {"numeric width 40", [](std::string& t) { t[64 + 16] = 40; }, kDbBadFieldDescriptor},
      {"name without its NUL", [](std::string& t) { t.replace(32, 11, "ABCDEFGHIJK"); },
       kDbBadFieldDescriptor},
      {"empty name", [](std::string& t) { t[32] = 0; }, kDbBadFieldDescriptor},
      {"terminator missing", [](std::string& t) { t[96] = ' '; }, kDbBadFieldDescriptor},
      {"decimals above width", [](std::string& t) { t[64 + 17] = 5; }, kDbBadFieldDescriptor},
  };
  testkit::TempDir dir;
  for (const Case& c : cases) {
    std::string bytes = GoodTable();
    c.damage(bytes);
    testkit::WriteFile(dir / "T.DBF", bytes);
    Table table;
    EXPECT_EQ(TableOpen(table, dir / "T.DBF", kOpenSingle), c.status)
        << c.what << ": " << TableErrorText(TableOpen(table, dir / "T.DBF", kOpenSingle));
  }
}

// A table of one record whose fields are F1..Fn, each C1, with padding
// bytes between the descriptors' terminator and the first record.
std::string TableWithHeader(int fields, int padding) {
  const int headerLength = 32 + 32 * fields + 1 + padding;
  std::string t(32, '\0');
  t[0] = 0x03;
  t[1] = 126; t[2] = 12; t[3] = 13;
  t[4] = 1;
  t[8] = static_cast<char>(headerLength & 0xFF);
  t[9] = static_cast<char>(headerLength >> 8);
  t[10] = static_cast<char>(1 + fields);
  for (int i = 1; i <= fields; ++i) t += Descriptor("F" + std::to_string(i), 'C', 1);
  t += '\x0D';
  t += std::string(static_cast<std::size_t>(padding), '\0');
  t += ' ' + std::string(static_cast<std::size_t>(fields), 'x');
  t += '\x1A';
  return t;
}

// The opener reads a first block of the file and reads on only for a header
// longer than that: every length up to the largest the field can say, and a
// file cut short inside such a header.
TEST(Dbf, HeadersOfAnyLengthRead) {
  struct Case {
    const char* what;
    int fields;
    int padding;
    std::size_t cut;  // bytes the file keeps, 0 for all
    int status;
  } cases[] = {
      {"three fields", 3, 0, 0, kDbOk},
      {"forty fields", 40, 0, 0, kDbOk},
      {"128 fields", 128, 0, 0, kDbOk},
      {"padding after the terminator", 2, 3000, 0, kDbOk},
      {"the longest header", 2, 65535 - 32 - 64 - 1, 0, kDbOk},
      {"cut inside a long header", 40, 0, 1200, kDbTableSizeMismatch},
      {"cut inside a padded header", 2, 3000, 2000, kDbTableSizeMismatch},
  };
  testkit::TempDir dir;
  for (const Case& c : cases) {
    std::string bytes = TableWithHeader(c.fields, c.padding);
    if (c.cut != 0) bytes.resize(c.cut);
    testkit::WriteFile(dir / "T.DBF", bytes);
    Table table;
    ASSERT_EQ(TableOpen(table, dir / "T.DBF", kOpenSingle), c.status) << c.what;
    if (c.status != kDbOk) continue;
    EXPECT_EQ(table.RecordLength(), 1 + c.fields) << c.what;
    std::string record;
    ASSERT_EQ(RecordRead(table, 1, record), kDbOk) << c.what;
    EXPECT_EQ(record, ' ' + std::string(static_cast<std::size_t>(c.fields), 'x')) << c.what;
  }
}

TEST(Dbf, FieldsBeyondTheLimitsAreRefused) {
  using dbf::Field;
  struct Case {
    const char* what;
    std::vector<Field> fields;
    int status;
  } cases[] = {
      {"no fields", {}, kDbBadFieldDescriptor},
      {"character 255", {{"A", 'C', 255, 0}}, kDbBadFieldDescriptor},
      {"name of 11", {{"ABCDEFGHIJK", 'C', 5, 0}}, kDbBadFieldDescriptor},
      {"blank in name", {{"A B", 'C', 5, 0}}, kDbBadFieldDescriptor},
      {"record over 4000", std::vector<Field>(16, Field{"A", 'C', 254, 0}), kDbBadFieldDescriptor},
      {"numeric 19", {{"N", 'N', 19, 2}}, kDbOk},
      {"date", {{"D", 'D', 8, 0}, {"L", 'L', 1, 0}}, kDbOk},
  };
  for (const Case& c : cases) EXPECT_EQ(dbf::CheckFields(c.fields), c.status) << c.what;
}

}  // namespace
