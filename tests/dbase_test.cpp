// The operations callers rely on: record reads and writes with their
// statuses, the close levels, index moves, key limits and the texts.
#include "dbase/dbase.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/records.h"
#include "data/tables.h"
#include "dbase/dbf.h"
#include "dbase/dbfile.h"
#include "tests/dbase_fixtures.h"
#include "tests/testkit/testkit.h"

namespace {

using namespace tal;

// Creates an empty drop-user table and returns its path; a failed create is recorded, but the path
// is still returned.
std::string MakeDropUserTable(const testkit::TempDir& dir, const std::string& name) {
  const std::string path = dir / name;
  EXPECT_EQ(dbf::CreateTable(path, tables::DropUserFields()), kDbOk);
  return path;
}

// Builds a live record whose day field is formatted by LastDropField.
std::string DropRecord(const std::string& name, int day, const std::string& count) {
  return tal::DropRecord{' ', name, tal::DropRecord::LastDropField(day), count}.Compose();
}

TEST(Table, OpenFailuresAreStatuses) {
  testkit::TempDir dir;
  // An empty file and a text file both exist but are not tables, unlike the missing file and the
  // missing directory.
  testkit::WriteFile(dir / "EMPTY.DBF", "");
  testkit::WriteFile(dir / "TEXT.DBF", "This is not a table at all, just some words in a file.\r\n");
  struct Case {
    std::string name;
    int status;
  } cases[] = {
      {"MISSING.DBF", kDbFileNotFound},
      {"EMPTY.DBF", kDbNotATable},
      {"TEXT.DBF", kDbNotATable},
      {"NODIR/X.DBF", kDbFileNotFound},
  };
  for (const Case& c : cases) {
    Table table;
    EXPECT_EQ(TableOpen(table, dir / c.name, kOpenSingle), c.status) << c.name;
    // A failed open leaves the table closed.
    EXPECT_FALSE(table.IsOpen()) << c.name;
  }
  Table table;
  // The path exists but is a directory, which reports CannotOpen rather than FileNotFound.
  EXPECT_EQ(TableOpen(table, dir.path(), kOpenSingle), kDbCannotOpen);  // a directory
}

TEST(Table, ReadWriteAppendAndTheirLimits) {
  testkit::TempDir dir;
  const std::string path = MakeDropUserTable(dir, "DROPUSER.DBF");
  Table table;
  ASSERT_EQ(TableOpen(table, path, kOpenSingle), kDbOk);
  EXPECT_EQ(table.RecordCount(), 0);
  // 33 bytes: one flag byte plus fields of 25, 5 and 2 characters.
  EXPECT_EQ(table.RecordLength(), 33);

  std::string record;
  EXPECT_EQ(RecordRead(table, 1, record), kDbRecordOutOfRange);  // empty table

  std::int32_t number = 0;
  ASSERT_EQ(RecordWrite(table, number, DropRecord("ALICE", 16000, "01")), kDbOk);
  EXPECT_EQ(number, 1);  // 0 appends and returns the new number
  number = 2;            // count + 1 appends too
  ASSERT_EQ(RecordWrite(table, number, DropRecord("BOB", 16001, "02")), kDbOk);
  EXPECT_EQ(number, 2);
  number = 4;            // beyond count + 1
  // Only numbers from 1 to count + 1 are accepted; with two records, 4 is past the end.
  EXPECT_EQ(RecordWrite(table, number, DropRecord("CAROL", 1, "01")), kDbRecordOutOfRange);
  number = -1;
  EXPECT_EQ(RecordWrite(table, number, DropRecord("CAROL", 1, "01")), kDbRecordOutOfRange);
  number = 1;
  // A record must be exactly 33 bytes long, neither shorter nor longer.
  EXPECT_EQ(RecordWrite(table, number, "short"), kDbRecordLengthMismatch);
  EXPECT_EQ(RecordWrite(table, number, DropRecord("ALICE", 16000, "01") + "x"),
            kDbRecordLengthMismatch);
  // Replace: a deleted record keeps its place.
  const std::string deleted = "*" + std::string(32, ' ');
  ASSERT_EQ(RecordWrite(table, number, deleted), kDbOk);
  EXPECT_EQ(number, 1);

  // 0, numbers past the count, and negatives are all out of range.
  for (std::int32_t bad : {0, 3, -5}) EXPECT_EQ(RecordRead(table, bad, record), kDbRecordOutOfRange);
  ASSERT_EQ(RecordRead(table, 1, record), kDbOk);
  EXPECT_EQ(record, deleted);
  ASSERT_EQ(RecordRead(table, 2, record), kDbOk);
  EXPECT_EQ(record, DropRecord("BOB", 16001, "02"));
  ASSERT_EQ(TableClose(table, kCloseStrict), kDbOk);
  EXPECT_FALSE(table.IsOpen());
  // A second close finds the table already closed.
  EXPECT_EQ(TableClose(table, kCloseStrict), kDbNotOpen);

  // On disk: header count, records in place, one end-of-file mark.
  const std::string bytes = testkit::ReadFile(path);
  // The 32-byte header, one 32-byte descriptor per field and a terminator byte make 129 bytes, so
  // the file is 129 + 66 + 1 = 196 bytes.
  const std::size_t headerLength = 32 + 3 * 32 + 1;
  ASSERT_EQ(bytes.size(), headerLength + 2 * 33 + 1);
  // Byte 4 starts the record count, here 2.
  EXPECT_EQ(bytes[4], 2);
  EXPECT_EQ(bytes.substr(headerLength + 33, 33), DropRecord("BOB", 16001, "02"));
  // 0x1A is the end-of-file mark after the last record.
  EXPECT_EQ(bytes.back(), '\x1A');
}

TEST(Table, CloseLevelsOnAFailingDisk) {
  testkit::TempDir dir;
  const std::string path = MakeDropUserTable(dir, "DROPUSER.DBF");
  Table table;
  ASSERT_EQ(TableOpen(table, path, kOpenSingle), kDbOk);
  std::int32_t number = 0;
  ASSERT_EQ(RecordWrite(table, number, DropRecord("ALICE", 16000, "01")), kDbOk);

  // Every write fails until this is switched off again.
  SetWriteFailureForTests(true);
  EXPECT_EQ(TableClose(table, kCloseStrict), kDbWriteError);
  EXPECT_TRUE(table.IsOpen());  // level 0 stops at the first error
  // Persist also reports the write error and keeps the table open.
  EXPECT_EQ(TableClose(table, kClosePersist), kDbWriteError);
  EXPECT_TRUE(table.IsOpen());
  SetWriteFailureForTests(false);
  // With writes working again, Abandon closes the table.
  EXPECT_EQ(TableClose(table, kCloseAbandon), kDbOk);
  EXPECT_FALSE(table.IsOpen());
  // On a closed table this level gives NotOpen; level 7 on an open table below gives BadArgument
  // instead.
  EXPECT_EQ(TableClose(table, 3), kDbNotOpen);

  // The appended record was counted when it was written.
  ASSERT_EQ(TableOpen(table, path, kOpenSingle), kDbOk);
  EXPECT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(TableClose(table, 7), kDbBadArgument);
  EXPECT_EQ(TableClose(table, kCloseAbandon), kDbOk);
}

TEST(Table, EveryDeliveredNodeMarkCanBeStoredAndNodeZeroAppends) {
  testkit::TempDir dir;
  std::string file;
  int status = kDbOk;
  ASSERT_TRUE(tables::WriteDelivered(dir.path(), file, status)) << file << ": " << TableErrorText(status);
  Table table;
  ASSERT_EQ(TableOpen(table, dir / "NODEMARK.DBF", kOpenSingle), kDbOk);
  ASSERT_EQ(table.RecordCount(), 999);
  for (std::int32_t node : {1, 7, 500, 999}) {
    std::string record;
    ASSERT_EQ(RecordRead(table, node, record), kDbOk);
    // Each delivered node record is ten blanks: the flag byte plus the empty nine-place field.
    EXPECT_EQ(record, std::string(10, ' '));
    std::int32_t n = node;
    char mark[16];
    // A blank flag, then the mark right-justified in nine places: node 7 gives "      7000".
    std::snprintf(mark, sizeof mark, " %9d", node * 1000);
    ASSERT_EQ(RecordWrite(table, n, mark), kDbOk);
    ASSERT_EQ(RecordRead(table, node, record), kDbOk);
    EXPECT_EQ(record, mark);
  }
  std::int32_t zero = 0;  // node 0 has no record: each run appends one
  // Node 0 appends as record 1000, since the table already holds nodes 1 to 999.
  ASSERT_EQ(RecordWrite(table, zero, "      4242"), kDbOk);
  EXPECT_EQ(zero, 1000);
  ASSERT_EQ(TableClose(table, kCloseStrict), kDbOk);
}

// An index over 40 names with a shared prefix: a few pages, two levels.
class IndexMoves : public ::testing::Test {
 protected:
  // Adds keys "USER 00" to "USER 39" with records 100 to 139; names_ keeps their padded
  // 25-character forms for CurrentKey comparisons.
  void SetUp() override {
    path_ = dir_ / "DROPUSER.NDX";
    ASSERT_EQ(IndexOpen(index_, path_, "UserName", 25, kOpenSingle + 6), kDbOk);
    for (int i = 0; i < 40; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "USER %02d", i);
      names_.push_back(tal::PadRight(name, 25));
      ASSERT_EQ(IndexAddKey(index_, name, 100 + i), kDbOk);
    }
  }
  testkit::TempDir dir_;
  std::string path_;
  Index index_;
  std::vector<std::string> names_;
};

