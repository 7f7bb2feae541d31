// Shared mode across processes: eight processes add, rewrite and remove drop
// records and their keys in one table and two indexes at once; afterwards the
// table and both indexes must agree completely.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/records.h"
#include "data/tables.h"
#include "dbase/dbase.h"
#include "dbase/dbf.h"
#include "tests/dbase_fixtures.h"
#include "tests/testkit/testkit.h"

namespace {

using namespace tal;

// Eight forked workers each run this many rounds of a random mix of reads and changes.
constexpr int kProcesses = 8;
constexpr int kRounds = 120;

// Parses a composed record so the test can rebuild its name and count keys from it.
DropRecord Parsed(const std::string& record) {
  DropRecord drop;
  DropRecord::Parse(record, drop);
  return drop;
}

// One worker's life; returns a description of the first failure, or "".
std::string Work(const std::string& dir, int worker) {
  Table table;
  Index byName;
  Index byCount;
  // Opens all three delivered files in shared mode. Each failure returns a short label, which the
  // child prints before exiting with 1.
  if (int rc = TableOpen(table, dir + "DROPUSER.DBF", kOpenShared); rc != kDbOk) return "table open";
  if (int rc = IndexOpen(byName, dir + "DROPUSER.NDX", kOpenShared); rc != kDbOk) return "name open";
  if (int rc = IndexOpen(byCount, dir + "DRPCOUNT.NDX", kOpenShared); rc != kDbOk) return "count open";
  // Gives each worker a distinct seed: worker 0 gets 1, worker 1 gets 7920.
  std::mt19937 rng(static_cast<unsigned>(worker) * 7919u + 1u);
  for (int round = 0; round < kRounds; ++round) {
    // Of the ten values, 0 walks without a scope, 1 walks inside a reading scope, 2 to 5 append, 6
    // and 7 rewrite a count, and 8 and 9 remove a caller.
    const unsigned action = rng() % 10;
    if (action < 1) {
      // A reader walking the count index without a scope: every step stands
      // alone, so only the statuses can be checked.
      std::int32_t record = 0;
      int rc = IndexLocate(byCount, "", kLocateLast, record);
      for (int i = 0; i < 30 && rc == kDbOk; ++i) rc = IndexLocate(byCount, "", kLocatePrevious, record);
      // The end of the index is a normal stop, since the walk may pass the first key or find the
      // index empty.
      if (rc != kDbOk && rc != kDbEndOfIndex) return "walk: " + TableErrorText(rc);
      continue;
    }
    if (action < 2) {
      // A reader walking the count index inside a reading scope, as the
      // bulletin does: the keys descend and every record read matches the
      // key that led to it, however the others change the files meanwhile.
      LockScope reading;
      if (int rc = reading.HoldForReading(table, &byCount); rc != kDbOk) {
        return "hold for reading: " + TableErrorText(rc);
      }
      std::int32_t number = 0;
      int rc = IndexLocate(byCount, "", kLocateLast, number);
      std::string above;
      for (int i = 0; i < 30 && rc == kDbOk; ++i) {
        std::string record;
        if (int r = RecordRead(table, number, record); r != kDbOk) return "snapshot read: " + TableErrorText(r);
        // The key the walk stands on must be the count key of the record it names; a change
        // slipping in between the step and the read would break this.
        if (byCount.CurrentKey() != Parsed(record).CountKey()) return "a record changed under its key";
        // Walking Previous from Last, keys may repeat but must never rise.
        if (!above.empty() && above < byCount.CurrentKey()) return "the walk did not descend";
        above = byCount.CurrentKey();
        rc = IndexLocate(byCount, "", kLocatePrevious, number);
      }
      if (rc != kDbOk && rc != kDbEndOfIndex) return "snapshot walk: " + TableErrorText(rc);
      continue;
    }
    // A writing scope over the table and both indexes, so each append, rewrite or removal changes
    // all three files under one hold.
    LockScope scope;
    if (int rc = scope.Hold(table, &byName, &byCount); rc != kDbOk) return "hold: " + TableErrorText(rc);
    if (action < 6) {
      char name[32];
      // Names are unique per worker and round: worker 3 in round 42 writes "W3 CALLER 042".
      std::snprintf(name, sizeof name, "W%d CALLER %03d", worker, round);
      DropRecord drop;
      drop.userName = name;
      drop.lastDrop = "16000";
      drop.dropCount = "01";
      std::int32_t number = 0;
      // Appending sets number, and both keys then point at it.
      if (int rc = RecordWrite(table, number, drop.Compose()); rc != kDbOk) {
        return "append: " + TableErrorText(rc);
      }
      if (int rc = IndexAddKey(byCount, drop.CountKey(), number); rc != kDbOk) {
        return "add count: " + TableErrorText(rc);
      }
      if (int rc = IndexAddKey(byName, drop.NameKey(), number); rc != kDbOk) {
        return "add name: " + TableErrorText(rc);
      }
      continue;
    }
    // Rewrite or remove some caller of any worker.
    char probe[8];
    // Seek lands on the first name at or after a prefix from "W0" to "W7", which may belong to a
    // later worker. The end of the index means no such name exists, and the round is skipped.
    std::snprintf(probe, sizeof probe, "W%u", static_cast<unsigned>(rng() % kProcesses));
    std::int32_t number = 0;
    int rc = IndexLocate(byName, probe, kLocateSeek, number);
    if (rc == kDbEndOfIndex) continue;
    if (rc != kDbOk) return "seek: " + TableErrorText(rc);
    std::string record;
    if (int r = RecordRead(table, number, record); r != kDbOk) return "read: " + TableErrorText(r);
    DropRecord drop = Parsed(record);
    // A name key exists only for a live record, because removal drops it under the same hold that
    // sets the deleted flag.
    if (drop.Deleted()) return "the name index points to a deleted record";
    // Both branches drop the count key first, since the count is about to change or the record is
    // about to go.
    if (int r = IndexDeleteKey(byCount, drop.CountKey(), number); r != kDbOk) {
      return "delete count: " + TableErrorText(r);
    }
    if (action < 8) {
      // Counts cycle from 1 to 99: "05" becomes 6 and "99" wraps to 1.
      drop.dropCount = DropRecord::DropCountField(std::stoi(drop.dropCount) % 99 + 1);
      if (int r = RecordWrite(table, number, drop.Compose()); r != kDbOk) {
        return "rewrite: " + TableErrorText(r);
      }
      if (int r = IndexAddKey(byCount, drop.CountKey(), number); r != kDbOk) {
        return "re-add count: " + TableErrorText(r);
      }
    } else {
      if (int r = IndexDeleteKey(byName, drop.NameKey(), number); r != kDbOk) {
        return "delete name: " + TableErrorText(r);
      }
      // The record keeps its number; only its flag changes.
      drop.MarkDeleted();
      if (int r = RecordWrite(table, number, drop.Compose()); r != kDbOk) {
        return "remove: " + TableErrorText(r);
      }
    }
  }
  if (int rc = IndexClose(byName); rc != kDbOk) return "name close";
  if (int rc = IndexClose(byCount); rc != kDbOk) return "count close";
  if (int rc = TableClose(table, kCloseStrict); rc != kDbOk) return "table close";
  return "";
}

TEST(SharedMode, EightProcessesKeepTableAndIndexesInStep) {
  testkit::TempDir dir;
  std::string file;
  int status = kDbOk;
  ASSERT_TRUE(tables::WriteDelivered(dir.path(), file, status)) << file << ": " << TableErrorText(status);

  std::vector<pid_t> children;
  for (int worker = 0; worker < kProcesses; ++worker) {
    // Each child runs one worker and leaves with _exit, which skips the exit handlers and
    // destructors inherited from the test process; its status is 0 or 1.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string failure = Work(dir.path(), worker);
      if (!failure.empty()) std::fprintf(stderr, "worker %d: %s\n", worker, failure.c_str());
      _exit(failure.empty() ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // Any child failure fails the test; the child's message has already gone to stderr.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a worker failed";
  }

  // The table: every live record, by number.
  Table table;
  ASSERT_EQ(TableOpen(table, dir / "DROPUSER.DBF", kOpenSingle), kDbOk);
  std::map<std::int32_t, std::string> live;
  std::int32_t deleted = 0;
  for (std::int32_t n = 1; n <= table.RecordCount(); ++n) {
    std::string record;
    ASSERT_EQ(RecordRead(table, n, record), kDbOk);
    // The deleted flag is the record's first byte.
    if (record[0] == '*') {
      ++deleted;
    } else {
      live[n] = record;
    }
  }
  // Loose lower bounds for the random mix: about 40 percent of the 960 rounds append and about 20
  // percent try to remove.
  EXPECT_GT(live.size(), 100u);
  EXPECT_GT(deleted, 10);
  // Each index: sound, and exactly one key per live record, none elsewhere.
  for (const char* file : {"DROPUSER.NDX", "DRPCOUNT.NDX"}) {
    const dbtest::IndexContents index = dbtest::ReadIndexFile(dir / file);
    ASSERT_EQ(index.status, kDbOk) << file << ": " << index.problem;
    std::map<std::int32_t, int> seen;
    for (const ndx::Entry& e : index.entries) {
      const auto n = static_cast<std::int32_t>(e.record);
      auto it = live.find(n);
      ASSERT_NE(it, live.end()) << file << " has a key for record " << n << " that is not live";
      // The name index must hold NameKey of the live record, and the count index its CountKey.
      const std::string expected =
          std::string(file) == "DROPUSER.NDX" ? Parsed(it->second).NameKey() : Parsed(it->second).CountKey();
      EXPECT_EQ(e.key, expected) << file << " record " << n;
      ++seen[n];
    }
    // Together with every count being 1, this gives exactly one key per live record and no others.
    EXPECT_EQ(seen.size(), live.size()) << file;
    for (const auto& [n, times] : seen) EXPECT_EQ(times, 1) << file << " record " << n;
  }
}

}  // namespace
