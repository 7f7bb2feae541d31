// The re-index run over real files in a temporary program directory, its
// results read back with independent dBASE readers (python3-dbf for the
// table, Perl's XBase::Index for both indexes).
#include "setup/reindex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/input.h"
#include "console/screen.h"
#include "data/records.h"
#include "data/tables.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "dos/filefaults.h"
#include "dos/files.h"
#include "setup/app.h"
#include "tests/console_fixture.h"
#include "tests/testkit/testkit.h"

namespace {

using namespace tal;

const std::string kInterop = std::string(TAL_SOURCE_DIR) + "/tests/interop/";

using testkit::Lines;

std::vector<std::string> Reader(const std::string& tool, const std::string& script,
                                const std::string& path) {
  const testkit::RunResult r = testkit::Run({tool, kInterop + script, path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return Lines(r.out);
}

long Today() { return DateToNum(DateText()); }

// The names the run builds the new table and indexes under.
const std::vector<std::string> kNewFiles = {"DROPUSER.N$D", "DROPUSER.N$X", "DRPCOUNT.N$X"};
const std::vector<std::string> kLiveFiles = {"DROPUSER.DBF", "DROPUSER.NDX", "DRPCOUNT.NDX"};

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// What the run said, in order, as one line each.
class Recorder : public ReindexMessages {
 public:
  void Unfinished(std::string_view text) override { said.push_back("unfinished:" + std::string(text)); }
  void Working(std::string_view text, std::int32_t records) override {
    said.push_back(std::string(text) + " " + std::to_string(records));
  }
  void WorkDone() override { said.push_back("done"); }
  void Success(std::string_view text) override { said.push_back(std::string(text)); }
  void Failure(FailKind kind, std::string_view message, int code) override {
    said.push_back("failure:" + FatalErrorText(kind, message, code));
  }
  void At(ReindexPoint point, std::int32_t records) override {
    if (hook) hook(point, records);
  }
  std::vector<std::string> said;
  std::function<void(ReindexPoint, std::int32_t)> hook;
};

struct Caller {
  char flag;
  std::string name;
  long age;  // days since the last drop
  int count;
};

class Reindexing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string file;
    int status = 0;
    ASSERT_TRUE(tables::WriteDelivered(dir.path(), file, status)) << file << " " << status;
  }
  std::string Path(const char* name) const { return dir / name; }
  // DROPUSER.DBF holding these records (the indexes are left as delivered:
  // the run makes them anew).
  void Fill(const std::vector<Caller>& callers) {
    Table table;
    ASSERT_EQ(TableOpen(table, Path("DROPUSER.DBF"), kOpenSingle), kDbOk);
    for (const Caller& c : callers) {
      DropRecord r{c.flag, DropRecord::NameKeyOf(c.name), DropRecord::LastDropField(Today() - c.age),
                   DropRecord::DropCountField(c.count)};
      std::int32_t n = 0;
      ASSERT_EQ(RecordWrite(table, n, r.Compose()), kDbOk);
    }
    ASSERT_EQ(TableClose(table, kCloseStrict), kDbOk);
  }
  ReindexEnd Go(const std::string& resetDays, int openMode = kOpenSingle) {
    return Reindex({dir.path(), openMode, resetDays}, said);
  }
  // The table as python3-dbf reads it: the live records' names.
  std::vector<std::string> Names() {
    std::vector<std::string> lines = Reader("/usr/bin/python3", "read_dbf.py", Path("DROPUSER.DBF"));
    std::vector<std::string> names;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].substr(0, 2), "0\t") << lines[i];
      names.push_back(lines[i].substr(2, lines[i].find('\t', 2) - 2));
    }
    return names;
  }
  // Both indexes as Perl reads them, their keys after the header line.
  std::vector<std::string> Keys(const char* index) {
    std::vector<std::string> lines = Reader("/usr/bin/perl", "read_ndx.pl", Path(index));
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
  std::string Files() {
    std::string bytes;
    for (const std::string& name : kLiveFiles) bytes += testkit::ReadFile(dir / name) + "|";
    return bytes;
  }

  testkit::TempDir dir;
  Recorder said;
};

const std::vector<Caller> kMixed = {
    {' ', "TODAY CALLER", 0, 3},      {' ', "THIRTY DAYS", 30, 12}, {'*', "", 0, 0},
    {' ', "THIRTY ONE DAYS", 31, 1},  {'*', "DELETED TODAY", 0, 5}, {' ', "YESTERDAY", 1, 9},
};

