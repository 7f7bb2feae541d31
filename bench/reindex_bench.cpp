// The re-index of a drop table of 10,000 and of 1,000,000 records, side by
// side. The run reads every record once, appends the kept ones and adds two
// keys each, so its cost per record must not grow with the table beyond the
// deeper index (the target: at 1,000,000 at most 1.5 times the cost per
// record at 10,000), and its memory must stay bounded (the target: a peak
// under 256 MiB for 1,000,000 records).
//
//   BM_Reindex/n   the run in this process on a table of n records in random
//                  name order, nine in ten kept; items are records read.
//                  The counter peak_MiB is the peak resident size of one run
//                  of the same table in a child process (getrusage of the
//                  child: the parent's own tables stay out of it).
//
//   reindex_bench
// Figures: docs/performance-reindex.md.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/records.h"
#include "data/tables.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "setup/reindex.h"

namespace {

class Quiet : public tal::ReindexMessages {
 public:
  void Unfinished(std::string_view) override { failed = true; }
  void Working(std::string_view, std::int32_t) override {}
  void WorkDone() override {}
  void Success(std::string_view) override {}
  void Failure(tal::FailKind, std::string_view, int) override { failed = true; }
  bool failed = false;
};

// One program directory per table size with the delivered files and the
// table's records kept aside as DROPUSER.SRC; removed at exit.
class Dirs {
 public:
  ~Dirs() {
    std::error_code ignored;
    for (auto& [n, dir] : dirs_) std::filesystem::remove_all(dir, ignored);
  }
  const std::string& For(int n) {
    auto it = dirs_.find(n);
    if (it != dirs_.end()) return it->second;
    std::string dir = std::filesystem::temp_directory_path().string() + "/reindex_bench_" +
                      std::to_string(::getpid()) + "_" + std::to_string(n) + "/";
    std::filesystem::create_directories(dir);
    std::string file;
    int status = 0;
    tal::tables::WriteDelivered(dir, file, status);
    Fill(dir + "DROPUSER.DBF", n);
    std::filesystem::copy_file(dir + "DROPUSER.DBF", dir + "DROPUSER.SRC");
    return dirs_.emplace(n, dir).first->second;
  }

 private:
  static void Fill(const std::string& path, int n) {
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    const long today = tal::DateToNum(tal::DateText());
    tal::Table table;
    tal::TableOpen(table, path, tal::kOpenSingle);
    for (int i = 0; i < n; ++i) {
      const int id = order[static_cast<std::size_t>(i)];
      tal::DropRecord r{tal::kLiveFlag, tal::DropRecord::NameKeyOf("CALLER " + std::to_string(id)),
                        tal::DropRecord::LastDropField(today - (id % 10 == 0 ? 200 : id % 90)),
                        tal::DropRecord::DropCountField(id % 99 + 1)};
      std::int32_t number = 0;
      tal::RecordWrite(table, number, r.Compose());
    }
    tal::TableClose(table, tal::kCloseStrict);
  }

  std::map<int, std::string> dirs_;
};

Dirs& TheDirs() {
  static Dirs dirs;
  return dirs;
}

bool RunOnce(const std::string& dir) {
  std::filesystem::copy_file(dir + "DROPUSER.SRC", dir + "DROPUSER.DBF",
                             std::filesystem::copy_options::overwrite_existing);
  Quiet quiet;
  return tal::Reindex({dir, tal::kOpenSingle, " 90"}, quiet) == tal::ReindexEnd::kDone &&
         !quiet.failed;
}

// Peak resident size in MiB of one run in a child process.
double ChildPeakMiB(const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(RunOnce(dir) ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void BM_Reindex(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& dir = TheDirs().For(n);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(dir + "DROPUSER.SRC", dir + "DROPUSER.DBF",
                               std::filesystem::copy_options::overwrite_existing);
    state.ResumeTiming();
    Quiet quiet;
    if (tal::Reindex({dir, tal::kOpenSingle, " 90"}, quiet) != tal::ReindexEnd::kDone) {
      state.SkipWithError("the re-index failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["time_per_record"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
  state.counters["peak_MiB"] = ChildPeakMiB(dir);
}
BENCHMARK(BM_Reindex)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