TEST_F(IndexMoves, FindThenStepAndRunOffBothEnds) {
  std::int32_t record = 0;
  // A fresh handle has no position, so stepping fails before any find.
  EXPECT_EQ(IndexLocate(index_, "", kLocateNext, record), kDbNoPosition);
  ASSERT_EQ(IndexLocate(index_, "USER 17", kLocateExact, record), kDbOk);
  EXPECT_EQ(record, 117);
  EXPECT_EQ(index_.CurrentKey(), names_[17]);
  ASSERT_EQ(IndexLocate(index_, "", kLocatePrevious, record), kDbOk);
  EXPECT_EQ(record, 116);
  ASSERT_EQ(IndexLocate(index_, "", kLocateNext, record), kDbOk);
  ASSERT_EQ(IndexLocate(index_, "", kLocateNext, record), kDbOk);
  EXPECT_EQ(record, 118);

  ASSERT_EQ(IndexLocate(index_, "", kLocateLast, record), kDbOk);
  EXPECT_EQ(record, 139);
  // Next from the last key runs off the end.
  EXPECT_EQ(IndexLocate(index_, "", kLocateNext, record), kDbEndOfIndex);
  EXPECT_EQ(record, 139);  // unchanged on failure
  ASSERT_EQ(IndexLocate(index_, "", kLocateFirst, record), kDbOk);
  EXPECT_EQ(record, 100);
  // Previous from the first key runs off the front.
  EXPECT_EQ(IndexLocate(index_, "", kLocatePrevious, record), kDbEndOfIndex);

  // A name that is not there: exact fails with 122, seek lands after it.
  EXPECT_EQ(IndexLocate(index_, "USER 17X", kLocateExact, record), kDbKeyNotFound);
  EXPECT_EQ(TableErrorText(kDbKeyNotFound), "Key not found in index");
  // "USER 17X" sorts after "USER 17" padded with blanks and before "USER 18", so seek lands on
  // record 118.
  ASSERT_EQ(IndexLocate(index_, "USER 17X", kLocateSeek, record), kDbOk);
  EXPECT_EQ(record, 118);
  // No key lies at or after "ZZZ".
  EXPECT_EQ(IndexLocate(index_, "ZZZ", kLocateSeek, record), kDbEndOfIndex);

  // Stepping on from a key that another caller removed meanwhile.
  ASSERT_EQ(IndexLocate(index_, "USER 30", kLocateExact, record), kDbOk);
  // Removes the current key under the handle; Next still moves on from its place, to USER 31.
  ASSERT_EQ(IndexDeleteKey(index_, "USER 30", 130), kDbOk);
  ASSERT_EQ(IndexLocate(index_, "", kLocateNext, record), kDbOk);
  EXPECT_EQ(record, 131);
  ASSERT_EQ(IndexLocate(index_, "USER 31", kLocateExact, record), kDbOk);
  ASSERT_EQ(IndexDeleteKey(index_, "USER 31", 131), kDbOk);
  // With USER 30 and USER 31 both gone, Previous from USER 31's place reaches USER 29.
  ASSERT_EQ(IndexLocate(index_, "", kLocatePrevious, record), kDbOk);
  EXPECT_EQ(record, 129);
}

