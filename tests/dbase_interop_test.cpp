// The layer's files against independent implementations: Perl's XBase module
// (tables and NDX indexes) and python3-dbf (tables), in both directions.
// Inbound indexes are hand-built fixtures, checked with Perl's reader first.
#include "dbase/dbase.h"

#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "data/records.h"
#include "data/tables.h"
#include "dbase/bytes.h"
#include "dbase/dbf.h"
#include "dbase/ndx.h"
#include "tests/dbase_fixtures.h"
#include "tests/testkit/testkit.h"

namespace {

using namespace tal;

// Directory of the Perl and Python helper scripts, rooted at TAL_SOURCE_DIR, which the build must
// define; every script path below appends a file name to it.
const std::string kInterop = std::string(TAL_SOURCE_DIR) + "/tests/interop/";

using testkit::Lines;

// Runs the Perl interpreter at its fixed path with the given arguments. A non-zero exit counts as
// a non-fatal failure that shows stderr. Stdout comes back split into lines, so any stray output
// line makes the whole-vector comparisons below fail.
std::vector<std::string> Perl(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/perl"};
  argv.insert(argv.end(), args.begin(), args.end());
  const testkit::RunResult r = testkit::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return Lines(r.out);
}

// Works like Perl, with the Python 3 interpreter; its table reader prints only the field names on
// the first line.
std::vector<std::string> Python(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3"};
  argv.insert(argv.end(), args.begin(), args.end());
  const testkit::RunResult r = testkit::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return Lines(r.out);
}

// Composes the fixed-length record from four field strings. The flag is ' ' for a live record and
// '*' for a deleted one, which the readers show as 0 and 1 in their first column.
std::string DropRecord(char flag, const std::string& name, const std::string& day,
                       const std::string& count) {
  return tal::DropRecord{flag, name, day, count}.Compose();
}

TEST(Interop, TablesWrittenByTheLayerReadByPerlAndPython) {
  testkit::TempDir dir;
  const std::string path = dir / "DROPUSER.DBF";
  ASSERT_EQ(dbf::CreateTable(path, tables::DropUserFields()), kDbOk);
  Table table;
  ASSERT_EQ(TableOpen(table, path, kOpenSingle), kDbOk);
  // Covers a plain name, a deleted record with a non-ASCII byte and a day right-justified in five
  // places, and a name that fills all 25 characters of the field.
  const std::string records[] = {
      DropRecord(' ', "ALICE SMITH", "16500", "01"),
      DropRecord('*', std::string("M\x9A") + "LLER", "    7", "12"),  // code page 437 capital U umlaut
      DropRecord(' ', std::string(25, 'Z'), "32000", "99"),
  };
  for (const std::string& r : records) {
    std::int32_t n = 0;
    // n starts at 0 each time, so every write appends.
    ASSERT_EQ(RecordWrite(table, n, r), kDbOk);
  }
  ASSERT_EQ(TableClose(table, kCloseStrict), kDbOk);

  const std::vector<std::string> perl = Perl({kInterop + "read_dbf.pl", path});
  // The first line gives names, types and lengths. Each record line gives the deleted flag and
  // then the fields, with the name's trailing blanks and the day's leading blanks dropped, while
  // the character count keeps its zero, as in "01".
  const std::vector<std::string> perlExpected = {
      "USERNAME,LASTDROP,DROPCTR\tC,N,C\t25,5,2",
      "0\tALICE SMITH\t16500\t01",
      "1\tM\x9ALLER\t7\t12",
      "0\t" + std::string(25, 'Z') + "\t32000\t99",
  };
  EXPECT_EQ(perl, perlExpected);

  const std::vector<std::string> python = Python({kInterop + "read_dbf.py", path});
  const std::vector<std::string> pythonExpected = {
      "USERNAME,LASTDROP,DROPCTR",
      "0\tALICE SMITH\t16500\t01",
      "1\tM\xC3\x9CLLER\t7\t12",  // the same letter, as Unicode
      "0\t" + std::string(25, 'Z') + "\t32000\t99",
  };
  EXPECT_EQ(python, pythonExpected);
}

TEST(Interop, DeliveredFilesReadByPerl) {
  testkit::TempDir dir;
  std::string file;
  int status = kDbOk;
  // On failure, WriteDelivered reports in file and status which file failed and why.
  ASSERT_TRUE(tables::WriteDelivered(dir.path(), file, status)) << file << ": " << TableErrorText(status);
  std::vector<std::string> profile = Perl({kInterop + "read_dbf.pl", dir / "TALLIVOS.DBF"});
  // Only the header line comes back, so the profile table is delivered with no records.
  ASSERT_EQ(profile.size(), 1u);
  // The first 41 characters are exactly the names PROFILE to DROP02 with their commas.
  EXPECT_EQ(profile[0].substr(0, profile[0].find('\t')).substr(0, 41),
            "PROFILE,DELETEAT,DISABLEAT,DROP01,DROP02,");
  // "DROP99" followed by a tab ends the name list, so it is the last field.
  EXPECT_NE(profile[0].find("DROP99\t"), std::string::npos);
  const std::vector<std::string> marks = Perl({kInterop + "read_dbf.pl", dir / "NODEMARK.DBF"});
  // Expects the header line plus 999 records, one per node, in a single numeric field of width 9.
  ASSERT_EQ(marks.size(), 1u + 999);
  EXPECT_EQ(marks[0], "LOGSIZE\tN\t9");
  for (const char* name : {"DROPUSER.DBF", "DROPUSER.ORG"}) {
    EXPECT_EQ(Perl({kInterop + "read_dbf.pl", dir / name}),
              std::vector<std::string>{"USERNAME,LASTDROP,DROPCTR\tC,N,C\t25,5,2"});
  }
  // With no probe, the index reader prints the key expression and key length, then one line per
  // entry; all three delivered indexes are empty. The length 27 below is the two-character count
  // followed by the 25-character name.
  EXPECT_EQ(Perl({kInterop + "read_ndx.pl", dir / "DROPUSER.NDX"}),
            std::vector<std::string>{"UserName\t25"});
  EXPECT_EQ(Perl({kInterop + "read_ndx.pl", dir / "DRPCOUNT.NDX"}),
            std::vector<std::string>{"Dropctr+UserName\t27"});
  EXPECT_EQ(Perl({kInterop + "read_ndx.pl", dir / "TALLIVOS.NDX"}),
            std::vector<std::string>{"Profile\t10"});
}

TEST(Interop, IndexWrittenByTheLayerReadByPerlInOrderAndPositioned) {
  testkit::TempDir dir;
  const std::string path = dir / "DRPCOUNT.NDX";
  Index index;
  ASSERT_EQ(IndexOpen(index, path, "Dropctr+UserName", 27, 6), kDbOk);
  // Holds each (padded key, record) pair the index should contain, in set order: by key, then by
  // record number, which is how the index orders equal keys.
  std::set<std::pair<std::string, std::int32_t>> model;
  std::mt19937 rng(5);
  for (int i = 1; i <= 900; ++i) {
    char key[32];
    // Keys start with a count from 00 to 11, for example "07Mx CALLER 4", so many share prefixes.
    // Records run from 1 to 400, so a pair can repeat; the index accepts a repeat once and the set
    // ignores it.
    std::snprintf(key, sizeof key, "%02u%c%c CALLER %u", static_cast<unsigned>(rng() % 12),
                  static_cast<char>('A' + rng() % 26), static_cast<char>('a' + rng() % 26),
                  static_cast<unsigned>(rng() % 50));
    const auto record = static_cast<std::int32_t>(1 + rng() % 400);
    ASSERT_EQ(IndexAddKey(index, key, record), kDbOk);
    model.emplace(tal::PadRight(key, 27), record);
    // Every third round removes a random pair still in the model; the set cannot be empty here
    // because a key was just added.
    if (i % 3 == 0) {  // removals thin pages out and merge them
      auto it = model.begin();
      std::advance(it, static_cast<long>(rng() % model.size()));
      ASSERT_EQ(IndexDeleteKey(index, it->first, it->second), kDbOk);
      model.erase(it);
    }
  }
  ASSERT_EQ(IndexClose(index), kDbOk);
  // Requiring at least three levels makes the Perl walk cross inner pages, not just a root over
  // leaves.
  ASSERT_GE(dbtest::ReadIndexFile(path).depth, 3);

  std::vector<std::string> expected = {"Dropctr+UserName\t27"};
  for (const auto& [key, record] : model) expected.push_back(key + "\t" + std::to_string(record));
  EXPECT_EQ(Perl({kInterop + "read_ndx.pl", path}), expected);

  // Positioned on a key: Perl and the layer land on the same entries.
  ASSERT_EQ(IndexOpen(index, path, kOpenSingle), kDbOk);
  // "00" lies at or before the lowest keys, and "05Q" and "11Zz" fall between keys. "99" sorts
  // after every count, so seek ends the index at once and both sides give only the header line.
  for (const std::string probe : {"00", "05Q", "07Mx CALLER 4", "11Zz", "99"}) {
    std::vector<std::string> mine = {"Dropctr+UserName\t27"};
    std::int32_t record = 0;
    int rc = IndexLocate(index, probe, kLocateSeek, record);
    // Collects up to five entries from the seek position, stopping early at the end of the index.
    for (int i = 0; i < 5 && rc == kDbOk; ++i) {
      mine.push_back(index.CurrentKey() + "\t" + std::to_string(record));
      rc = IndexLocate(index, "", kLocateNext, record);
    }
    EXPECT_EQ(Perl({kInterop + "read_ndx.pl", path, probe}), mine) << probe;
  }
}

TEST(Interop, TablesWrittenByPerlAndPythonReadByTheLayer) {
  testkit::TempDir dir;
  // Each source gives the command to run, the file it writes, and the three records that file must
  // hold, in record order and with their deleted flags.
  struct Source {
    std::vector<std::string> command;
    std::string file;
    std::vector<std::string> records;
  } sources[] = {
      {{"/usr/bin/perl", kInterop + "write_dbf.pl", dir / "perl.dbf"},
       dir / "perl.dbf",
       {DropRecord(' ', "PERL FIRST", "16500", "01"), DropRecord('*', "PERL SECOND", "    7", "12"),
        DropRecord(' ', "PERL THIRD CALLER NAMED X", "32000", "99")}},
      {{"/usr/bin/python3", kInterop + "write_dbf.py", dir / "PYTHON.DBF"},
       dir / "PYTHON.DBF",
       {DropRecord(' ', "PY FIRST", "16500", "03"), DropRecord(' ', "PY \x8ERGER", "   12", "10"),
        DropRecord('*', "PY GONE", "99999", "01")}},
  };
  for (const Source& s : sources) {
    const testkit::RunResult r = testkit::Run(s.command);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Table table;
    ASSERT_EQ(TableOpen(table, s.file, kOpenSingle), kDbOk) << s.file;
    ASSERT_EQ(table.RecordCount(), 3);
    for (std::int32_t n = 1; n <= 3; ++n) {
      std::string record;
      ASSERT_EQ(RecordRead(table, n, record), kDbOk);
      // Records compare whole, flag byte included, so every field's padding and justification must
      // match the layer's own composition.
      EXPECT_EQ(record, s.records[n - 1]) << s.file << " record " << n;
    }
    // And the layer's append to a foreign table reads back through Perl.
    std::int32_t n = 0;
    // n is 0, so this appends a fourth record to the foreign file.
    ASSERT_EQ(RecordWrite(table, n, DropRecord(' ', "LAYER", "   42", "05")), kDbOk);
    ASSERT_EQ(TableClose(table, kCloseStrict), kDbOk);
    const std::vector<std::string> perl = Perl({kInterop + "read_dbf.pl", s.file});
    ASSERT_EQ(perl.size(), 5u);
    EXPECT_EQ(perl[4], "0\tLAYER\t42\t05");
  }
}

// A two-level index built byte by byte from the format description: key
// length 10, group length 20, 25 keys per page; three leaves under a root.
std::string HandBuiltIndex() {
  // Five 512-byte pages, zero-filled: page 0 is the header, pages 1 to 3 are leaves and page 4 is
  // the root.
  std::string file(5 * 512, '\0');
  auto* b = reinterpret_cast<std::uint8_t*>(file.data());
  bytes::Put32(b + 0, 4);    // root page
  bytes::Put32(b + 4, 5);    // pages in the file
  bytes::Put16(b + 12, 10);  // key length
  bytes::Put16(b + 14, 25);  // keys per page
  bytes::Put16(b + 16, 0);   // character keys
  bytes::Put16(b + 18, 20);  // group length
  // The key expression sits at offset 24 of the header, ended by the zero fill after it.
  std::memcpy(b + 24, "Profile", 7);
  // Writes entry i of a page. Entries start 4 bytes in, after the page's key count, as 20-byte
  // groups: child page, record number, then the key padded with blanks to 10 bytes.
  auto entry = [&](int page, int i, std::uint32_t child, std::uint32_t record, const char* key) {
    std::uint8_t* e = b + page * 512 + 4 + i * 20;
    bytes::Put32(e, child);
    bytes::Put32(e + 4, record);
    std::memset(e + 8, ' ', 10);
    std::memcpy(e + 8, key, std::strlen(key));
  };
  // The first four bytes of each page hold its key count: 2, 3 and 2 for the three leaves.
  bytes::Put32(b + 1 * 512, 2);
  // Leaf entries have child 0 and a record number; pairs run in key order, and the two CLARKs run
  // in record order.
  entry(1, 0, 0, 3, "ADAMS");
  entry(1, 1, 0, 1, "BAKER");
  bytes::Put32(b + 2 * 512, 3);
  entry(2, 0, 0, 2, "CLARK");
  entry(2, 1, 0, 5, "CLARK");
  entry(2, 2, 0, 4, "DAVIS");
  bytes::Put32(b + 3 * 512, 2);
  entry(3, 0, 0, 6, "EVANS");
  entry(3, 1, 0, 7, "FOX");
  bytes::Put32(b + 4 * 512, 2);
  // Root entries have record 0 and point at a leaf under that leaf's highest key: BAKER for page 1
  // and DAVIS for page 2.
  entry(4, 0, 1, 0, "BAKER");
  entry(4, 1, 2, 0, "DAVIS");
  // The root's count stays 2, yet a third group carries page 3, which holds the keys above DAVIS.
  bytes::Put32(b + 4 * 512 + 4 + 2 * 20, 3);  // the extra pointer
  return file;
}

TEST(Interop, HandBuiltIndexReadAndExtendedByTheLayer) {
  testkit::TempDir dir;
  const std::string path = dir / "TALLIVOS.NDX";
  ASSERT_TRUE(testkit::WriteFile(path, HandBuiltIndex()));
  std::vector<std::string> expected = {"Profile\t10"};
  for (const auto& [key, record] : std::vector<std::pair<std::string, int>>{
           {"ADAMS", 3}, {"BAKER", 1}, {"CLARK", 2}, {"CLARK", 5}, {"DAVIS", 4}, {"EVANS", 6},
           {"FOX", 7}}) {
    expected.push_back(tal::PadRight(key, 10) + "\t" + std::to_string(record));
  }
  ASSERT_EQ(Perl({kInterop + "read_ndx.pl", path}), expected);  // the fixture is sound

  Index index;
  ASSERT_EQ(IndexOpen(index, path, kOpenSingle), kDbOk);
  EXPECT_EQ(index.KeyExpression(), "Profile");
  std::int32_t record = 0;
  // The first CLARK pair is record 2; Next stays on page 2 to reach record 5.
  ASSERT_EQ(IndexLocate(index, "CLARK", kLocateExact, record), kDbOk);
  EXPECT_EQ(record, 2);
  ASSERT_EQ(IndexLocate(index, "", kLocateNext, record), kDbOk);
  EXPECT_EQ(record, 5);
  // FOX is reachable only through the root's extra pointer.
  ASSERT_EQ(IndexLocate(index, "", kLocateLast, record), kDbOk);
  EXPECT_EQ(record, 7);
  // BROWN would sort between BAKER and CLARK, so an exact find fails.
  EXPECT_EQ(IndexLocate(index, "BROWN", kLocateExact, record), kDbKeyNotFound);
  // Grow it past a root split and shrink a leaf away; Perl still agrees.
  std::set<std::pair<std::string, std::int32_t>> model;
  for (std::size_t i = 1; i < expected.size(); ++i) {
    model.emplace(expected[i].substr(0, 10), std::stoi(expected[i].substr(11)));
  }
  for (int i = 0; i < 700; ++i) {
    char key[16];
    // 7919 and 1000 share no factor, so the 700 values of i give 700 distinct keys: i = 1 gives
    // N00919 and i = 2 gives N00838. All of them sort after FOX.
    std::snprintf(key, sizeof key, "N%05d", (i * 7919) % 1000);
    ASSERT_EQ(IndexAddKey(index, key, 100 + i), kDbOk);
    model.emplace(tal::PadRight(key, 10), 100 + i);
  }
  for (const auto& [key, rec] : std::vector<std::pair<std::string, int>>{
           {"EVANS", 6}, {"FOX", 7}, {"ADAMS", 3}}) {
    // Unpadded keys match because trailing blanks are padding; this removes both original entries
    // of the third leaf and the lowest entry of the first.
    ASSERT_EQ(IndexDeleteKey(index, key, rec), kDbOk);
    model.erase({tal::PadRight(key, 10), rec});
  }
  ASSERT_EQ(IndexClose(index), kDbOk);
  std::vector<std::string> after = {"Profile\t10"};
  for (const auto& [key, rec] : model) after.push_back(key + "\t" + std::to_string(rec));
  EXPECT_EQ(Perl({kInterop + "read_ndx.pl", path}), after);
  // Reads the file afresh and walks the tree's invariants; problem names the first one that is
  // broken.
  const dbtest::IndexContents file = dbtest::ReadIndexFile(path);
  EXPECT_EQ(file.status, kDbOk) << file.problem;
}

}  // namespace
