// Nodes on two machines: the program directory and the simulated Wildcat
// installation lie on a network file system (a MooseFS volume) that two
// machines mount, nodes 1-4 on machine A and 5-8 on machine B, in network
// mode. Holding a table's lock must mean seeing the other machine's latest
// data: no drop lost, no index left disagreeing with its table, whichever
// machine changed the files last.
//
// The machines are the ones scripts/cluster.sh makes: each a mount namespace
// of its own in which a client of the volume is mounted at the same path.
// This program runs on machine A and starts programs on either machine with
// `nsenter --mount=/proc/<holder>/ns/mnt`. Outside such a cluster it skips
// itself: `bash scripts/cluster.sh test build/gcc` runs it in both of the
// client's cache modes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bbs/hostfiles.h"
#include "data/config.h"
#include "data/records.h"
#include "data/tables.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"
#include "tools/demo/demo_board.h"
#include "tools/simbbs/simbbs.h"

namespace tal {
namespace {

using Clock = std::chrono::steady_clock;

// ---- The cluster ---------------------------------------------------------------

enum class Machine { kA, kB };

const char* Name(Machine m) { return m == Machine::kA ? "A" : "B"; }
Machine MachineOf(int node) { return node <= 4 ? Machine::kA : Machine::kB; }

struct Cluster {
  bool present = false;
  std::string holderA, holderB;  // pids of the namespace holders
  std::string dir;               // the volume, ends in "/"
  std::string mode;              // the client's cache mode
};

const Cluster& TheCluster() {
  static const Cluster cluster = [] {
    Cluster c;
    const char* a = std::getenv("TAL_CLUSTER_A");
    const char* b = std::getenv("TAL_CLUSTER_B");
    const char* dir = std::getenv("TAL_CLUSTER_DIR");
    const char* mode = std::getenv("TAL_CLUSTER_MODE");
    if (a == nullptr || b == nullptr || dir == nullptr || *a == 0 || *b == 0 || *dir == 0) return c;
    c.present = true;
    c.holderA = a;
    c.holderB = b;
    c.dir = dir;
    if (c.dir.back() != '/') c.dir += '/';
    c.mode = mode != nullptr ? mode : "?";
    return c;
  }();
  return cluster;
}

// argv run on machine m, in the working directory cwd.
std::vector<std::string> On(Machine m, const std::string& cwd, const std::vector<std::string>& argv) {
  const Cluster& c = TheCluster();
  std::vector<std::string> all = {"/usr/bin/nsenter",
                                  "--mount=/proc/" + (m == Machine::kA ? c.holderA : c.holderB) + "/ns/mnt",
                                  "--", "/usr/bin/env", "-C", cwd};
  all.insert(all.end(), argv.begin(), argv.end());
  return all;
}

// Starts argv on machine m with extra environment ("NAME=value"), standard
// output and error into the file output. The pid is the program's own:
// nsenter and env replace themselves with it.
pid_t Start(Machine m, const std::string& cwd, const std::vector<std::string>& argv,
            const std::vector<std::string>& env, const std::string& output) {
  const std::vector<std::string> full = On(m, cwd, argv);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  std::vector<char*> args;
  for (const std::string& a : full) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

// The exit status (256 + signal when a signal ended it) or -1 when the
// deadline passed; the process is then killed.
int WaitExit(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
    if (done < 0) return -2;
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A file's bytes as a new process on machine m reads them.
std::string ReadOn(Machine m, const std::string& path) {
  if (m == Machine::kA) return testkit::ReadFile(path);
  return testkit::Run(On(m, "/", {"/bin/cat", path})).out;
}

// Whether the process waits for a file lock (the kernel's stack shows it in
// fcntl's lock request).
bool WaitsForALock(pid_t pid) {
  return testkit::ReadFile("/proc/" + std::to_string(pid) + "/stack").find("fcntl_setlk") !=
         std::string::npos;
}

// ---- What the drop table and its indexes hold ---------------------------------

using Entries = std::vector<std::pair<std::string, std::int32_t>>;  // sorted, duplicates kept

struct Caller {
  int count = 0;
  std::int32_t record = 0;
  long day = 0;
};

struct DropFiles {
  std::string problem;                      // statuses other than success
  std::multimap<std::string, Caller> live;  // trimmed name -> count, record
  Entries names, counts;                    // the two indexes
  Entries wantNames, wantCounts;            // the keys the live records call for

  bool Agree() const { return names == wantNames && counts == wantCounts; }
  int CountOf(const std::string& name) const {
    auto it = live.find(name);
    return it == live.end() ? 0 : it->second.count;
  }
  std::string Describe() const {
    std::ostringstream out;
    if (!problem.empty()) out << problem << "\n";
    auto list = [&out](const char* what, const Entries& e) {
      out << what << ":";
      for (const auto& [key, n] : e) out << " [" << key << "]@" << n;
      out << "\n";
    };
    list("DROPUSER.NDX", names);
    list("records' name keys", wantNames);
    list("DRPCOUNT.NDX", counts);
    list("records' count keys", wantCounts);
    return out.str();
  }
};

// Every record and both indexes read through the table layer in shared mode,
// under read locks on all three files.
DropFiles ReadDropFiles(const std::string& prog) {
  DropFiles f;
  Table table;
  Index names, counts;
  auto fail = [&f](const std::string& step, int rc) {
    f.problem += step + ": " + TableErrorText(rc) + " (" + std::to_string(rc) + ")\n";
  };
  if (int rc = TableOpen(table, prog + "DROPUSER.DBF", kOpenShared); rc != kDbOk) return fail("open DROPUSER.DBF", rc), f;
  if (int rc = IndexOpen(names, prog + "DROPUSER.NDX", kOpenShared); rc != kDbOk) return fail("open DROPUSER.NDX", rc), f;
  if (int rc = IndexOpen(counts, prog + "DRPCOUNT.NDX", kOpenShared); rc != kDbOk) return fail("open DRPCOUNT.NDX", rc), f;
  LockScope lock;
  if (int rc = lock.HoldForReading(table, &names, &counts); rc != kDbOk) return fail("lock", rc), f;
  for (std::int32_t n = 1; n <= table.RecordCount(); ++n) {
    std::string bytes;
    if (int rc = RecordRead(table, n, bytes); rc != kDbOk) {
      fail("record " + std::to_string(n), rc);
      continue;
    }
    DropRecord r;
    DropRecord::Parse(bytes, r);
    if (r.Deleted()) continue;
    std::string name = r.NameKey();
    name.erase(name.find_last_not_of(' ') + 1);
    f.live.emplace(name, Caller{std::atoi(r.dropCount.c_str()), n, std::atol(r.lastDrop.c_str())});
    f.wantNames.emplace_back(r.NameKey(), n);
    f.wantCounts.emplace_back(r.CountKey(), n);
  }
  auto scan = [&](Index& index, const char* file, Entries& into) {
    std::int32_t n = 0;
    int rc = IndexLocate(index, "", kLocateFirst, n);
    for (; rc == kDbOk; rc = IndexLocate(index, "", kLocateNext, n)) into.emplace_back(index.CurrentKey(), n);
    if (rc != kDbEndOfIndex) fail(std::string("scan ") + file, rc);
  };
  scan(names, "DROPUSER.NDX", f.names);
  scan(counts, "DRPCOUNT.NDX", f.counts);
  lock.Release();
  for (Entries* e : {&f.names, &f.counts, &f.wantNames, &f.wantCounts}) std::sort(e->begin(), e->end());
  return f;
}

// Keys of the profile index against the profile table's live records.
std::string ProfileDisagreement(const std::string& prog) {
  Table table;
  Index index;
  if (TableOpen(table, prog + "TALLIVOS.DBF", kOpenShared) != kDbOk ||
      IndexOpen(index, prog + "TALLIVOS.NDX", kOpenShared) != kDbOk) {
    return "cannot open TALLIVOS.DBF / TALLIVOS.NDX";
  }
  Entries want, have;
  for (std::int32_t n = 1; n <= table.RecordCount(); ++n) {
    std::string bytes;
    if (RecordRead(table, n, bytes) != kDbOk) return "cannot read profile record " + std::to_string(n);
    ProfileRecord r;
    ProfileRecord::Parse(bytes, r);
    if (r.flag != kDeletedFlag) want.emplace_back(r.Key(), n);
  }
  std::int32_t n = 0;
  for (int rc = IndexLocate(index, "", kLocateFirst, n); rc == kDbOk; rc = IndexLocate(index, "", kLocateNext, n)) {
    have.emplace_back(index.CurrentKey(), n);
  }
  std::sort(want.begin(), want.end());
  std::sort(have.begin(), have.end());
  if (want == have) return "";
  std::string text = "TALLIVOS.NDX disagrees with TALLIVOS.DBF:";
  for (const auto& [key, m] : have) text += " [" + key + "]@" + std::to_string(m);
  text += " / records:";
  for (const auto& [key, m] : want) text += " [" + key + "]@" + std::to_string(m);
  return text;
}

bool StoredProfile(const std::string& prog, const std::string& name, ProfileRecord& record) {
  Table table;
  Index index;
  std::int32_t n = 0;
  std::string bytes;
  if (TableOpen(table, prog + "TALLIVOS.DBF", kOpenShared) != kDbOk ||
      IndexOpen(index, prog + "TALLIVOS.NDX", kOpenShared) != kDbOk ||
      IndexLocate(index, ProfileRecord::KeyOf(name), kLocateExact, n) != kDbOk ||
      RecordRead(table, n, bytes) != kDbOk) {
    return false;
  }
  ProfileRecord::Parse(bytes, record);
  return true;
}

// Appends drop records with both keys, in single mode (nothing else runs yet).
void Seed(const std::string& prog, const std::vector<std::pair<std::string, int>>& callers,
          const std::vector<std::string>& deleted = {}) {
  Table table;
  Index names, counts;
  ASSERT_EQ(TableOpen(table, prog + "DROPUSER.DBF", kOpenSingle), kDbOk);
  ASSERT_EQ(IndexOpen(names, prog + "DROPUSER.NDX", kOpenSingle), kDbOk);
  ASSERT_EQ(IndexOpen(counts, prog + "DRPCOUNT.NDX", kOpenSingle), kDbOk);
  const long today = DateToNum(DateText());
  for (const auto& [name, count] : callers) {
    DropRecord r{kLiveFlag, DropRecord::NameKeyOf(name), DropRecord::LastDropField(today),
                 DropRecord::DropCountField(count)};
    std::int32_t n = 0;
    ASSERT_EQ(RecordWrite(table, n, r.Compose()), kDbOk);
    ASSERT_EQ(IndexAddKey(names, r.NameKey(), n), kDbOk);
    ASSERT_EQ(IndexAddKey(counts, r.CountKey(), n), kDbOk);
  }
  for (const std::string& name : deleted) {
    DropRecord r{kLiveFlag, DropRecord::NameKeyOf(name), DropRecord::LastDropField(today), "01"};
    r.MarkDeleted();
    std::int32_t n = 0;
    ASSERT_EQ(RecordWrite(table, n, r.Compose()), kDbOk);
  }
  ASSERT_EQ(IndexClose(names), kDbOk);
  ASSERT_EQ(IndexClose(counts), kDbOk);
  ASSERT_EQ(TableClose(table, kCloseStrict), kDbOk);
}

// ---- The table layer on both machines at once ------------------------------------

// The same program started with TAL_CLUSTER_WORKER set (the program
// directory; TAL_CLUSTER_WORKER_TAG names the machine, A or B;
// TAL_CLUSTER_WORKER_TURNS the turns of each part, "tally,grow,drop") is a
// worker: it works on tables through the table layer in shared mode and ends
// before the first test.

// TALLY.DBF, a drop table with one record whose day field counts the changes
// made to it.
const std::string kTally = "TALLY.DBF";
// The callers the workers update, seeded with a count of 50 on day kFirstDay.
const std::vector<std::string> kWorkerCallers = {"ALICE WONG", "BOB MARTIN", "CAROL DIAZ", "DAVE O'BRIEN"};
constexpr long kFirstDay = 10000;
constexpr int kSeededCount = 50;
constexpr int kNewCallerEvery = 10;

int WorkerFailure(int turn, const std::string& what, int status) {
  std::fprintf(stderr, "turn %d: %s: %s (%d)\n", turn, what.c_str(), TableErrorText(status).c_str(), status);
  return 1;
}

// The tally first: each turn the shortest locked change the layer allows, a
// record read and written back under the table's lock, the lock handed on
// right after the write. Then the growth: A appends first drops ("GROW n",
// with both keys) while B reads under read locks, as the bulletin's walk
// does: the count never goes back, the last record's name key leads to it,
// and no size or page pointer disagrees.
// Then the drop updates: each turn one drop update the way the monitor makes
// it, on handles opened once for the whole run: under
// the locks of the table and both
// indexes, a known caller's record is found by name and read, its count key
// removed, the record written back with the count stepped (1-99, then 1
// again) and the day moved on by one (the days count the updates), and the
// new count key added. Every kNewCallerEvery-th turn is a first drop
// instead: a name the index must not know, appended with both keys.
int Grow(const std::string& prog, const std::string& tag, int growTurns) {
  Table table;
  Index names, counts;
  if (int rc = TableOpen(table, prog + "DROPUSER.DBF", kOpenShared); rc != kDbOk) return WorkerFailure(0, "open DROPUSER.DBF", rc);
  if (int rc = IndexOpen(names, prog + "DROPUSER.NDX", kOpenShared); rc != kDbOk) return WorkerFailure(0, "open DROPUSER.NDX", rc);
  if (int rc = IndexOpen(counts, prog + "DRPCOUNT.NDX", kOpenShared); rc != kDbOk) return WorkerFailure(0, "open DRPCOUNT.NDX", rc);
  const std::string last = DropRecord::NameKeyOf("GROW " + std::to_string(growTurns));
  if (tag == "A") {
    for (int turn = 1; turn <= growTurns; ++turn) {
      LockScope lock;
      if (int rc = lock.Hold(table, &names, &counts); rc != kDbOk) return WorkerFailure(turn, "lock", rc);
      DropRecord r{kLiveFlag, DropRecord::NameKeyOf("GROW " + std::to_string(turn)),
                   DropRecord::LastDropField(kFirstDay), "01"};
      std::int32_t n = 0;
      if (int rc = RecordWrite(table, n, r.Compose()); rc != kDbOk) return WorkerFailure(turn, "append", rc);
      if (int rc = IndexAddKey(counts, r.CountKey(), n); rc != kDbOk) return WorkerFailure(turn, "add count key", rc);
      if (int rc = IndexAddKey(names, r.NameKey(), n); rc != kDbOk) return WorkerFailure(turn, "add name key", rc);
    }
    return 0;
  }
  // B stops at the last one, or after as many reads as A makes appends: on
  // a loaded machine the writer may be slow to get its lock between them.
  std::int32_t seen = 0;
  for (int turn = 1; turn <= growTurns; ++turn) {
    LockScope lock;
    if (int rc = lock.HoldForReading(table, &names); rc != kDbOk) return WorkerFailure(turn, "read lock", rc);
    const std::int32_t count = table.RecordCount();
    if (count < seen) return WorkerFailure(turn, "the count went back from " + std::to_string(seen) + " to " + std::to_string(count), kDbOk);
    seen = count;
    std::string bytes;
    if (int rc = RecordRead(table, count, bytes); rc != kDbOk) return WorkerFailure(turn, "read record " + std::to_string(count), rc);
    DropRecord r;
    DropRecord::Parse(bytes, r);
    std::int32_t n = 0;
    if (int rc = IndexLocate(names, r.NameKey(), kLocateExact, n); rc != kDbOk || n != count) {
      return WorkerFailure(turn, "name key of record " + std::to_string(count) + " [" + r.NameKey() + "] at " + std::to_string(n), rc);
    }
    if (int rc = IndexLocate(names, "", kLocateLast, n); rc != kDbOk) return WorkerFailure(turn, "last name key", rc);
    if (r.NameKey() == last) return 0;
    lock.Release();
    // A pause between the reads, so that the writer's lock requests come in.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

int RunWorker(const std::string& prog, const std::string& tag, int tallyTurns, int growTurns, int turns) {
  {
    Table tally;
    if (int rc = TableOpen(tally, prog + kTally, kOpenShared); rc != kDbOk) return WorkerFailure(0, "open " + kTally, rc);
    for (int turn = 1; turn <= tallyTurns; ++turn) {
      LockScope lock;
      if (int rc = lock.Hold(tally); rc != kDbOk) return WorkerFailure(turn, "lock " + kTally, rc);
      std::string bytes;
      if (int rc = RecordRead(tally, 1, bytes); rc != kDbOk) return WorkerFailure(turn, "read " + kTally, rc);
      DropRecord r;
      DropRecord::Parse(bytes, r);
      r.lastDrop = DropRecord::LastDropField(std::atol(r.lastDrop.c_str()) + 1);
      std::int32_t n = 1;
      if (int rc = RecordWrite(tally, n, r.Compose()); rc != kDbOk) return WorkerFailure(turn, "write " + kTally, rc);
    }
    if (int rc = TableClose(tally, kCloseStrict); rc != kDbOk) return WorkerFailure(tallyTurns, "close " + kTally, rc);
  }
  if (int rc = Grow(prog, tag, growTurns); rc != 0) return rc;
  Table table;
  Index names, counts;
  if (int rc = TableOpen(table, prog + "DROPUSER.DBF", kOpenShared); rc != kDbOk) return WorkerFailure(0, "open DROPUSER.DBF", rc);
  if (int rc = IndexOpen(names, prog + "DROPUSER.NDX", kOpenShared); rc != kDbOk) return WorkerFailure(0, "open DROPUSER.NDX", rc);
  if (int rc = IndexOpen(counts, prog + "DRPCOUNT.NDX", kOpenShared); rc != kDbOk) return WorkerFailure(0, "open DRPCOUNT.NDX", rc);
  for (int turn = 1; turn <= turns; ++turn) {
    LockScope lock;
    if (int rc = lock.Hold(table, &names, &counts); rc != kDbOk) return WorkerFailure(turn, "lock", rc);
    std::int32_t n = 0;
    if (turn % kNewCallerEvery == 0) {
      DropRecord r{kLiveFlag, DropRecord::NameKeyOf("NEW " + tag + " " + std::to_string(turn)),
                   DropRecord::LastDropField(kFirstDay), "01"};
      if (int rc = IndexLocate(names, r.NameKey(), kLocateExact, n); rc != kDbKeyNotFound) {
        return WorkerFailure(turn, "new caller " + r.NameKey() + " found at " + std::to_string(n), rc);
      }
      n = 0;
      if (int rc = RecordWrite(table, n, r.Compose()); rc != kDbOk) return WorkerFailure(turn, "append", rc);
      if (int rc = IndexAddKey(counts, r.CountKey(), n); rc != kDbOk) return WorkerFailure(turn, "add count key", rc);
      if (int rc = IndexAddKey(names, r.NameKey(), n); rc != kDbOk) return WorkerFailure(turn, "add name key", rc);
      continue;
    }
    const std::string key = DropRecord::NameKeyOf(kWorkerCallers[static_cast<std::size_t>(turn) % kWorkerCallers.size()]);
    if (int rc = IndexLocate(names, key, kLocateExact, n); rc != kDbOk) return WorkerFailure(turn, "find " + key, rc);
    std::string bytes;
    if (int rc = RecordRead(table, n, bytes); rc != kDbOk) return WorkerFailure(turn, "read record " + std::to_string(n), rc);
    DropRecord stored;
    DropRecord::Parse(bytes, stored);
    if (stored.NameKey() != key || stored.Deleted()) {
      return WorkerFailure(turn, "record " + std::to_string(n) + " holds [" + bytes + "], not " + key, kDbOk);
    }
    if (int rc = IndexDeleteKey(counts, stored.CountKey(), n); rc != kDbOk) return WorkerFailure(turn, "delete count key", rc);
    DropRecord updated = stored;
    updated.dropCount = DropRecord::DropCountField(std::atoi(stored.dropCount.c_str()) % 99 + 1);
    updated.lastDrop = DropRecord::LastDropField(std::atol(stored.lastDrop.c_str()) + 1);
    if (int rc = RecordWrite(table, n, updated.Compose()); rc != kDbOk) return WorkerFailure(turn, "write record", rc);
    if (int rc = IndexAddKey(counts, updated.CountKey(), n); rc != kDbOk) return WorkerFailure(turn, "add count key", rc);
  }
  if (int rc = IndexClose(names); rc != kDbOk) return WorkerFailure(turns, "close DROPUSER.NDX", rc);
  if (int rc = IndexClose(counts); rc != kDbOk) return WorkerFailure(turns, "close DRPCOUNT.NDX", rc);
  if (int rc = TableClose(table, kCloseStrict); rc != kDbOk) return WorkerFailure(turns, "close DROPUSER.DBF", rc);
  return 0;
}

// The worker's part of the program: before the first test, when
// TAL_CLUSTER_WORKER is set, it runs and the program ends with its status.
class Worker : public testing::Environment {
 public:
  void SetUp() override {
    const char* prog = std::getenv("TAL_CLUSTER_WORKER");
    if (prog == nullptr) return;
    const char* tag = std::getenv("TAL_CLUSTER_WORKER_TAG");
    const char* turns = std::getenv("TAL_CLUSTER_WORKER_TURNS");
    std::istringstream parts(turns != nullptr ? turns : "");
    int tally = 0, grow = 0, drops = 0;
    char comma = 0;
    parts >> tally >> comma >> grow >> comma >> drops;
    std::fflush(stdout);
    std::_Exit(RunWorker(prog, tag != nullptr ? tag : "?", tally, grow, drops));
  }
};
[[maybe_unused]] testing::Environment* const kWorker = testing::AddGlobalTestEnvironment(new Worker);

// ---- The board on the volume -------------------------------------------------------

// A folder of the test's own on the volume, made from machine A.
class VolumeTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!TheCluster().present) {
      GTEST_SKIP() << "not in the test cluster: scripts/cluster.sh runs this program with "
                      "TAL_CLUSTER_A, TAL_CLUSTER_B and TAL_CLUSTER_DIR set";
    }
    // A short folder of its own: the paths must fit the board's fields.
    root_ = TheCluster().dir + "t" + std::to_string(++tests_) + "/";
    prog_ = root_ + "prog/";
    wc_ = root_ + "wc/";
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    std::filesystem::create_directories(prog_);
    RecordProperty("cache_mode", TheCluster().mode);
  }

  void TearDown() override {
    if (root_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  static inline int tests_ = 0;
  std::string root_, prog_, wc_;
  testkit::TempDir scratch_;  // working directories and outputs, on the local disk
};

// The board: the installed programs, a Wildcat installation with eight nodes
// and the configuration in network mode, all made from machine A.
class ClusterTest : public VolumeTest {
 protected:
  void SetUp() override {
    VolumeTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The callers' profile is configured with no sanctions.
    ASSERT_TRUE(testkit::InstallProgramDir(prog_));
    simbbs::InstallOptions options;
    options.nodes = 8;
    const simbbs::Status made = simbbs::CreateInstallation(wc_, options);
    ASSERT_TRUE(made.ok()) << made.error;
    demo::BoardSettings settings;
    settings.wildcatDir = wc_;
    settings.resetDays = 90;
    settings.pages = 1;
    std::string problem;
    ASSERT_TRUE(demo::WriteBoardConfig(prog_, settings, problem)) << problem;
    ConfigRecord config;
    ASSERT_TRUE(ReadConfig(prog_, config));
    config.networkMode = "Y";
    ASSERT_TRUE(WriteConfig(prog_, config));
    ASSERT_TRUE(demo::AddProfiles(prog_, {demo::Profile{"NORMAL", 0, 0, {}}}, problem)) << problem;
  }

  // A dropped call on the node, made on the node's machine as Wildcat would.
  void Call(int node, const std::string& name) {
    if (MachineOf(node) == Machine::kA) {
      ASSERT_TRUE(simbbs::SimulateCall(wc_, node, name).ok());
      return;
    }
    const testkit::RunResult r = testkit::Run(
        On(Machine::kB, scratch_.path(),
           {testkit::BuiltProgram("simbbs"), "call", wc_, std::to_string(node), name, "--drop"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  std::string OutputOf(int node) const { return scratch_ / ("node" + std::to_string(node) + ".out"); }

  pid_t StartMonitor(int node, const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = env;
    all.push_back("WCNODEID=" + std::to_string(node));
    return Start(MachineOf(node), scratch_.path(), {prog_ + "TALLIVOS"}, all, OutputOf(node));
  }

  // What each node's monitor wrote to its run log since the last call.
  std::string NewLogText(int node) {
    const std::string text = ReadOn(MachineOf(node), wc_ + "TALLIVOS.00" + std::to_string(node));
    std::size_t& seen = logSeen_[node];
    const std::string fresh = text.size() >= seen ? text.substr(seen) : "(log shrank) " + text;
    seen = text.size();
    return fresh;
  }

  // Runs the monitors of the nodes at once; the exit statuses by node.
  std::map<int, int> RunMonitors(const std::vector<int>& nodes) {
    std::map<int, pid_t> pids;
    for (int node : nodes) pids[node] = StartMonitor(node);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::map<int, int> statuses;
    for (const auto& [node, pid] : pids) statuses[node] = WaitExit(pid, deadline);
    return statuses;
  }

  std::string Outputs(const std::map<int, int>& statuses) const {
    std::string text;
    for (const auto& [node, status] : statuses) {
      text += "node " + std::to_string(node) + " (" + Name(MachineOf(node)) + ") status " +
              std::to_string(status) + ": " + testkit::ReadFile(OutputOf(node)) + "\n";
    }
    return text;
  }

  // The drop files as both machines see them: the bytes a new process reads
  // on B are those read on A.
  void ExpectSameBytesOnBothMachines() {
    for (const char* file : {"DROPUSER.DBF", "DROPUSER.NDX", "DRPCOUNT.NDX", "TALLIVOS.DBF", "TALLIVOS.NDX"}) {
      const std::string a = ReadOn(Machine::kA, prog_ + file);
      const std::string b = ReadOn(Machine::kB, prog_ + file);
      EXPECT_TRUE(a == b) << file << " differs between the machines: " << a.size() << " bytes on A, "
                          << b.size() << " on B";
    }
  }

  std::map<int, std::size_t> logSeen_;
};

const std::vector<int> kAllNodes = {1, 2, 3, 4, 5, 6, 7, 8};

// One caller drops carrier on all eight nodes at once, round after round:
// every drop counted, whichever machine counted the one before.
TEST_F(ClusterTest, OneCallerOnAllEightNodesRoundAfterRound) {
  constexpr int kRounds = 15;
  const std::string caller = "ALICE WONG";
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", cache mode " + TheCluster().mode);
    for (int node : kAllNodes) Call(node, caller);
    const std::map<int, int> statuses = RunMonitors(kAllNodes);
    for (const auto& [node, status] : statuses) ASSERT_EQ(status, 0) << Outputs(statuses);

    // The counts the nodes worked out this round, each once.
    std::vector<int> logged;
    std::string logs;
    for (int node : kAllNodes) {
      const std::string text = NewLogText(node);
      logs += "node " + std::to_string(node) + ":\n" + text;
      for (const std::string& line : testkit::Lines(text)) {
        const std::size_t at = line.find("This is the ");
        if (at != std::string::npos && std::isdigit(static_cast<unsigned char>(line[at + 12]))) {
          logged.push_back(std::atoi(line.c_str() + at + 12));
        }
        if (line.find("first time the user drop carrier") != std::string::npos) logged.push_back(1);
        if (line.find("more than 99 times") != std::string::npos) logged.push_back(99);
      }
    }
    std::sort(logged.begin(), logged.end());
    std::vector<int> expected;
    for (int k = 8 * round - 7; k <= 8 * round; ++k) expected.push_back(std::min(k, 99));
    EXPECT_EQ(logged, expected) << logs;

    const DropFiles f = ReadDropFiles(prog_);
    ASSERT_EQ(f.problem, "");
    ASSERT_EQ(f.live.size(), 1u) << f.Describe();
    ASSERT_EQ(f.CountOf(caller), std::min(8 * round, 99)) << f.Describe() << logs;
    ASSERT_TRUE(f.Agree()) << f.Describe();
  }
  ExpectSameBytesOnBothMachines();
}

// Monitors on both machines killed (SIGKILL) at random moments, round after
// round: no table or index damaged, no key that points to the wrong record
// or stands twice, and afterwards clean rounds count every caller once per
// drop and mend the keys the kills left missing.
TEST_F(ClusterTest, MonitorsKilledAtRandomMomentsOnBothMachines) {
  constexpr int kRounds = 14;
  constexpr int kKilledPerRound = 3;
  const std::vector<std::string> callers = {"ALICE WONG", "BOB MARTIN", "DAVE O'BRIEN", "GREG HOLT",
                                            "HANNA BERG"};
  unsigned seed = std::random_device{}();
  if (const char* fixed = std::getenv("TAL_CLUSTER_SEED")) seed = static_cast<unsigned>(std::atol(fixed));
  SCOPED_TRACE("TAL_CLUSTER_SEED=" + std::to_string(seed) + ", cache mode " + TheCluster().mode);
  std::mt19937 random(seed);

  int killed = 0;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int node : kAllNodes) Call(node, callers[random() % callers.size()]);
    std::map<int, pid_t> pids;
    for (int node : kAllNodes) pids[node] = StartMonitor(node);
    const auto started = Clock::now();
    // Victims and the moments they die, 0-250 ms after the start.
    std::vector<int> nodes = kAllNodes;
    std::shuffle(nodes.begin(), nodes.end(), random);
    std::vector<std::pair<int, int>> kills;  // milliseconds, node
    for (int i = 0; i < kKilledPerRound; ++i) kills.emplace_back(static_cast<int>(random() % 251), nodes[i]);
    std::sort(kills.begin(), kills.end());
    for (const auto& [ms, node] : kills) {
      std::this_thread::sleep_until(started + std::chrono::milliseconds(ms));
      ::kill(pids[node], SIGKILL);
    }
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::map<int, int> statuses;
    for (const auto& [node, pid] : pids) statuses[node] = WaitExit(pid, deadline);
    for (const auto& [node, status] : statuses) {
      ASSERT_TRUE(status == 0 || status == 256 + SIGKILL) << Outputs(statuses);
      if (status != 0) ++killed;
    }
  }
  RecordProperty("killed", killed);

  // Whatever the kills left: readable, and no key that the records do not
  // call for, none twice.
  DropFiles f = ReadDropFiles(prog_);
  ASSERT_EQ(f.problem, "") << f.Describe();
  auto subset = [](const Entries& have, const Entries& want) {
    return std::adjacent_find(have.begin(), have.end()) == have.end() &&
           std::includes(want.begin(), want.end(), have.begin(), have.end());
  };
  EXPECT_TRUE(subset(f.names, f.wantNames)) << f.Describe();
  EXPECT_TRUE(subset(f.counts, f.wantCounts)) << f.Describe();
  for (const std::string& name : callers) ASSERT_LE(f.live.count(name), 1u) << name << "\n" << f.Describe();

  // Two clean rounds, every caller once a round, on nodes of both machines.
  const std::vector<std::vector<int>> cleanNodes = {{1, 5, 2, 6, 3}, {7, 4, 8, 1, 5}};
  for (const std::vector<int>& nodes : cleanNodes) {
    SCOPED_TRACE("clean round");
    std::map<std::string, int> before;
    for (const std::string& name : callers) before[name] = f.CountOf(name);
    for (std::size_t i = 0; i < callers.size(); ++i) Call(nodes[i], callers[i]);
    const std::map<int, int> statuses = RunMonitors(nodes);
    for (const auto& [node, status] : statuses) ASSERT_EQ(status, 0) << Outputs(statuses);
    f = ReadDropFiles(prog_);
    ASSERT_EQ(f.problem, "") << f.Describe();
    for (const std::string& name : callers) {
      EXPECT_EQ(f.live.count(name), 1u) << name;
      EXPECT_EQ(f.CountOf(name), std::min(before[name] + 1, 99)) << name << "\n" << f.Describe();
    }
    EXPECT_TRUE(f.Agree()) << f.Describe();
  }
  ExpectSameBytesOnBothMachines();

  // The call history the killed and the clean monitors appended to is read
  // whole by other dBASE tools, with at least the clean rounds' calls.
  const std::string interop = std::string(TAL_SOURCE_DIR) + "/tests/interop/";
  for (const std::vector<std::string>& reader :
       {std::vector<std::string>{"/usr/bin/perl", interop + "read_dbf.pl", prog_ + "DROPHIST.DBF"},
        std::vector<std::string>{"/usr/bin/python3", interop + "read_dbf.py", prog_ + "DROPHIST.DBF"}}) {
    const testkit::RunResult r = testkit::Run(reader);
    EXPECT_EQ(r.exitCode, 0) << reader[1] << ": " << r.err;
    EXPECT_GE(testkit::Lines(r.out).size(), 1 + 2 * callers.size()) << reader[1] << "\n" << r.out;
  }
}

// `TALSETUP REINDEX` on one machine, stopped while it holds the drop table,
// and monitors on the other machine waiting for it: every drop lands in the
// rebuilt files, which agree with each other. Both ways round.
TEST_F(ClusterTest, ReindexOnOneMachineWhileMonitorsWaitOnTheOther) {
  // Seeded callers: 60 others, a few deleted records for the re-index to
  // drop, and three of the monitors' four callers (the fourth is new).
  std::vector<std::pair<std::string, int>> seeded;
  for (int i = 0; i < 60; ++i) seeded.emplace_back("CALLER " + std::to_string(i * 7919 % 1000), i % 99 + 1);
  seeded.emplace_back("ALICE WONG", 5);
  seeded.emplace_back("BOB MARTIN", 7);
  seeded.emplace_back("GREG HOLT", 98);
  Seed(prog_, seeded, {"GONE ONE", "GONE TWO", "GONE THREE"});
  if (HasFatalFailure()) return;
  std::map<std::string, int> expected(seeded.begin(), seeded.end());
  const std::vector<std::string> callers = {"ALICE WONG", "BOB MARTIN", "GREG HOLT", "DAVE O'BRIEN"};

  for (const Machine reindexOn : {Machine::kA, Machine::kB}) {
    const Machine monitorsOn = reindexOn == Machine::kA ? Machine::kB : Machine::kA;
    SCOPED_TRACE(std::string("re-index on ") + Name(reindexOn) + ", monitors on " + Name(monitorsOn) +
                 ", cache mode " + TheCluster().mode);
    const pid_t reindex = Start(reindexOn, scratch_.path(), {prog_ + "TALSETUP", "REINDEX"},
                                {"TAL_REINDEX_STOP=record:10"}, scratch_ / "reindex.out");
    int status = 0;
    ASSERT_EQ(::waitpid(reindex, &status, WUNTRACED), reindex);
    ASSERT_TRUE(WIFSTOPPED(status)) << status << ": " << testkit::ReadFile(scratch_ / "reindex.out");

    const std::vector<int> nodes = monitorsOn == Machine::kA ? std::vector<int>{1, 2, 3, 4}
                                                             : std::vector<int>{5, 6, 7, 8};
    std::map<int, pid_t> pids;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      Call(nodes[i], callers[i]);
      pids[nodes[i]] = StartMonitor(nodes[i]);
    }
    // Every monitor comes to wait for the re-index's lock.
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    for (const auto& [node, pid] : pids) {
      while (!WaitsForALock(pid)) {
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0)
            << "node " << node << " did not wait: " << testkit::ReadFile(OutputOf(node));
        ASSERT_LT(Clock::now(), giveUp) << "node " << node << " never waited for the lock";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    ASSERT_EQ(::kill(reindex, SIGCONT), 0);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    EXPECT_EQ(WaitExit(reindex, deadline), 0) << testkit::ReadFile(scratch_ / "reindex.out");
    std::map<int, int> statuses;
    for (const auto& [node, pid] : pids) statuses[node] = WaitExit(pid, deadline);
    for (const auto& [node, s] : statuses) EXPECT_EQ(s, 0) << Outputs(statuses);

    for (const std::string& name : callers) expected[name] = std::min(expected[name] + 1, 99);
    const DropFiles f = ReadDropFiles(prog_);
    ASSERT_EQ(f.problem, "") << f.Describe();
    EXPECT_TRUE(f.Agree()) << f.Describe();
    std::map<std::string, int> found;
    for (const auto& [name, c] : f.live) found[name] = c.count;
    EXPECT_EQ(found, expected);
    EXPECT_EQ(f.live.size(), expected.size()) << "a caller stored twice\n" << f.Describe();
    ExpectSameBytesOnBothMachines();
  }
}

// TALSETUP's user list and drop settings used on machine B, in a terminal,
// while monitors on machine A handle drops all along: the sysop's changes and
// every drop are there afterwards, and each index agrees with its table.
TEST_F(ClusterTest, SetupOnOneMachineWhileMonitorsRunOnTheOther) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Seed(prog_, {{"ADAM BAKER", 4}, {"ADELE CRUZ", 4}, {"ZELDA NORTH", 4}});
  if (HasFatalFailure()) return;
  std::vector<std::string> profiles;
  ASSERT_TRUE(ReadProfileNames(wc_, profiles));
  // The profile the sysop gives thresholds is none of the monitors' callers'.
  ASSERT_NE(profiles.at(0), "NORMAL");
  const std::vector<std::string> callers = {"ALICE WONG", "DAVE O'BRIEN", "GREG HOLT", "HANNA BERG"};

  // Machine A: rounds of four drops, one per caller, until told to stop.
  constexpr int kMaxRounds = 60;
  std::atomic<bool> stop{false};
  std::map<std::string, int> drops;
  std::string failures;
  int rounds = 0;
  std::thread monitors([&] {
    for (; rounds < kMaxRounds && !stop; ++rounds) {
      std::map<int, pid_t> pids;
      for (int node = 1; node <= 4; ++node) {
        const std::string& caller = callers[static_cast<std::size_t>(node + rounds) % callers.size()];
        if (!simbbs::SimulateCall(wc_, node, caller).ok()) failures += "call on node " + std::to_string(node) + "\n";
        pids[node] = StartMonitor(node);
      }
      const auto deadline = Clock::now() + std::chrono::seconds(60);
      for (const auto& [node, pid] : pids) {
        const int status = WaitExit(pid, deadline);
        if (status == 0) {
          ++drops[callers[static_cast<std::size_t>(node + rounds) % callers.size()]];
        } else {
          failures += "node " + std::to_string(node) + " status " + std::to_string(status) + ": " +
                      testkit::ReadFile(OutputOf(node)) + "\n";
        }
      }
    }
  });
  // The thread ends before the test does, also when an assertion returns early.
  auto finish = [&] {
    stop = true;
    if (monitors.joinable()) monitors.join();
  };
  struct Finish {
    std::function<void()> run;
    ~Finish() { run(); }
  } finishOnReturn{finish};

  struct Step {
    std::vector<std::string> keys;
    std::string appears;  // wait until the page shows this (may be "")
    std::string goes;     // then until it no longer does (may be "")
  };
  // One TALSETUP session on machine B: the steps, then a hang-up, which ends
  // it at its next key wait.
  auto session = [&](const std::vector<Step>& steps) {
    std::vector<std::string> argv = {"/usr/bin/nsenter", "--mount=/proc/" + TheCluster().holderB + "/ns/mnt", "--"};
    for (const std::string& a : tmuxkit::ReportingEnd(prog_ + "TALSETUP")) argv.push_back(a);
    tmuxkit::Terminal t(argv);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.WaitForText("Tallivos Options", 20000)) << t.Tmux({"capture-pane", "-p"});
    auto shows = [&t](const std::string& text) {
      const tmuxkit::Grab g = t.Capture();
      for (int row = 1; row <= g.rows; ++row) {
        if (g.Text(row).find(text) != std::string::npos) return true;
      }
      return false;
    };
    auto waitUntil = [&](const std::string& text, bool shown) {
      const auto giveUp = Clock::now() + std::chrono::seconds(20);
      while (Clock::now() < giveUp) {
        if (shows(text) == shown) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return false;
    };
    for (const Step& step : steps) {
      if (!step.keys.empty()) t.SendKeys(step.keys);
      if (!step.appears.empty()) {
        ASSERT_TRUE(waitUntil(step.appears, true)) << "never shown: " << step.appears << "\n"
                                                   << t.Tmux({"capture-pane", "-p"});
      }
      if (!step.goes.empty()) {
        ASSERT_TRUE(waitUntil(step.goes, false)) << "never gone: " << step.goes << "\n"
                                                 << t.Tmux({"capture-pane", "-p"});
      }
    }
    const std::string children = testkit::ReadFile("/proc/" + std::to_string(t.Pid()) + "/task/" +
                                                   std::to_string(t.Pid()) + "/children");
    ASSERT_FALSE(children.empty());
    ASSERT_EQ(::kill(std::stoi(children), SIGHUP), 0);
    ASSERT_TRUE(t.WaitForText("END status=129", 20000)) << t.Tmux({"capture-pane", "-p"});
  };

  const std::string kList = "USER'S WHO DROP CARRIER";
  const std::string kCountLabel = "No of drop carrier";
  // The user list: ADAM BAKER's count to 9, ADELE CRUZ (the second row;
  // the monitors' callers all sort after her) deleted.
  session({{{"Down", "Enter"}, kList, ""},
           {{"Enter"}, kCountLabel, ""},
           {{"M-c", "9", "Enter"}, "", kCountLabel},
           {{"Down", "DC"}, "Delete user ADELE CRUZ", ""},
           {{"y"}, "", kList}});
  if (HasFatalFailure()) return;
  // The drop settings: the first profile as a new profile, deleted at 5.
  session({{{"Down", "Down", "Enter"}, profiles[0], ""},
           {{"Enter"}, "before deleting the user account", ""},
           {{"M-c", "5", "Enter"}, "before locking the user account", ""}});
  if (HasFatalFailure()) return;
  finish();

  EXPECT_EQ(failures, "");
  EXPECT_GE(rounds, 1);
  RecordProperty("monitor_rounds", rounds);
  const DropFiles f = ReadDropFiles(prog_);
  ASSERT_EQ(f.problem, "") << f.Describe();
  EXPECT_TRUE(f.Agree()) << f.Describe();
  EXPECT_EQ(f.CountOf("ADAM BAKER"), 9);
  EXPECT_EQ(f.live.count("ADELE CRUZ"), 0u);
  EXPECT_EQ(f.CountOf("ZELDA NORTH"), 4);
  for (const std::string& name : callers) {
    EXPECT_EQ(f.live.count(name), drops[name] > 0 ? 1u : 0u) << name;
    EXPECT_EQ(f.CountOf(name), std::min(drops[name], 99)) << name << "\n" << f.Describe();
  }
  EXPECT_EQ(ProfileDisagreement(prog_), "");
  ProfileRecord profile;
  ASSERT_TRUE(StoredProfile(prog_, profiles[0], profile));
  EXPECT_EQ(profile.deleteAt, "05");
  ExpectSameBytesOnBothMachines();
}

// Two processes, one on each machine, work on the same files through the
// table layer in shared mode as fast as the locks let them, with handles
// opened once (as TALSETUP's screens and a monitor waiting for the lock hold
// them): first a tally record read and written back under the table's lock,
// then A's first drops growing the files while B reads, then drop updates on
// the same few callers (RunWorker). Every change counted, every first drop
// stored once, both indexes exact, no read refused. A page or a size read
// under a lock that is not the other machine's latest loses a change or
// fails a read here: the lock passes between the machines at nearly every
// turn.
TEST_F(VolumeTest, ChangesFromBothMachinesThroughTheTableLayer) {
  constexpr int kTallyTurns = 10000;
  constexpr int kGrowTurns = 300;
  constexpr int kTurns = 600;
  std::string file;
  int status = kDbOk;
  ASSERT_TRUE(tables::WriteDelivered(prog_, file, status)) << file << " " << status;
  {
    Table table;
    Index names, counts;
    ASSERT_EQ(TableOpen(table, prog_ + "DROPUSER.DBF", kOpenSingle), kDbOk);
    ASSERT_EQ(IndexOpen(names, prog_ + "DROPUSER.NDX", kOpenSingle), kDbOk);
    ASSERT_EQ(IndexOpen(counts, prog_ + "DRPCOUNT.NDX", kOpenSingle), kDbOk);
    for (const std::string& name : kWorkerCallers) {
      DropRecord r{kLiveFlag, DropRecord::NameKeyOf(name), DropRecord::LastDropField(kFirstDay),
                   DropRecord::DropCountField(kSeededCount)};
      std::int32_t n = 0;
      ASSERT_EQ(RecordWrite(table, n, r.Compose()), kDbOk);
      ASSERT_EQ(IndexAddKey(names, r.NameKey(), n), kDbOk);
      ASSERT_EQ(IndexAddKey(counts, r.CountKey(), n), kDbOk);
    }
    ASSERT_EQ(IndexClose(names), kDbOk);
    ASSERT_EQ(IndexClose(counts), kDbOk);
    ASSERT_EQ(TableClose(table, kCloseStrict), kDbOk);
    std::filesystem::copy_file(prog_ + "DROPUSER.ORG", prog_ + kTally);
    Table tally;
    ASSERT_EQ(TableOpen(tally, prog_ + kTally, kOpenSingle), kDbOk);
    DropRecord r{kLiveFlag, DropRecord::NameKeyOf("TALLY"), DropRecord::LastDropField(kFirstDay), "01"};
    std::int32_t n = 0;
    ASSERT_EQ(RecordWrite(tally, n, r.Compose()), kDbOk);
    ASSERT_EQ(TableClose(tally, kCloseStrict), kDbOk);
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::map<Machine, pid_t> workers;
  for (const Machine m : {Machine::kA, Machine::kB}) {
    workers[m] = Start(m, scratch_.path(), {self},
                       {"TAL_CLUSTER_WORKER=" + prog_, std::string("TAL_CLUSTER_WORKER_TAG=") + Name(m),
                        "TAL_CLUSTER_WORKER_TURNS=" + std::to_string(kTallyTurns) + "," +
                            std::to_string(kGrowTurns) + "," + std::to_string(kTurns)},
                       scratch_ / (std::string("worker") + Name(m)));
  }
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  std::string refused;  // what a worker that stopped early said
  for (const auto& [m, pid] : workers) {
    if (const int status = WaitExit(pid, deadline); status != 0) {
      refused += std::string("worker on ") + Name(m) + " ended with " + std::to_string(status) + ": " +
                 testkit::ReadFile(scratch_ / (std::string("worker") + Name(m))) + "\n";
    }
  }
  ASSERT_EQ(refused, "") << "cache mode " << TheCluster().mode;

  Table tally;
  ASSERT_EQ(TableOpen(tally, prog_ + kTally, kOpenShared), kDbOk);
  std::string bytes;
  ASSERT_EQ(RecordRead(tally, 1, bytes), kDbOk);
  DropRecord counted;
  DropRecord::Parse(bytes, counted);
  EXPECT_EQ(std::atol(counted.lastDrop.c_str()) - kFirstDay, 2 * kTallyTurns)
      << "changes to " << kTally << " lost, cache mode " << TheCluster().mode;

  const DropFiles f = ReadDropFiles(prog_);
  ASSERT_EQ(f.problem, "") << f.Describe();
  EXPECT_TRUE(f.Agree()) << f.Describe();
  long updates = 0;
  for (const std::string& name : kWorkerCallers) {
    ASSERT_EQ(f.live.count(name), 1u) << name;
    const Caller& c = f.live.find(name)->second;
    updates += c.day - kFirstDay;
    EXPECT_EQ(c.count, static_cast<int>((kSeededCount - 1 + c.day - kFirstDay) % 99 + 1)) << name;
  }
  EXPECT_EQ(updates, 2 * (kTurns - kTurns / kNewCallerEvery))
      << "updates lost, cache mode " << TheCluster().mode;
  std::string missing;
  for (const char* tag : {"A", "B"}) {
    for (int turn = kNewCallerEvery; turn <= kTurns; turn += kNewCallerEvery) {
      const std::string name = std::string("NEW ") + tag + " " + std::to_string(turn);
      if (f.live.count(name) != 1) missing += " [" + name + "]";
    }
  }
  for (int turn = 1; turn <= kGrowTurns; ++turn) {
    const std::string name = "GROW " + std::to_string(turn);
    if (f.live.count(name) != 1) missing += " [" + name + "]";
  }
  EXPECT_EQ(missing, "") << "first drops not stored once, cache mode " << TheCluster().mode;
  EXPECT_EQ(f.live.size(), kWorkerCallers.size() + kGrowTurns + 2u * (kTurns / kNewCallerEvery));
}

// The guide's check of a shared folder, run as the guide says: the installed
// dist/fscheck.py on both machines at once, on the program directory. The
// run that ends last counts every round of both.
TEST_F(ClusterTest, TheGuidesCheckCountsEveryRoundOfBothMachines) {
  // In the client's direct mode the check itself was seen to lose a count
  // now and then (mfsmount's own buffers, which no call reaches): the guide
  // names that mode as not recommended, and this is the check it would fail.
  if (TheCluster().mode == "direct") {
    GTEST_SKIP() << "the client's direct mode: the check is not expected to pass there";
  }
  constexpr int kRounds = 2000;  // as the guide runs it: long enough for both to overlap
  const std::string script = prog_ + "dist/fscheck.py";
  ASSERT_TRUE(testkit::Exists(script));
  const std::vector<std::string> argv = {"/usr/bin/python3", script, prog_, std::to_string(kRounds)};
  const pid_t a = Start(Machine::kA, scratch_.path(), argv, {}, scratch_ / "fscheck-a.out");
  const pid_t b = Start(Machine::kB, scratch_.path(), argv, {}, scratch_ / "fscheck-b.out");
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  EXPECT_EQ(WaitExit(a, deadline), 0) << testkit::ReadFile(scratch_ / "fscheck-a.out");
  EXPECT_EQ(WaitExit(b, deadline), 0) << testkit::ReadFile(scratch_ / "fscheck-b.out");
  const std::string last = "counter " + std::to_string(2 * kRounds) + " after 2 run(s) ended";
  const std::string out = testkit::ReadFile(scratch_ / "fscheck-a.out") +
                          testkit::ReadFile(scratch_ / "fscheck-b.out");
  EXPECT_NE(out.find(last), std::string::npos) << out;
}


}  // namespace
}  // namespace tal

