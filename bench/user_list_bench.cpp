// The drop user list opened on a drop table of 23 and of 1,000,000 callers,
// side by side: open DROPUSER.DBF and both indexes, fill and draw the first
// page, page down once (ten more keys from DROPUSER.NDX), leave with Escape
// and close. The list only ever reads the ten keys of a page, so its cost
// must not grow with the table (the target: the large table costs at most
// 1.5 times the small one).
//
//   user_list_bench
// Figures: docs/performance-user-list.md.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench/drop_table.h"
#include "console/input.h"
#include "console/keys.h"
#include "console/screen.h"
#include "data/records.h"
#include "data/tables.h"
#include "dbase/dbase.h"
#include "setup/app.h"
#include "setup/user_list.h"

namespace {

// One program directory per table size, made once per process and removed
// at exit.
class ProgramDirs {
 public:
  ~ProgramDirs() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }

  const std::string& For(long callers) {
    auto it = dirs_.find(callers);
    if (it != dirs_.end()) return it->second;
    if (root_.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      root_ = std::string(tmp ? tmp : "/tmp") + "/user_list_bench_" + std::to_string(getpid());
      std::filesystem::create_directories(root_);
    }
    const std::string dir = root_ + "/" + std::to_string(callers) + "/";
    std::filesystem::create_directories(dir);
    std::string file;
    int status = 0;
    tal::tables::WriteDelivered(dir, file, status);
    Fill(dir, callers);
    return dirs_.emplace(callers, dir).first->second;
  }

 private:
  // "CALLER 0000000" to "CALLER 0999999" in a scattered order, as a real
  // table grows in the order callers first drop: record i holds caller
  // i * 7919 mod n (7919 is a prime, so every caller once). Keys added in
  // key order would leave every page of the trees half full and the trees
  // deeper than a real table's.
  static void Fill(const std::string& dir, long callers) {
    talbench::FillDropTable(dir, callers, 16060, [callers](long i) {
      char name[32];
      std::snprintf(name, sizeof name, "CALLER %07ld", i * 7919 % callers);
      return std::string(name);
    });
  }

  std::string root_;
  std::map<long, std::string> dirs_;
};

ProgramDirs& TheDirs() {
  static ProgramDirs dirs;
  return dirs;
}

void BM_OpenAndPageDown(benchmark::State& state) {
  const std::string& dir = TheDirs().For(state.range(0));
  tal::ResetScreen();
  tal::ClearInput();
  tal::SetupApp app(true);
  app.programDir = dir;
  app.openMode = state.range(1) != 0 ? tal::kOpenShared : tal::kOpenSingle;
  for (auto _ : state) {
    tal::QueueKey(tal::key::kPgDn);
    tal::QueueKey(tal::key::kEscape);
    tal::EditDropUsers(app);
  }
  // The second page is on the screen: the 11th name of the table.
  if (tal::ScreenRowText(10).find("CALLER 0000010") == std::string::npos) {
    state.SkipWithError("the list did not page down");
  }
}

// Arguments: callers in the drop table, network mode (0 "N", 1 "Y").
BENCHMARK(BM_OpenAndPageDown)
    ->ArgsProduct({{23, 1000000}, {0, 1}})
    ->ArgNames({"callers", "shared"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
