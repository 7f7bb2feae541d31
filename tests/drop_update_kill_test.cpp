// The monitor killed (SIGKILL) in the middle of its drop update: the
// installed TALLIVOS stops itself at a known point of the update
// (TAL_DROP_UPDATE_STOP), is killed there, and afterwards no count that was
// on disk is lost, no other caller's count is touched, the next drops of
// every caller are counted, and `TALSETUP REINDEX` gives both indexes back in
// exact agreement with the table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/config.h"
#include "data/records.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "tests/testkit/testkit.h"
#include "tools/demo/demo_board.h"
#include "tools/simbbs/simbbs.h"

namespace {

using namespace tal;

// The callers on disk before the kill, each counted today.
const std::vector<std::pair<std::string, int>> kSeeded = {
    {"ALICE WONG", 3}, {"BOB MARTIN", 7}, {"CAROL DIAZ", 12}, {"GREG HOLT", 98}};
const std::string kNewCaller = "DAVE O'BRIEN";

using Entries = std::set<std::pair<std::string, std::int32_t>>;

// The table as read through the table layer: the live records by name
// (count and record number; a name stored twice shows as two entries), and
// the index entries the table calls for.
struct TableView {
  std::multimap<std::string, std::pair<int, std::int32_t>> byName;
  Entries nameKeys;
  Entries countKeys;
};

TableView ReadTable(const std::string& dir) {
  TableView view;
  Table table;
  EXPECT_EQ(TableOpen(table, dir + "DROPUSER.DBF", kOpenSingle), kDbOk);
  for (std::int32_t n = 1; n <= table.RecordCount(); ++n) {
    std::string bytes;
    EXPECT_EQ(RecordRead(table, n, bytes), kDbOk);
    DropRecord r;
    DropRecord::Parse(bytes, r);
    if (r.Deleted()) continue;
    std::string name = r.NameKey();
    name.erase(name.find_last_not_of(' ') + 1);
    view.byName.emplace(name, std::make_pair(std::atoi(r.dropCount.c_str()), n));
    view.nameKeys.emplace(r.NameKey(), n);
    view.countKeys.emplace(r.CountKey(), n);
  }
  EXPECT_EQ(TableClose(table, kCloseStrict), kDbOk);
  return view;
}

Entries ReadIndex(const std::string& path) {
  Entries entries;
  Index index;
  EXPECT_EQ(IndexOpen(index, path, kOpenSingle), kDbOk);
  std::int32_t n = 0;
  for (int rc = IndexLocate(index, "", kLocateFirst, n); rc == kDbOk;
       rc = IndexLocate(index, "", kLocateNext, n)) {
    entries.emplace(index.CurrentKey(), n);
  }
  IndexClose(index);
  return entries;
}

class DropUpdateKill : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(simbbs::CreateInstallation(wildcat).ok()); }

  // A program directory with the seeded callers and indexes built by the
  // re-index.
  void Install(const std::string& dirName, bool network) {
    std::filesystem::create_directories(dirName);
    ASSERT_TRUE(testkit::InstallProgramDir(dirName));
    demo::BoardSettings settings;
    settings.wildcatDir = wildcat;
    settings.resetDays = 30;
    std::string problem;
    ASSERT_TRUE(demo::WriteDemoBoard(dirName, settings, problem)) << problem;
    if (network) {
      ConfigRecord config;
      ASSERT_TRUE(ReadConfig(dirName, config));
      config.networkMode = "Y";
      ASSERT_TRUE(WriteConfig(dirName, config));
    }
    Table table;
    ASSERT_EQ(TableOpen(table, dirName + "DROPUSER.DBF", kOpenSingle), kDbOk);
    const long today = DateToNum(DateText());
    for (const auto& [name, count] : kSeeded) {
      const DropRecord r{kLiveFlag, DropRecord::NameKeyOf(name), DropRecord::LastDropField(today),
                         DropRecord::DropCountField(count)};
      std::int32_t n = 0;
      ASSERT_EQ(RecordWrite(table, n, r.Compose()), kDbOk);
    }
    ASSERT_EQ(TableClose(table, kCloseStrict), kDbOk);
    ASSERT_EQ(Reindex(dirName).exitCode, 0);
  }
  testkit::RunResult Reindex(const std::string& dirName) {
    testkit::RunOptions options;
    options.cwd = dir.path();
    return testkit::Run({dirName + "TALSETUP", "REINDEX"}, options);
  }
  // A dropped call of the caller on node 1, then the monitor run there.
  testkit::RunResult Monitor(const std::string& dirName, const std::string& caller) {
    EXPECT_TRUE(simbbs::SimulateCall(wildcat, 1, caller).ok());
    testkit::RunOptions options;
    options.cwd = dir.path();
    options.env["WCNODEID"] = "1";
    return testkit::Run({dirName + "TALLIVOS"}, options);
  }
  // The monitor handling the caller's drop, stopped at the point and killed.
  void MonitorKilledAt(const std::string& dirName, const std::string& caller,
                       const std::string& point) {
    ASSERT_TRUE(simbbs::SimulateCall(wildcat, 1, caller).ok());
    const std::string program = dirName + "TALLIVOS";
    const std::string stop = "TAL_DROP_UPDATE_STOP=" + point;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::putenv(const_cast<char*>("WCNODEID=1"));
      ::putenv(const_cast<char*>(stop.c_str()));
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
      ::execv(argv[0], argv);
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "ended before the point: " << status;
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  }

  testkit::TempDir dir;
  const std::string wildcat = dir / "wildcat/";
};

