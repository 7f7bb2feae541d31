// The NDX index at scale: 1,000,000 keys of 27 characters added in random
// order, found exactly, and walked from the last key to the first, in the
// single-user mode and in the shared mode (a lock per operation), beside the
// same work on a std::multimap, the in-memory bound for an ordered index.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dbase/dbase.h"

namespace {

// Every benchmark adds, finds or walks this many keys, so the items-processed figures are
// comparable between the index and the multimap.
constexpr int kKeys = 1'000'000;
constexpr int kKeyLength = 27;

// The keys are built once, on first use, from a fixed seed, so every benchmark and every run sees
// the same million keys in the same order: two digits, then 25 capital letters.
const std::vector<std::string>& Keys() {
  static const std::vector<std::string> keys = [] {
    std::mt19937_64 rng(42);
    std::vector<std::string> out(kKeys);
    for (std::string& key : out) {
      key.resize(kKeyLength);
      key[0] = static_cast<char>('0' + rng() % 10);  // like "Dropctr+UserName"
      key[1] = static_cast<char>('0' + rng() % 10);
      for (int i = 2; i < kKeyLength; ++i) key[static_cast<std::size_t>(i)] = static_cast<char>('A' + rng() % 26);
    }
    return out;
  }();
  return keys;
}

// The process id in the name keeps two benchmark processes sharing one TMPDIR from writing the
// same file.
std::string TempName(const char* what) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/ndx_bench_" + std::to_string(getpid()) + "_" + what + ".NDX";
}

// This stays empty unless BuiltIndex ran, so main only removes a file that was made.
std::string gBuiltPath;  // removed at the end when it was made

// One full index on disk, built once, for the find and walk benchmarks.
const std::string& BuiltIndex() {
  // The full index is built on the first call from NdxFind or NdxWalkBackward, before their timed
  // loops start. Record numbers are i + 1, so key i maps to record i + 1.
  static const std::string path = [] {
    const std::string p = TempName("full");
    gBuiltPath = p;
    tal::Index index;
    tal::IndexOpen(index, p, "Dropctr+UserName", kKeyLength, 6);
    for (int i = 0; i < kKeys; ++i) tal::IndexAddKey(index, Keys()[static_cast<std::size_t>(i)], i + 1);
    tal::IndexClose(index);
    return p;
  }();
  return path;
}

// Each iteration creates a new index file and adds all keys in Keys() order. The registration runs
// this once, since one pass is already a million adds. range(0) is the open mode.
void NdxAdd(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const std::string path = TempName("add");
  for (auto _ : state) {
    tal::Index index;
    if (tal::IndexOpen(index, path, "Dropctr+UserName", kKeyLength, mode + 6) != tal::kDbOk) {
      state.SkipWithError("create failed");
      return;
    }
    for (int i = 0; i < kKeys; ++i) {
      if (tal::IndexAddKey(index, Keys()[static_cast<std::size_t>(i)], i + 1) != tal::kDbOk) {
        state.SkipWithError("add failed");
        return;
      }
    }
    tal::IndexClose(index);
  }
  // The file is removed only after the loop, so its size on disk has no effect on the timing.
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * kKeys);
}

// Keys are picked at random with seed 7, the same sequence MultimapFind uses. The change in
// PagesTouched around each exact find gives its page cost. For example, finds touching 4, 4 and 5
// pages report pages_per_find 4.33 and most_pages 5.
void NdxFind(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  tal::Index index;
  tal::IndexOpen(index, BuiltIndex(), mode);
  std::mt19937 rng(7);
  std::uint64_t pages = 0;
  std::uint64_t finds = 0;
  std::uint64_t worst = 0;
  for (auto _ : state) {
    const std::string& key = Keys()[rng() % kKeys];
    const std::uint64_t before = index.PagesTouched();
    std::int32_t record = 0;
    if (tal::IndexLocate(index, key, tal::kLocateExact, record) != tal::kDbOk) {
      state.SkipWithError("find failed");
      break;
    }
    const std::uint64_t touched = index.PagesTouched() - before;
    pages += touched;
    worst = std::max(worst, touched);
    ++finds;
    benchmark::DoNotOptimize(record);
  }
  // finds is zero when the first find fails, so the guard avoids dividing by zero.
  state.counters["pages_per_find"] = finds ? static_cast<double>(pages) / static_cast<double>(finds) : 0;
  state.counters["most_pages"] = static_cast<double>(worst);
  state.SetItemsProcessed(state.iterations());
}

void NdxWalkBackward(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  tal::Index index;
  tal::IndexOpen(index, BuiltIndex(), mode);
  for (auto _ : state) {
    std::int32_t record = 0;
    int steps = 0;
    // The walk starts at the last key and steps back until IndexLocate stops returning kDbOk. A
    // full walk takes exactly kKeys steps. Any other count means keys were skipped or repeated.
    int rc = tal::IndexLocate(index, "", tal::kLocateLast, record);
    while (rc == tal::kDbOk) {
      ++steps;
      rc = tal::IndexLocate(index, "", tal::kLocatePrevious, record);
    }
    if (steps != kKeys) state.SkipWithError("walk lost keys");
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

// The multimap holds the same keys and record numbers as the index, so both sides do the same
// work.
std::multimap<std::string, std::int32_t> BuildMultimap() {
  std::multimap<std::string, std::int32_t> map;
  for (int i = 0; i < kKeys; ++i) map.emplace(Keys()[static_cast<std::size_t>(i)], i + 1);
  return map;
}

void MultimapAdd(benchmark::State& state) {
  for (auto _ : state) {
    auto map = BuildMultimap();
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void MultimapFind(benchmark::State& state) {
  // Being static, the map is built once, before the timed loop.
  static const auto map = BuildMultimap();
  std::mt19937 rng(7);
  for (auto _ : state) {
    auto it = map.find(Keys()[rng() % kKeys]);
    // Every key searched for comes from Keys(), so find never returns end() and it->second can be
    // read.
    benchmark::DoNotOptimize(it->second);
  }
  state.SetItemsProcessed(state.iterations());
}

void MultimapWalkBackward(benchmark::State& state) {
  static const auto map = BuildMultimap();
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (auto it = map.rbegin(); it != map.rend(); ++it) sum += it->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

// The add and walk benchmarks have fixed iteration counts, because one iteration already covers
// all million keys.
BENCHMARK(MultimapAdd)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(NdxAdd)->Arg(tal::kOpenSingle)->Arg(tal::kOpenShared)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MultimapFind);
BENCHMARK(NdxFind)->Arg(tal::kOpenSingle)->Arg(tal::kOpenShared);
BENCHMARK(MultimapWalkBackward)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(NdxWalkBackward)->Arg(tal::kOpenSingle)->Arg(tal::kOpenShared)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// A custom main is used so that the shared index file is removed after every benchmark has
// finished with it.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!gBuiltPath.empty()) std::remove(gBuiltPath.c_str());
  return 0;
}
