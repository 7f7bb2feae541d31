// The delivered tables and indexes, as `cmake --install` puts them into a
// program directory: each one present, with the layout the programs expect,
// and read the same by Perl's XBase module.
#include "data/tables.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbase/dbase.h"
#include "tests/dbase_fixtures.h"
#include "tests/testkit/testkit.h"

namespace {

using namespace tal;

TEST(Delivered, InstalledIntoTheProgramDirectory) {
  testkit::TempDir dir;
  ASSERT_TRUE(testkit::InstallProgramDir(dir.path()));

  struct TableCase {
    const char* file;
    int recordLength;
    std::int32_t records;
  } tablesExpected[] = {
      {"TALLIVOS.DBF", 3381, 0},
      {"NODEMARK.DBF", 10, 999},
      {"DROPUSER.DBF", 33, 0},
      {"DROPUSER.ORG", 33, 0},
  };
  for (const TableCase& c : tablesExpected) {
    Table table;
    ASSERT_EQ(TableOpen(table, dir / c.file, kOpenSingle), kDbOk) << c.file;
    EXPECT_EQ(table.RecordLength(), c.recordLength) << c.file;
    EXPECT_EQ(table.RecordCount(), c.records) << c.file;
  }
  // DROPUSER.ORG is an empty copy of DROPUSER.DBF's structure, byte for byte
  // apart from the date of last update.
  std::string org = testkit::ReadFile(dir / "DROPUSER.ORG");
  std::string dbf = testkit::ReadFile(dir / "DROPUSER.DBF");
  ASSERT_EQ(org.size(), dbf.size());
  EXPECT_EQ(org.substr(4), dbf.substr(4));

  struct IndexCase {
    const char* file;
    const char* expression;
    int keyLength;
  } indexesExpected[] = {
      {"TALLIVOS.NDX", "Profile", 10},
      {"DROPUSER.NDX", "UserName", 25},
      {"DRPCOUNT.NDX", "Dropctr+UserName", 27},
  };
  for (const IndexCase& c : indexesExpected) {
    Index index;
    ASSERT_EQ(IndexOpen(index, dir / c.file, kOpenSingle), kDbOk) << c.file;
    EXPECT_EQ(index.KeyExpression(), c.expression);
    EXPECT_EQ(index.KeyLength(), c.keyLength);
    std::int32_t record = 0;
    EXPECT_EQ(IndexLocate(index, "", kLocateLast, record), kDbEndOfIndex) << c.file;
    const testkit::RunResult perl = testkit::Run(
        {"/usr/bin/perl", std::string(TAL_SOURCE_DIR) + "/tests/interop/read_ndx.pl", dir / c.file});
    EXPECT_EQ(perl.out, std::string(c.expression) + "\t" + std::to_string(c.keyLength) + "\n")
        << perl.err;
  }

  // Every node's mark can be stored from the first run.
  const testkit::RunResult perl = testkit::Run(
      {"/usr/bin/perl", std::string(TAL_SOURCE_DIR) + "/tests/interop/read_dbf.pl", dir / "NODEMARK.DBF"});
  ASSERT_EQ(perl.exitCode, 0) << perl.err;
  EXPECT_EQ(std::count(perl.out.begin(), perl.out.end(), '\n'), 1 + 999);
}

TEST(Delivered, AnInstallOverAProgramDirectoryKeepsItsTables) {
  testkit::TempDir dir;
  ASSERT_TRUE(testkit::InstallProgramDir(dir.path()));
  const std::vector<std::string> kept = {"TALLIVOS.DBF", "TALLIVOS.NDX", "NODEMARK.DBF",
                                         "DROPUSER.DBF", "DROPUSER.NDX", "DRPCOUNT.NDX"};
  for (const std::string& file : kept) testkit::WriteFile(dir / file, "the sysop's " + file);
  std::remove((dir / "DRPCOUNT.NDX").c_str());
  testkit::WriteFile(dir / "DROPUSER.ORG", "stale");

  ASSERT_TRUE(testkit::InstallProgramDir(dir.path()));
  for (const std::string& file : kept) {
    if (file == "DRPCOUNT.NDX") continue;
    EXPECT_EQ(testkit::ReadFile(dir / file), "the sysop's " + file) << file;
  }
  // A missing table is added, and the re-index's empty table is renewed.
  Index counts;
  EXPECT_EQ(IndexOpen(counts, dir / "DRPCOUNT.NDX", kOpenSingle), kDbOk);
  Table org;
  EXPECT_EQ(TableOpen(org, dir / "DROPUSER.ORG", kOpenSingle), kDbOk);
}

}  // namespace