TEST_F(DropUpdateKill, KilledAtEachPointLosesNoCountAndReindexMendsTheIndexes) {
  struct Point {
    const char* stop;
    bool newCaller;  // the killed drop is the caller's first
  };
  const std::vector<Point> points = {
      {"find", false},   {"delete-key", false}, {"record", false}, {"add-key", false},
      {"find", true},    {"record", true},      {"add-key", true},
  };
  for (const bool network : {false, true}) {
    for (const Point& p : points) {
      const std::string label = std::string(p.stop) + (p.newCaller ? " new" : " known") +
                                (network ? " network" : " single");
      SCOPED_TRACE(label);
      const std::string run = dir / (label + "/");
      Install(run, network);
      const std::string killed = p.newCaller ? kNewCaller : kSeeded[0].first;
      const int before = p.newCaller ? 0 : kSeeded[0].second;
      MonitorKilledAt(run, killed, p.stop);

      // Every other caller as seeded; the killed caller's count the old or
      // the new one.
      TableView after = ReadTable(run);
      for (const auto& [name, count] : kSeeded) {
        if (name == killed) continue;
        ASSERT_EQ(after.byName.count(name), 1u) << name;
        EXPECT_EQ(after.byName.find(name)->second.first, count) << name;
      }
      ASSERT_LE(after.byName.count(killed), 1u);
      const int onDisk = after.byName.count(killed) == 0 ? 0 : after.byName.find(killed)->second.first;
      EXPECT_TRUE(onDisk == before || onDisk == before + 1) << onDisk;
      const Entries names = ReadIndex(run + "DROPUSER.NDX");
      const Entries counts = ReadIndex(run + "DRPCOUNT.NDX");
      // Each key change is on disk before the next step: between the removal
      // of the old count key and the addition of the new one the caller has
      // none, and a first record has no name key until its last step.
      const std::string point = p.stop;
      EXPECT_EQ(counts == after.countKeys, point == "find" || point == "add-key");
      EXPECT_EQ(names == after.nameKeys, !p.newCaller || point != "record");

      // The next drop of every caller is counted, the killed caller's from
      // what is on disk: a first record whose name key never reached the disk
      // is taken up again, not started a second time.
      for (const auto& [name, count] : kSeeded) {
        const testkit::RunResult r = Monitor(run, name);
        ASSERT_EQ(r.exitCode, 0) << r.err;
      }
      const testkit::RunResult next = Monitor(run, kNewCaller);
      ASSERT_EQ(next.exitCode, 0) << next.err;
      after = ReadTable(run);
      for (const auto& [name, count] : kSeeded) {
        ASSERT_EQ(after.byName.count(name), 1u) << name;
        const int expected = name == killed ? onDisk + 1 : count + 1;
        EXPECT_EQ(after.byName.find(name)->second.first, expected) << name;
      }
      ASSERT_EQ(after.byName.count(kNewCaller), 1u);
      EXPECT_EQ(after.byName.find(kNewCaller)->second.first, p.newCaller ? onDisk + 1 : 1);
      // Each key change is on disk before the next step, so the next drop
      // mends a missing key without a re-index.
      EXPECT_EQ(ReadIndex(run + "DROPUSER.NDX"), after.nameKeys);
      EXPECT_EQ(ReadIndex(run + "DRPCOUNT.NDX"), after.countKeys);

      // The re-index gives both indexes back exactly and changes no count.
      const testkit::RunResult r = Reindex(run);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const TableView rebuilt = ReadTable(run);
      EXPECT_EQ(rebuilt.byName, after.byName);
      EXPECT_EQ(ReadIndex(run + "DROPUSER.NDX"), rebuilt.nameKeys);
      EXPECT_EQ(ReadIndex(run + "DRPCOUNT.NDX"), rebuilt.countKeys);
    }
  }
}

}  // namespace