TEST_F(IndexMoves, KeyLimitsAndBadArguments) {
  std::int32_t record = 0;
  const std::string longest(25, 'Z');
  // A key of exactly 25 characters fits the length but is absent.
  EXPECT_EQ(IndexLocate(index_, longest, kLocateExact, record), kDbKeyNotFound);
  // One character over the key length is refused alike by locate, add and delete.
  EXPECT_EQ(IndexLocate(index_, longest + "Z", kLocateExact, record), kDbKeyTooLong);
  EXPECT_EQ(IndexAddKey(index_, longest + "Z", 1), kDbKeyTooLong);
  EXPECT_EQ(IndexDeleteKey(index_, longest + "Z", 1), kDbKeyTooLong);
  // Record number 0 is refused for a key.
  EXPECT_EQ(IndexAddKey(index_, "NOBODY", 0), kDbRecordOutOfRange);
  // 5 is not accepted as a locate mode.
  EXPECT_EQ(IndexLocate(index_, "", 5, record), kDbBadArgument);
  // A trailing blank is padding: "USER 05" and "USER 05 " are one key.
  ASSERT_EQ(IndexLocate(index_, "USER 05 ", kLocateExact, record), kDbOk);
  EXPECT_EQ(record, 105);
  // Removing an absent key, or a key with another record number, is no error
  // and keeps the key that is there.
  EXPECT_EQ(IndexDeleteKey(index_, "USER 05", 999), kDbOk);
  EXPECT_EQ(IndexDeleteKey(index_, "NOBODY", 1), kDbOk);
  ASSERT_EQ(IndexLocate(index_, "USER 05", kLocateExact, record), kDbOk);
  EXPECT_EQ(record, 105);
  // Equal keys order by record number; exact find gives the first.
  ASSERT_EQ(IndexAddKey(index_, "USER 05", 7), kDbOk);
  ASSERT_EQ(IndexAddKey(index_, "USER 05", 500), kDbOk);
  ASSERT_EQ(IndexAddKey(index_, "USER 05", 7), kDbOk);  // already there
  ASSERT_EQ(IndexLocate(index_, "USER 05", kLocateExact, record), kDbOk);
  // An exact find gives the lowest record number among equal keys.
  EXPECT_EQ(record, 7);
  ASSERT_EQ(IndexLocate(index_, "", kLocateNext, record), kDbOk);
  EXPECT_EQ(record, 105);
  ASSERT_EQ(IndexLocate(index_, "", kLocateNext, record), kDbOk);
  EXPECT_EQ(record, 500);
  ASSERT_EQ(IndexLocate(index_, "", kLocateNext, record), kDbOk);
  // After the three USER 05 entries comes USER 06.
  EXPECT_EQ(index_.CurrentKey(), names_[6]);
}

