// What reaching the terminal costs: bytes and time per frame of the renderer
// for a full redraw (every cell changed), a one-cell change and an unchanged
// page, beside a plain full repaint of the same page in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "console/terminal.h"

namespace {

using tal::Frame;

// A busy page: every cell a different character, colours in runs of eight
// cells (a window with bars and frames is less busy than this).
Frame Busy(int seed) {
  Frame f;
  for (int i = 0; i < tal::kScreenRows * tal::kScreenCols; ++i) {
    const int ch = 32 + (i * 7 + seed) % 224;
    const int attr = ((i / 8 + seed) * 37) & 0x7F;
    f.cells[static_cast<std::size_t>(i)] = tal::MakeCell(ch, attr);
  }
  f.cursorRow = 12;
  f.cursorCol = 40;
  return f;
}

void Report(benchmark::State& state, std::size_t bytes) {
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// The renderer's diff when every cell changes between frames.
void BM_FullRedraw(benchmark::State& state) {
  tal::Renderer r(tal::ColourDepth::kSixteen);
  const Frame a = Busy(1), b = Busy(2);
  std::string out;
  r.Render(a, out);
  std::size_t bytes = 0;
  bool flip = false;
  for (auto _ : state) {
    out.clear();
    r.Render(flip ? a : b, out);
    flip = !flip;
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, bytes);
}
BENCHMARK(BM_FullRedraw);

// A plain full repaint: the whole page cleared and sent again every frame,
// as a renderer without a diff would.
void BM_PlainFullRepaint(benchmark::State& state) {
  tal::Renderer r(tal::ColourDepth::kSixteen);
  const Frame a = Busy(1);
  std::string out;
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    r.Invalidate();
    r.Render(a, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, bytes);
}
BENCHMARK(BM_PlainFullRepaint);

// One cell changes per frame (a clock digit, a typed character).
void BM_OneCellChange(benchmark::State& state) {
  tal::Renderer r(tal::ColourDepth::kSixteen);
  Frame f = Busy(1);
  std::string out;
  r.Render(f, out);
  std::size_t bytes = 0;
  int n = 0;
  for (auto _ : state) {
    f.cells[1000] = tal::MakeCell('0' + n++ % 10, 0x1F);
    out.clear();
    r.Render(f, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, bytes);
}
BENCHMARK(BM_OneCellChange);

// Nothing changed: a key wait that redraws an unchanged page.
void BM_Unchanged(benchmark::State& state) {
  tal::Renderer r(tal::ColourDepth::kSixteen);
  const Frame f = Busy(1);
  std::string out;
  r.Render(f, out);
  std::size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    r.Render(f, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, bytes);
}
BENCHMARK(BM_Unchanged);

}  // namespace

BENCHMARK_MAIN();
