// TALSTATS over call histories of 10,000 and of 1,000,000 records, beside a
// plain sequential read of the same files. TALSTATS reads the table in large
// blocks and counts each record as it passes, so its work per record must
// not grow with the table (the target: 1,000,000 records cost at most 1.2
// times per record what 10,000 cost), it must stay near the cost of reading
// the file at all (at most 3 times a plain read), and it must never hold the
// records (peak memory under 64 MiB).
//
//   BM_Talstats       the whole run in this process (options, the pass over
//                     DROPHIST.DBF, the report, the text form written to
//                     /dev/null), per table size
//   BM_PlainRead      read() of the same file in blocks of the same size
//   BM_StatsRatio     10,000 records, 1,000,000 records and the plain read
//                     of 1,000,000 in turn in every iteration; reports
//                     per_record_ratio and read_ratio
//   BM_PeakMemory     the built TALSTATS run as a child process; reports
//                     its peak resident size (getrusage through wait4)
//
//   stats_bench --benchmark_counters_tabular=true
// Figures: docs/talstats.md.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/history.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "stats/options.h"
#include "stats/report.h"
#include "stats/simulate.h"
#include "stats/tally.h"
#include "stats/talstats.h"

namespace {

// A year of calls on eight nodes, one of them noisy, ending on this day.
const int kLastDay = tal::DateToNum("12-31-2024");
constexpr int kDays = 365;

// One program directory per table size, made once per process and removed
// at exit. The history is written through the table layer by the
// simulation (stats/simulate.h).
class Histories {
 public:
  ~Histories() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }

  // The program directory holding a history of about `records` records.
  const std::string& For(long records) {
    auto it = dirs_.find(records);
    if (it != dirs_.end()) return it->second;
    if (root_.empty()) {
      char pattern[] = "/tmp/talstats-bench-XXXXXX";
      root_ = mkdtemp(pattern);
    }
    const std::string dir = root_ + "/" + std::to_string(records) + "/";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    tal::stats::SimulationPlan plan;
    plan.lastDay = kLastDay;
    plan.days = kDays;
    plan.nodes = 8;
    plan.noisyNode = 5;
    plan.callers = 2000;
    // The simulation adds a fifth at weekends: 365 days of 2600 calls give
    // about 1,000,000.
    plan.callsPerDay = static_cast<int>(records * 26 / 10000);
    tal::stats::WriteSimulatedHistory(dir + tal::kHistoryFileName, plan);
    std::filesystem::copy_file(std::string(TAL_STATS_BIN_DIR) + "/TALSTATS", dir + "TALSTATS",
                               error);
    return dirs_.emplace(records, dir).first->second;
  }

 private:
  std::string root_;
  std::map<long, std::string> dirs_;
};

Histories& TheHistories() {
  static Histories histories;
  return histories;
}

const std::vector<std::string> kArgs = {"--from", "2024-01-02", "--to", "2024-12-31"};

// The whole program's work in this process. False when it did not end with
// a report.
bool RunTalstats(const std::string& dir) {
  static std::FILE* const devNull = std::fopen("/dev/null", "w");
  std::vector<const char*> args;
  for (const std::string& a : kArgs) args.push_back(a.c_str());
  tal::stats::StatsRun run;
  run.programDir = dir;
  run.today = kLastDay;
  return tal::stats::RunStats(args, run, devNull, devNull) == tal::stats::kExitReport;
}

// Reads the whole file with read() in blocks of TALSTATS's size; returns
// the bytes read.
long PlainRead(const std::string& path) {
  static std::vector<char> buffer(tal::stats::kBlockBytes);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  long total = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
  ::close(fd);
  benchmark::DoNotOptimize(buffer.data());
  return total;
}

std::int32_t RecordsIn(const std::string& dir) {
  tal::Table table;
  if (tal::TableOpen(table, dir + tal::kHistoryFileName, tal::kOpenSingle) != tal::kDbOk) return 0;
  return table.RecordCount();
}