TEST(Index, CreateAndOpenFailures) {
  testkit::TempDir dir;
  Index index;
  // Opening without an expression and length only opens an existing file.
  EXPECT_EQ(IndexOpen(index, dir / "MISSING.NDX", kOpenSingle), kDbFileNotFound);
  struct Case {
    std::string expression;
    int keyLength;
    int status;
  } cases[] = {
      {"", 10, kDbBadKeyExpression},
      {std::string(101, 'X'), 10, kDbBadKeyExpression},
      {"Name", 0, kDbKeyLengthUnfit},
      {"Name", 101, kDbKeyLengthUnfit},
      {"Name", -3, kDbKeyLengthUnfit},
  };
  // Each bad create fails and leaves the handle closed. A length of 101 is refused for both the
  // expression and the key, while 100 is accepted below.
  for (const Case& c : cases) {
    EXPECT_EQ(IndexOpen(index, dir / "NEW.NDX", c.expression, c.keyLength, 6), c.status)
        << c.expression.size() << " " << c.keyLength;
    EXPECT_FALSE(index.IsOpen());
  }
  // Create replaces an index that was there.
  ASSERT_EQ(IndexOpen(index, dir / "NEW.NDX", "Name", 100, 6), kDbOk);
  ASSERT_EQ(IndexAddKey(index, "A", 1), kDbOk);
  // Opening a handle that is already open is refused.
  EXPECT_EQ(IndexOpen(index, dir / "NEW.NDX", kOpenSingle), kDbAlreadyOpen);
  ASSERT_EQ(IndexClose(index), kDbOk);
  // Creating again with another expression and length empties the index, so First finds nothing.
  ASSERT_EQ(IndexOpen(index, dir / "NEW.NDX", "Other", 5, 22), kDbOk);
  std::int32_t record = 0;
  EXPECT_EQ(IndexLocate(index, "", kLocateFirst, record), kDbEndOfIndex);
  EXPECT_EQ(index.KeyExpression(), "Other");
  EXPECT_EQ(IndexClose(index), kDbOk);
  EXPECT_EQ(IndexClose(index), kDbNotOpen);
}

