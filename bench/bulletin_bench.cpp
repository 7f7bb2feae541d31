// The bulletin from a small and from a very large drop table, side by side:
// P = 9 pages, every caller recent enough to be listed, so a run reads the
// 90 records at the top of DRPCOUNT.NDX (10 records give one page). The run
// must not grow with the size of the table (the target: 1,000,000 records
// cost at most twice 10). 100 records give the same 9 pages as 1,000,000,
// so that pair shows the growth with the table alone. BM_BulletinRatio makes
// the 10- and the 1,000,000-record bulletin in turn and reports the ratio.
//
//   bulletin_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "bulletin/generator.h"
#include "data/config.h"
#include "data/records.h"
#include "data/tables.h"
#include "dbase/dbase.h"
#include "dos/system.h"

namespace {

constexpr long kToday = 17148;

// One program directory per table size, made once per process and removed at
// exit. The drop table gets its records and DRPCOUNT.NDX its keys (the
// generator reads nothing else).
class Boards {
 public:
  ~Boards() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }

  const std::string& ProgramDir(long records, int pages, bool shared) {
    const Key board{records, pages, shared};
    auto it = dirs_.find(board);
    if (it != dirs_.end()) return it->second;
    if (root_.empty()) {
      char pattern[] = "/tmp/talboard-bench-XXXXXX";
      root_ = mkdtemp(pattern);
    }
    const std::string base =
        root_ + "/" + std::to_string(records) + "-" + std::to_string(pages) + (shared ? "s/" : "/");
    const std::string wildcat = base + "wc/";
    const std::string program = base + "prog/";
    std::filesystem::create_directories(wildcat + "BULLET");
    std::filesystem::create_directories(program);
    Write(wildcat + "WILDCAT.EXE", "MZ");
    std::string makewild(1024, '\0');
    const std::string name = "Benchmark Board";
    makewild[64] = static_cast<char>(name.size());
    makewild.replace(65, name.size(), name);
    Write(wildcat + "MAKEWILD.DAT", makewild);

    tal::ConfigRecord config = tal::MakeDefaultConfig(wildcat);
    config.bulletinPath = wildcat + "BULLET/BULL1.BBS";
    config.bulletinPages = std::to_string(pages);
    config.networkMode = shared ? "Y" : "N";
    tal::WriteConfig(program, config);

    std::string file;
    int status = 0;
    tal::tables::WriteDelivered(program, file, status);
    tal::Table table;
    tal::Index byCount;
    tal::TableOpen(table, program + "DROPUSER.DBF", 0);
    tal::IndexOpen(byCount, program + "DRPCOUNT.NDX", 0);
    tal::DropRecord drop;
    for (long i = 0; i < records; ++i) {
      // Counts 01-99 spread over the table; every drop within the window.
      drop.userName = "CALLER " + std::to_string(i);
      drop.lastDrop = tal::DropRecord::LastDropField(kToday - i % 60);
      drop.dropCount = tal::DropRecord::DropCountField(static_cast<int>(i % 99) + 1);
      std::int32_t number = 0;
      tal::RecordWrite(table, number, drop.Compose());
      tal::IndexAddKey(byCount, drop.CountKey(), number);
    }
    tal::IndexClose(byCount);
    tal::TableClose(table, tal::kCloseStrict);
    return dirs_.emplace(board, program).first->second;
  }

 private:
  static void Write(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }

  std::string root_;
  using Key = std::tuple<long, int, bool>;
  std::map<Key, std::string> dirs_;
};

Boards& TheBoards() {
  static Boards boards;
  return boards;
}

void BM_Bulletin(benchmark::State& state) {
  const std::string& program =
      TheBoards().ProgramDir(state.range(0), static_cast<int>(state.range(1)), state.range(2) != 0);
  const tal::BulletinConsole console{[] {}, [&state](std::string_view line) {
                                       state.SkipWithError(std::string(line).c_str());
                                     }};
  for (auto _ : state) {
    tal::GenerateBulletin({program, kToday}, console);
  }
  state.counters["records"] = static_cast<double>(state.range(0));
  state.counters["pages"] = static_cast<double>(state.range(1));
  state.counters["shared"] = static_cast<double>(state.range(2));
}

// The target itself: a bulletin from 10 and one from 1,000,000 records made
// one after the other in every iteration, so that both see the same machine
// at the same moment; "ratio" is the large table's time over the small one's.
void BM_BulletinRatio(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  const std::string& small = TheBoards().ProgramDir(10, 9, shared);
  const std::string& large = TheBoards().ProgramDir(1000000, 9, shared);
  const tal::BulletinConsole console{[] {}, [&state](std::string_view line) {
                                       state.SkipWithError(std::string(line).c_str());
                                     }};
  using Clock = std::chrono::steady_clock;
  Clock::duration smallTime{}, largeTime{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    tal::GenerateBulletin({small, kToday}, console);
    const Clock::time_point middle = Clock::now();
    tal::GenerateBulletin({large, kToday}, console);
    const Clock::time_point end = Clock::now();
    smallTime += middle - start;
    largeTime += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  const auto micros = [](Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
  };
  using benchmark::Counter;
  state.counters["small_us"] = Counter(micros(smallTime), Counter::kAvgIterations);
  state.counters["large_us"] = Counter(micros(largeTime), Counter::kAvgIterations);
  state.counters["ratio"] = smallTime.count() > 0 ? micros(largeTime) / micros(smallTime) : 0.0;
  state.counters["shared"] = shared ? 1.0 : 0.0;
}

BENCHMARK(BM_BulletinRatio)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_Bulletin)
    ->Args({10, 9, 0})
    ->Args({100, 9, 0})
    ->Args({1000000, 9, 0})
    ->Args({10, 9, 1})
    ->Args({100, 9, 1})
    ->Args({1000000, 9, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