void BM_Talstats(benchmark::State& state) {
  const std::string& dir = TheHistories().For(state.range(0));
  const std::int32_t records = RecordsIn(dir);
  for (auto _ : state) {
    if (!RunTalstats(dir)) {
      state.SkipWithError("TALSTATS gave no report");
      return;
    }
  }
  state.counters["records"] = records;
  state.counters["ns_per_record"] = benchmark::Counter(
      static_cast<double>(records) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlainRead(benchmark::State& state) {
  const std::string& dir = TheHistories().For(state.range(0));
  const std::int32_t records = RecordsIn(dir);
  for (auto _ : state) {
    if (PlainRead(dir + tal::kHistoryFileName) <= 0) {
      state.SkipWithError("the history cannot be read");
      return;
    }
  }
  state.counters["records"] = records;
  state.counters["ns_per_record"] = benchmark::Counter(
      static_cast<double>(records) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The process's CPU time (user and system) in nanoseconds: what a run costs
// the machine, whatever else runs beside it.
double CpuNanos() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The targets themselves, all three runs in every iteration, so that they
// see the machine in the same state. Wall and CPU time both: on a busy
// machine the wall time of the counting (bound by the processor) suffers
// more from other jobs than that of the plain read (bound by memory).
void BM_StatsRatio(benchmark::State& state) {
  const std::string& small = TheHistories().For(10000);
  const std::string& large = TheHistories().For(1000000);
  const double smallRecords = RecordsIn(small);
  const double largeRecords = RecordsIn(large);
  using Clock = std::chrono::steady_clock;
  const auto ns = [](Clock::duration t) {
    return std::chrono::duration<double, std::nano>(t).count();
  };
  double wall[3] = {}, cpu[3] = {};  // small, large, plain read
  for (auto _ : state) {
    bool ok = true;
    const Clock::time_point start = Clock::now();
    for (int run = 0; run < 3; ++run) {
      const Clock::time_point wallBefore = Clock::now();
      const double cpuBefore = CpuNanos();
      switch (run) {
        case 0:
          ok = RunTalstats(small) && ok;
          break;
        case 1:
          ok = RunTalstats(large) && ok;
          break;
        default:
          ok = PlainRead(large + tal::kHistoryFileName) > 0 && ok;
      }
      cpu[run] += CpuNanos() - cpuBefore;
      wall[run] += ns(Clock::now() - wallBefore);
    }
    if (!ok) {
      state.SkipWithError("a run failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["small_ns_per_record"] = wall[0] / n / smallRecords;
  state.counters["large_ns_per_record"] = wall[1] / n / largeRecords;
  state.counters["read_ns_per_record"] = wall[2] / n / largeRecords;
  state.counters["per_record_ratio"] = (wall[1] / largeRecords) / (wall[0] / smallRecords);
  state.counters["read_ratio"] = wall[1] / wall[2];
  state.counters["per_record_ratio_cpu"] = (cpu[1] / largeRecords) / (cpu[0] / smallRecords);
  state.counters["read_ratio_cpu"] = cpu[1] / cpu[2];
}

// Peak resident size in MiB of the built TALSTATS in a child process, its
// report going to /dev/null. The child starts as a copy of this process, so
// the figure is at most this process's size plus TALSTATS's own.
double ChildPeakMiB(const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    const std::string program = dir + "TALSTATS";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : kArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void BM_PeakMemory(benchmark::State& state) {
  const std::string& dir = TheHistories().For(state.range(0));
  double peak = 0;
  for (auto _ : state) {
    const double mib = ChildPeakMiB(dir);
    if (mib < 0) {
      state.SkipWithError("TALSTATS failed");
      return;
    }
    peak = std::max(peak, mib);
  }
  struct rusage self {};
  ::getrusage(RUSAGE_SELF, &self);
  state.counters["records"] = RecordsIn(dir);
  state.counters["peak_rss_mib"] = peak;
  state.counters["bench_rss_mib"] = static_cast<double>(self.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(BM_Talstats)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsRatio)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Arg(10000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