TEST(Index, ClosingOnAFailingDiskKeepsTheIndexOpen) {
  testkit::TempDir dir;
  Index index;
  ASSERT_EQ(IndexOpen(index, dir / "X.NDX", "Name", 10, 6), kDbOk);
  ASSERT_EQ(IndexAddKey(index, "A", 1), kDbOk);
  SetWriteFailureForTests(true);
  // The failed close keeps the index open, so a later close can still write the pending key.
  EXPECT_EQ(IndexClose(index), kDbWriteError);
  EXPECT_TRUE(index.IsOpen());
  SetWriteFailureForTests(false);
  EXPECT_EQ(IndexClose(index), kDbOk);
  ASSERT_EQ(IndexOpen(index, dir / "X.NDX", kOpenSingle), kDbOk);
  std::int32_t record = 0;
  // The key written by the second close is on disk.
  EXPECT_EQ(IndexLocate(index, "A", kLocateExact, record), kDbOk);
}

// Single mode keeps changed pages until a flush: a second handle sees the
// key only after it, and a failed flush leaves the change pending.
TEST(Index, FlushWritesPendingChangesAndKeepsTheIndexOpen) {
  testkit::TempDir dir;
  Index index;
  ASSERT_EQ(IndexOpen(index, dir / "X.NDX", "Name", 10, 6), kDbOk);
  // Creates and closes the index, then reopens it in single mode, so the add below stays in this
  // handle's pages.
  ASSERT_EQ(IndexClose(index), kDbOk);
  ASSERT_EQ(IndexOpen(index, dir / "X.NDX", kOpenSingle), kDbOk);
  ASSERT_EQ(IndexAddKey(index, "A", 1), kDbOk);
  // Opens a second handle on the same file and reports whether that handle finds the key.
  auto seenByAnother = [&] {
    Index other;
    EXPECT_EQ(IndexOpen(other, dir / "X.NDX", kOpenSingle), kDbOk);
    std::int32_t record = 0;
    const bool seen = IndexLocate(other, "A", kLocateExact, record) == kDbOk;
    IndexClose(other);
    return seen;
  };
  EXPECT_FALSE(seenByAnother());
  SetWriteFailureForTests(true);
  EXPECT_EQ(IndexFlush(index), kDbWriteError);
  SetWriteFailureForTests(false);
  // The failed flush left the key pending, so the file still lacks it.
  EXPECT_FALSE(seenByAnother());
  EXPECT_EQ(IndexFlush(index), kDbOk);
  EXPECT_TRUE(index.IsOpen());
  EXPECT_TRUE(seenByAnother());
  EXPECT_EQ(IndexClose(index), kDbOk);
  // Flushing a closed index gives NotOpen.
  EXPECT_EQ(IndexFlush(index), kDbNotOpen);
}

TEST(Texts, EveryStatusHasItsOwnText) {
  std::vector<std::string> seen;
  // Statuses 0 to 200 all have a text. Texts starting with "Unknown" are the shared fallback;
  // every other text must occur only once.
  for (int status = 0; status <= 200; ++status) {
    const std::string text = TableErrorText(status);
    ASSERT_FALSE(text.empty());
    if (text.rfind("Unknown", 0) == 0) continue;
    for (const std::string& other : seen) EXPECT_NE(text, other) << status;
    seen.push_back(text);
  }
  EXPECT_EQ(TableErrorText(kDbOk), "No error");
}