TEST_F(Reindexing, KeepsRecentLiveRecordsInTheirOrderAndRebuildsBothIndexes) {
  struct Case {
    std::string resetDays;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {" 30", {"TODAY CALLER", "THIRTY DAYS", "YESTERDAY"}},
      {"  0", {"TODAY CALLER"}},
      {"  1", {"TODAY CALLER", "YESTERDAY"}},
      {"999", {"TODAY CALLER", "THIRTY DAYS", "THIRTY ONE DAYS", "YESTERDAY"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("resetDays " + c.resetDays);
    SetUp();
    Fill(kMixed);
    said.said.clear();
    ASSERT_EQ(Go(c.resetDays), ReindexEnd::kDone);
    EXPECT_EQ(said.said, (std::vector<std::string>{"Re-indexing.... please wait 6", "done",
                                                   "Data file was successfully re-indexed."}));
    EXPECT_EQ(Names(), c.kept);
    EXPECT_FALSE(testkit::Exists(Path("DROPUSER.BAK")));
    EXPECT_FALSE(testkit::Exists(Path("DROPUSER.$$$")));
    for (const std::string& name : kNewFiles) EXPECT_FALSE(testkit::Exists(dir / name)) << name;

    // Every kept record has exactly one key in each index, pointing at its
    // new number.
    std::vector<std::string> names, counts;
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      const Caller* caller = nullptr;
      for (const Caller& k : kMixed) {
        if (k.name == c.kept[i]) caller = &k;
      }
      ASSERT_NE(caller, nullptr);
      const std::string rec = std::to_string(i + 1);
      names.push_back(DropRecord::NameKeyOf(caller->name) + "\t" + rec);
      counts.push_back(DropRecord::DropCountField(caller->count) +
                       DropRecord::NameKeyOf(caller->name) + "\t" + rec);
    }
    std::sort(names.begin(), names.end());
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(Keys("DROPUSER.NDX"), names);
    EXPECT_EQ(Keys("DRPCOUNT.NDX"), counts);
  }
}

TEST_F(Reindexing, TwiceGivesTheSameFiles) {
  Fill(kMixed);
  ASSERT_EQ(Go(" 30"), ReindexEnd::kDone);
  const std::string table = testkit::ReadFile(Path("DROPUSER.DBF"));
  const std::string names = testkit::ReadFile(Path("DROPUSER.NDX"));
  const std::string counts = testkit::ReadFile(Path("DRPCOUNT.NDX"));
  ASSERT_EQ(Go(" 30"), ReindexEnd::kDone);
  EXPECT_EQ(testkit::ReadFile(Path("DROPUSER.DBF")), table);
  EXPECT_EQ(testkit::ReadFile(Path("DROPUSER.NDX")), names);
  EXPECT_EQ(testkit::ReadFile(Path("DRPCOUNT.NDX")), counts);
}

TEST_F(Reindexing, LeftBackupShowsTheUnfinishedRunTextAndChangesNothing) {
  Fill(kMixed);
  const std::string table = testkit::ReadFile(Path("DROPUSER.DBF"));
  ASSERT_TRUE(testkit::WriteFile(Path("DROPUSER.BAK"), "old"));
  EXPECT_EQ(Go(" 30"), ReindexEnd::kUnfinished);
  EXPECT_EQ(said.said, std::vector<std::string>{
                           "unfinished:If the previous re-index was not successful, you must  "
                           "rename DROPUSER.BAK to DROPUSER.DBF in the Drop User   "
                           "directory and run this option again.  Otherwise delete "
                           "DROPUSER.BAK.  Press any key to continue.              "});
  EXPECT_EQ(testkit::ReadFile(Path("DROPUSER.DBF")), table);
  EXPECT_EQ(testkit::ReadFile(Path("DROPUSER.BAK")), "old");
}

// The new table starts as a copy of DROPUSER.ORG; without it the run stops
// before any live file is touched.
TEST_F(Reindexing, MissingOrgStopsWithBackupAndTheLiveFilesUntouchedInEitherMode) {
  for (int mode : {kOpenSingle, kOpenShared}) {
    SCOPED_TRACE(mode);
    SetUp();
    ::unlink(Path("DROPUSER.BAK").c_str());
    Fill(kMixed);
    const std::string table = testkit::ReadFile(Path("DROPUSER.DBF"));
    const std::string files = Files();
    ASSERT_EQ(::unlink(Path("DROPUSER.ORG").c_str()), 0);
    said.said.clear();
    EXPECT_EQ(Go(" 30", mode), ReindexEnd::kFailed);
    EXPECT_EQ(said.said, std::vector<std::string>{"failure:RE-INDEX - File not found"});
    EXPECT_EQ(testkit::ReadFile(Path("DROPUSER.BAK")), table);
    EXPECT_EQ(Files(), files);
    EXPECT_FALSE(testkit::Exists(Path("DROPUSER.N$D")));
  }
}

// New files an earlier run left when it was cut off (two of them here under
// names in another letter case, which the file layer takes for them) go.
// Network mode writes the new bytes into the live files, which keep their
// inodes: the monitors on other nodes hold them open.
TEST_F(Reindexing, LeftNewFilesAreReplacedAndNetworkModeKeepsTheLiveInodes) {
  for (int mode : {kOpenSingle, kOpenShared}) {
    SCOPED_TRACE(mode);
    SetUp();
    ::unlink(Path("DROPUSER.BAK").c_str());
    Fill(kMixed);
    ASSERT_EQ(Go(" 30", mode), ReindexEnd::kDone);
    const std::string rebuilt = Files();
    for (const char* name : {"dropuser.n$d", "DROPUSER.N$X", "drpcount.N$X"}) {
      ASSERT_TRUE(testkit::WriteFile(dir / name, "left by a run that was killed"));
    }
    std::vector<ino_t> inodes;
    for (const std::string& name : kLiveFiles) inodes.push_back(Inode(dir / name));

    ASSERT_EQ(Go(" 30", mode), ReindexEnd::kDone);
    EXPECT_EQ(Files(), rebuilt);
    for (const char* name : {"dropuser.n$d", "DROPUSER.N$X", "drpcount.N$X"}) {
      EXPECT_FALSE(testkit::Exists(dir / name)) << name;
    }
    if (mode == kOpenShared) {
      for (std::size_t i = 0; i < kLiveFiles.size(); ++i) {
        EXPECT_EQ(Inode(dir / kLiveFiles[i]), inodes[i]) << kLiveFiles[i];
      }
    }
  }
}

// A live file that cannot be written while network mode puts the new files
// in place: the run stops with the file layer's text and keeps the backup.
TEST_F(Reindexing, FailedWriteOfALiveFileStopsAndKeepsTheBackup) {
  Fill(kMixed);
  const std::string table = testkit::ReadFile(Path("DROPUSER.DBF"));
  FileFault fault;
  fault.operation = FileOperation::kPut;
  fault.nameContains = "DRPCOUNT.NDX";
  PlanFileFault(fault);
  EXPECT_EQ(Go(" 30", kOpenShared), ReindexEnd::kFailed);
  ClearFileFault();
  ASSERT_FALSE(said.said.empty());
  EXPECT_EQ(said.said.back(),
            "failure:" + FatalErrorText(FailKind::kSystem, "RE-INDEX", kErrDiskFull));
  EXPECT_EQ(testkit::ReadFile(Path("DROPUSER.BAK")), table);
}

TEST_F(Reindexing, MissingTableStopsBeforeAnyBackup) {
  ASSERT_EQ(::unlink(Path("DROPUSER.DBF").c_str()), 0);
  EXPECT_EQ(Go(" 30", kOpenShared), ReindexEnd::kFailed);
  EXPECT_EQ(said.said, std::vector<std::string>{"failure:RE-INDEX - File not found"});
  EXPECT_FALSE(testkit::Exists(Path("DROPUSER.BAK")));
}

TEST_F(Reindexing, DamagedRecordStopsWithAnErrorAndKeepsTheBackup) {
  Fill(kMixed);
  // Record 3's deletion flag overwritten: neither blank nor "*".
  std::string bytes = testkit::ReadFile(Path("DROPUSER.DBF"));
  const std::size_t headerLength = static_cast<unsigned char>(bytes[8]) |
                                   static_cast<unsigned char>(bytes[9]) << 8;
  bytes[headerLength + 2 * kDropRecordLength] = '\x07';
  ASSERT_TRUE(testkit::WriteFile(Path("DROPUSER.DBF"), bytes));
  EXPECT_EQ(Go("999"), ReindexEnd::kFailed);
  ASSERT_EQ(said.said.size(), 2u);
  EXPECT_EQ(said.said[1], "failure:Error reading [DROPUSER.BAK] - " + TableErrorText(kDbReadError));
  EXPECT_EQ(testkit::ReadFile(Path("DROPUSER.BAK")), bytes);
}

// In network mode the drop table's lock is held from before the backup to
// the end: a drop update on another process waits, then lands in the new
// table with both of its keys.
TEST_F(Reindexing, NetworkModeHoldsTheTableLockAndADropUpdateWaits) {
  Fill(kMixed);
  pid_t child = -1;
  said.hook = [&](ReindexPoint point, std::int32_t records) {
    if (point != ReindexPoint::kRecordRead || records != 1) return;
    // Another open file description sees the write lock.
    const int fd = ::open(Path("DROPUSER.DBF").c_str(), O_RDONLY);
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_GETLK, &probe), 0);
    EXPECT_EQ(probe.l_type, F_WRLCK);
    ::close(fd);
    child = ::fork();
    if (child == 0) {
      // A drop of a new caller, as the monitor writes it.
      Table t;
      Index names, counts;
      int rc = TableOpen(t, Path("DROPUSER.DBF"), kOpenShared);
      rc |= IndexOpen(names, Path("DROPUSER.NDX"), kOpenShared);
      rc |= IndexOpen(counts, Path("DRPCOUNT.NDX"), kOpenShared);
      LockScope lock;
      rc |= lock.Hold(t, &names, &counts);
      DropRecord r{' ', DropRecord::NameKeyOf("LATE CALLER"), DropRecord::LastDropField(Today()), "01"};
      std::int32_t n = 0;
      rc |= RecordWrite(t, n, r.Compose());
      rc |= IndexAddKey(counts, r.CountKey(), n);
      rc |= IndexAddKey(names, r.NameKey(), n);
      lock.Release();
      rc |= TableClose(t, kCloseStrict);
      rc |= IndexClose(names);
      rc |= IndexClose(counts);
      ::_exit(rc == 0 ? 0 : 1);
    }
    // The child is blocked on the table's lock before the run goes on: the
    // kernel shows it sleeping in fcntl_setlk.
    for (;;) {
      if (testkit::ReadFile("/proc/" + std::to_string(child) + "/wchan") == "fcntl_setlk") break;
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the drop update did not wait";
      ::usleep(1000);
    }
  };
  ASSERT_EQ(Go(" 30", kOpenShared), ReindexEnd::kDone);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"TODAY CALLER", "THIRTY DAYS", "YESTERDAY",
                                               "LATE CALLER"}));
  EXPECT_EQ(Keys("DROPUSER.NDX").size(), 4u);
  EXPECT_EQ(Keys("DRPCOUNT.NDX").size(), 4u);
}

