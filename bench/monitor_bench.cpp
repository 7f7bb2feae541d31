// A handled drop against a drop table of 0 and of 1,000,000 callers, side by
// side. The drop update finds one caller by name and changes one record and
// three keys, so its cost must not grow with the table (the target: the
// large table costs at most 1.2 times the empty one).
//
//   BM_HeadlessDrop  the installed TALLIVOS run headless on a node after a
//                    dropped call: configuration, tail scan, look-up through
//                    the stand-in KEMBRIX3.EXE, drop update, actions, finish
//   BM_DropUpdate    the drop update step alone, in this process
//   BM_HeadlessDropHistory  BM_HeadlessDrop on an empty drop table with a
//                    call history (DROPHIST.DBF) of 0 and of 1,000,000
//                    records: the record the run appends must cost the same
//                    (the target: at most 1.1 times)
//
//   monitor_bench
//   TAL_BENCH_DIR=<folder> monitor_bench   the boards in that folder
// Figures: docs/performance-monitor.md.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/drop_table.h"
#include "data/config.h"
#include "data/history.h"
#include "data/records.h"
#include "data/tables.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "monitor/drop_update.h"
#include "monitor/run.h"
#include "monitor/status_window.h"
#include "tools/simbbs/simbbs.h"

extern char** environ;

namespace {

const std::string kCaller = "ALICE WONG";

void Write(const std::string& path, const std::string& bytes, bool executable = false) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  if (executable) chmod(path.c_str(), 0755);
}

struct Board {
  std::string prog;
  std::string wc;
};

// One program directory and BBS installation per table size, made once per
// process and removed at exit.
class Boards {
 public:
  ~Boards() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }

  const Board& For(long callers, long historyRecords = 0) {
    const long key = callers * 10000000L + historyRecords;
    auto it = boards_.find(key);
    if (it != boards_.end()) return it->second;
    if (root_.empty()) {
      // TAL_BENCH_DIR puts the boards on another file system (the
      // two-machine volume of scripts/cluster.sh), for the same drop there
      // and on the local disk side by side.
      const char* where = std::getenv("TAL_BENCH_DIR");
      std::string pattern = std::string(where != nullptr ? where : "/tmp") + "/tallivos-bench-XXXXXX";
      root_ = mkdtemp(pattern.data());
    }
    Board b;
    std::string base =
        root_ + "/" + std::to_string(callers) + "-" + std::to_string(historyRecords) + "/";
    b.prog = base + "prog/";
    b.wc = base + "wc/";
    std::filesystem::create_directories(b.prog);
    tal::simbbs::CreateInstallation(b.wc);
    std::filesystem::copy_file(std::string(TAL_MONITOR_BIN_DIR) + "/TALLIVOS", b.prog + "TALLIVOS");
    // The bulletin generator is not what is measured: a start that does
    // nothing stands in for it.
    Write(b.prog + "TALBOARD", "#!/bin/sh\n", true);
    tal::ConfigRecord config = tal::MakeDefaultConfig(b.wc);
    tal::WriteConfig(b.prog, config);
    std::string file;
    int status = 0;
    tal::tables::WriteDelivered(b.prog, file, status);
    AddProfile(b.prog);
    FillDropTable(b.prog, callers);
    tal::CreateHistoryTable(b.prog + tal::kHistoryFileName);
    FillHistory(b.prog, historyRecords);
    // The table's pages go to disk now rather than during the measured runs.
    sync();
    return boards_.emplace(key, b).first->second;
  }

 private:
  static void AddProfile(const std::string& prog) {
    const tal::ProfileRecord record = tal::ProfileRecord::New("NORMAL");
    tal::Table table;
    tal::Index index;
    tal::TableOpen(table, prog + "TALLIVOS.DBF", tal::kOpenSingle);
    tal::IndexOpen(index, prog + "TALLIVOS.NDX", tal::kOpenSingle);
    std::int32_t number = 0;
    tal::RecordWrite(table, number, record.Compose());
    tal::IndexAddKey(index, record.Key(), number);
    tal::IndexClose(index);
    tal::TableClose(table, tal::kCloseStrict);
  }

  // Calls of other callers on eight nodes, as a board's history grows.
  static void FillHistory(const std::string& prog, long records) {
    if (records == 0) return;
    tal::Table table;
    tal::TableOpen(table, prog + tal::kHistoryFileName, tal::kOpenSingle);
    tal::HistoryRecord r;
    const int today = tal::DateToNum(tal::DateText());
    for (long i = 0; i < records; ++i) {
      r.userName = "CALLER " + std::to_string(i % 5000);
      r.callDate = tal::HistoryRecord::CallDateField(today - static_cast<int>(i % 365));
      r.callTime = tal::HistoryRecord::CallTimeField(static_cast<int>(i * 37 % 86400));
      r.node = tal::HistoryRecord::NodeField(static_cast<int>(i % 8) + 1);
      r.dropped = tal::HistoryRecord::DroppedField(i % 4 == 0);
      r.dropCount = tal::HistoryRecord::DropCountField(static_cast<int>(i % 99));
      r.profile = "NORMAL";
      std::int32_t number = 0;
      tal::RecordWrite(table, number, r.Compose());
    }
    tal::TableClose(table, tal::kCloseStrict);
  }

  static void FillDropTable(const std::string& prog, long callers) {
    talbench::FillDropTable(prog, callers, tal::DateToNum(tal::DateText()),
                            [](long i) { return "CALLER " + std::to_string(i); });
  }

  std::string root_;
  std::map<long, Board> boards_;
};