TEST(LockScopeSingle, HoldsNothingOutsideTheSharedMode) {
  testkit::TempDir dir;
  const std::string path = MakeDropUserTable(dir, "DROPUSER.DBF");
  Table table;
  Index byName;
  ASSERT_EQ(TableOpen(table, path, kOpenSingle), kDbOk);
  ASSERT_EQ(IndexOpen(byName, dir / "DROPUSER.NDX", "UserName", 25, 6), kDbOk);
  LockScope scope;
  // In single mode Hold succeeds; a second Hold on a scope that is already held is refused with
  // AlreadyOpen.
  EXPECT_EQ(scope.Hold(table, &byName), kDbOk);
  EXPECT_EQ(scope.Hold(table, &byName), kDbAlreadyOpen);
  std::int32_t number = 0;
  // Writes go through while the scope is held.
  EXPECT_EQ(RecordWrite(table, number, DropRecord("ALICE", 1, "01")), kDbOk);
  EXPECT_EQ(IndexAddKey(byName, "ALICE", number), kDbOk);
  scope.Release();
  EXPECT_FALSE(scope.Held());
}

TEST(LockScopeShared, ReadingScopesShareTheFilesAndRefuseChanges) {
  testkit::TempDir dir;
  const std::string path = MakeDropUserTable(dir, "DROPUSER.DBF");
  Table table, other;
  Index byName, otherName;
  ASSERT_EQ(TableOpen(table, path, kOpenShared), kDbOk);
  ASSERT_EQ(IndexOpen(byName, dir / "DROPUSER.NDX", "UserName", 25, kOpenShared + 6), kDbOk);
  std::int32_t number = 0;
  ASSERT_EQ(RecordWrite(table, number, DropRecord("ALICE", 1, "01")), kDbOk);
  ASSERT_EQ(IndexAddKey(byName, "ALICE", number), kDbOk);
  // Second handles on the same files, in the same process.
  ASSERT_EQ(TableOpen(other, path, kOpenShared), kDbOk);
  ASSERT_EQ(IndexOpen(otherName, dir / "DROPUSER.NDX", kOpenShared), kDbOk);

  LockScope reading;
  ASSERT_EQ(reading.HoldForReading(table, &byName), kDbOk);
  // A second reader on other handles is not kept waiting (write locks would
  // make this wait for ever).
  LockScope alsoReading;
  ASSERT_EQ(alsoReading.HoldForReading(other, &otherName), kDbOk);
  std::string record;
  std::int32_t found = 0;
  EXPECT_EQ(IndexLocate(otherName, "ALICE", kLocateExact, found), kDbOk);
  EXPECT_EQ(RecordRead(other, found, record), kDbOk);
  EXPECT_EQ(record, DropRecord("ALICE", 1, "01"));
  alsoReading.Release();

  // Changes under read locks are refused, and leave the files as they were.
  std::int32_t append = 0;
  // While the first handles hold read locks, changes through them fail with LockFailed.
  EXPECT_EQ(RecordWrite(table, append, DropRecord("BOB", 1, "01")), kDbLockFailed);
  EXPECT_EQ(IndexAddKey(byName, "BOB", 2), kDbLockFailed);
  EXPECT_EQ(IndexDeleteKey(byName, "ALICE", number), kDbLockFailed);
  // A scope that is already held refuses a second hold.
  EXPECT_EQ(reading.HoldForReading(table, &byName), kDbAlreadyOpen);
  reading.Release();
  // The refused append left the record count at 1.
  EXPECT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(IndexLocate(byName, "BOB", kLocateExact, found), kDbKeyNotFound);

  // After the scope, changes go through again, and an index closes inside a
  // reading scope.
  EXPECT_EQ(RecordWrite(table, append, DropRecord("BOB", 1, "01")), kDbOk);
  ASSERT_EQ(reading.HoldForReading(table, &byName), kDbOk);
  // Closing an index inside a reading scope succeeds; the scope is released afterwards.
  EXPECT_EQ(IndexClose(byName), kDbOk);
  reading.Release();
  EXPECT_EQ(TableClose(table, kCloseStrict), kDbOk);
}

}  // namespace