// Menu item 9 on the memory page: the message windows as the run waits in
// them, and nothing left open after the key.
class ReindexMenu : public tal::testing::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    std::string file;
    int status = 0;
    ASSERT_TRUE(tables::WriteDelivered(dir.path(), file, status));
    app.programDir = dir.path();
    app.config.resetDays = " 30";
  }
  // The page's rows while the run waits for its key, then the key.
  std::vector<std::string> RunWaiting() {
    std::vector<std::string> rows;
    QueueWaitCall([&] {
      for (int r = 1; r <= 25; ++r) rows.push_back(ScreenRowText(r));
      attrs.clear();
      for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) attrs.push_back(ScreenAttr(r, c));
      }
    });
    QueueInput(" ");
    RunReindex(app);
    EXPECT_FALSE(InputPending());
    EXPECT_EQ(app.windows.Depth(), 0);
    return rows;
  }
  // The attribute of the first cell of text on the page, 0 when it is not there.
  int AttrOf(const std::vector<std::string>& rows, const std::string& text) const {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::size_t c = rows[r].find(text);
      if (c != std::string::npos) return attrs[r * 80 + c];
    }
    return 0;
  }

  testkit::TempDir dir;
  SetupApp app{true};
  std::vector<int> attrs;
};

TEST_F(ReindexMenu, SuccessWindowOnGreyAndTheTableRebuilt) {
  const std::vector<std::string> rows = RunWaiting();
  EXPECT_EQ(AttrOf(rows, "Data file was successfully re-indexed.") >> 4, 7);
  EXPECT_FALSE(testkit::Exists(dir / "DROPUSER.BAK"));
}

TEST_F(ReindexMenu, UnfinishedRunTextOnRedWithTheKeyLineHighlighted) {
  ASSERT_TRUE(testkit::WriteFile(dir / "DROPUSER.BAK", "old"));
  const std::vector<std::string> rows = RunWaiting();
  const int text = AttrOf(rows, "If the previous re-index was not successful, you must");
  const int highlight = AttrOf(rows, "Press any key to continue.");
  EXPECT_EQ(text >> 4, 4);
  EXPECT_EQ(highlight >> 4, 4);
  EXPECT_NE(text, highlight);
  EXPECT_NE(AttrOf(rows, "rename DROPUSER.BAK to DROPUSER.DBF in the Drop User"), 0);
  EXPECT_EQ(testkit::ReadFile(dir / "DROPUSER.BAK"), "old");
}

}  // namespace