Boards& TheBoards() {
  static Boards boards;
  return boards;
}

// Runs the program headless on node 1 and waits for it.
int RunMonitorOnNode1(const Board& b) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back("WCNODEID=1");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = b.prog + "TALLIVOS";
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Network mode "Y" opens every table and index in the shared mode.
void SetNetworkMode(const Board& b, bool shared) {
  tal::ConfigRecord config = tal::MakeDefaultConfig(b.wc);
  config.networkMode = shared ? "Y" : "N";
  tal::WriteConfig(b.prog, config);
}

void BM_HeadlessDrop(benchmark::State& state) {
  const Board& b = TheBoards().For(state.range(0));
  SetNetworkMode(b, state.range(1) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    tal::simbbs::SimulateCall(b.wc, 1, kCaller);
    state.ResumeTiming();
    if (RunMonitorOnNode1(b) != 0) state.SkipWithError("TALLIVOS did not end with 0");
  }
}

void BM_DropUpdate(benchmark::State& state) {
  const Board& b = TheBoards().For(state.range(0));
  tal::StatusWindow window({.draw = false, .pause = false, .echo = nullptr});
  for (auto _ : state) {
    tal::RunContext run(window);
    run.programDir = b.prog;
    run.resetDays = 90;
    run.openMode = state.range(1) != 0 ? tal::kOpenShared : tal::kOpenSingle;
    run.callerName = kCaller;
    if (tal::UpdateDropRecord(run) != tal::StepEnd::kGoOn) state.SkipWithError("drop update failed");
  }
}

void BM_HeadlessDropHistory(benchmark::State& state) {
  const Board& b = TheBoards().For(0, state.range(0));
  SetNetworkMode(b, state.range(1) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    tal::simbbs::SimulateCall(b.wc, 1, kCaller);
    state.ResumeTiming();
    if (RunMonitorOnNode1(b) != 0) state.SkipWithError("TALLIVOS did not end with 0");
  }
}

// Arguments: records in the call history, network mode (0 "N", 1 "Y").
BENCHMARK(BM_HeadlessDropHistory)
    ->ArgsProduct({{0, 1000000}, {0, 1}})
    ->ArgNames({"history", "shared"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: callers in the drop table, network mode (0 "N", 1 "Y").
BENCHMARK(BM_HeadlessDrop)
    ->ArgsProduct({{0, 1000000}, {0, 1}})
    ->ArgNames({"callers", "shared"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DropUpdate)
    ->ArgsProduct({{0, 1000000}, {0, 1}})
    ->ArgNames({"callers", "shared"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
