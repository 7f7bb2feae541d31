// What reaching the terminal costs: bytes and time per frame of the renderer
// for a full redraw (every cell changed), a one-cell change, an unchanged
// page and a band of rows scrolled by one line, beside a plain full repaint
// of the same page in the same run; and the bytes of the setup program's
// everyday steps, drawn with the cell operations: a menu bar move, a move
// from one form field to the next, a message window opened and closed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/page_frame.h"
#include "console/dialogs.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace {

using tal::Frame;
using talbench::Send;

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

// Rows 3-22 of the busy page scroll up by one line per frame (a window over
// a longer text): the renderer finds the shift and sends a terminal scroll
// and the one new row. The rows are the busy page's rows taken in turn.
void BM_BandScroll(benchmark::State& state) {
  const Frame source = Busy(7);
  const auto at = [&](int first) {
    Frame f = Busy(1);
    for (int r = 3; r <= 22; ++r) {
      const int from = (first + r) % tal::kScreenRows;
      std::copy_n(source.cells.begin() + from * tal::kScreenCols, tal::kScreenCols,
                  f.cells.begin() + (r - 1) * tal::kScreenCols);
    }
    return f;
  };
  std::vector<Frame> frames;
  for (int n = 0; n < tal::kScreenRows; ++n) frames.push_back(at(n));
  tal::Renderer r(tal::ColourDepth::kSixteen);
  std::string out;
  r.Render(frames[0], out);
  std::size_t bytes = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    n = (n + 1) % frames.size();
    out.clear();
    r.Render(frames[n], out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, bytes);
}
BENCHMARK(BM_BandScroll);

// ---------------------------------------------------------------------------
// The setup program's steps on its page, sent through the renderer as the
// key wait sends them.

// A setup-style background: a shaded page, a title band, a framed menu of
// ten 22-cell items with a shadow, a status line.
constexpr int kMenuTop = 7, kMenuLeft = 29, kMenuItems = 10, kItemWidth = 22;
constexpr int kMenuAttr = 0x1F, kBarAttr = 0x71;

void DrawSetupPage() {
  tal::ResetScreen();
  tal::FillRect(1, 1, 25, 80, 0x17, 177);
  tal::FillRect(1, 1, 1, 80, 0x70, ' ');
  tal::PrintAt(" Tallivos setup", 1, 1, 0x70);
  tal::PaintRectFast(kMenuTop, kMenuLeft + 2, kMenuTop + kMenuItems + 1,
                     kMenuLeft + kItemWidth + 3, 8);
  tal::FillRect(kMenuTop - 1, kMenuLeft - 1, kMenuTop + kMenuItems, kMenuLeft + kItemWidth,
                kMenuAttr, ' ');
  tal::DrawBox(kMenuTop - 1, kMenuLeft - 1, kMenuTop + kMenuItems, kMenuLeft + kItemWidth, 2,
               kMenuAttr);
  for (int i = 0; i < kMenuItems; ++i) {
    tal::PrintAt(" Menu choice number " + std::to_string(i), kMenuTop + i, kMenuLeft, kMenuAttr);
  }
  tal::FillRect(25, 1, 25, 80, 0x70, ' ');
  tal::PrintAt(" F1 Help   Esc Quit", 25, 1, 0x70);
  tal::SetCursor(false);
}

void ReportMove(benchmark::State& state, std::size_t bytes) {
  state.counters["bytes_per_move"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

// (a) The menu bar moves one item: the old bar painted back in the menu's
// colours, the new one in the bar colours, one update.
void BM_MenuMove(benchmark::State& state) {
  DrawSetupPage();
  tal::Renderer r(tal::ColourDepth::kSixteen);
  std::string out;
  tal::PaintRect(kMenuTop, kMenuLeft, kMenuTop, kMenuLeft + kItemWidth - 1, kBarAttr);
  Send(r, out);
  std::size_t bytes = 0;
  int at = 0;
  for (auto _ : state) {
    const int next = (at + 1) % kMenuItems;
    tal::PaintRect(kMenuTop + at, kMenuLeft, kMenuTop + at, kMenuLeft + kItemWidth - 1, kMenuAttr);
    tal::PaintRect(kMenuTop + next, kMenuLeft, kMenuTop + next, kMenuLeft + kItemWidth - 1,
                   kBarAttr);
    at = next;
    bytes += Send(r, out);
  }
  ReportMove(state, bytes);
}
BENCHMARK(BM_MenuMove);

// (b) Tab to the next field of a form: the field left is painted in the
// done colour, the next one drawn in the edit colour (37 cells each), the
// cursor moves to it.
void BM_FieldMove(benchmark::State& state) {
  constexpr int kFields = 8, kFieldCol = 30, kFieldWidth = 37, kTop = 5;
  constexpr int kDoneAttr = 0x1E, kEditAttr = 0x70;
  DrawSetupPage();
  tal::FillRect(3, 3, 22, 78, 0x1F, ' ');
  tal::DrawBox(3, 3, 22, 78, 1, 0x1F);
  std::vector<std::string> values;
  for (int i = 0; i < kFields; ++i) {
    std::string v = "/home/bbs/wildcat/field" + std::to_string(i) + "/";
    v.resize(kFieldWidth, ' ');
    values.push_back(v);
    tal::PrintAt("Setting " + std::to_string(i) + ":", kTop + 2 * i, 6, 0x1F);
    tal::PrintAt(v, kTop + 2 * i, kFieldCol, kDoneAttr);
  }
  tal::SetCursor(true, 6, 7);
  tal::Renderer r(tal::ColourDepth::kSixteen);
  std::string out;
  Send(r, out);
  std::size_t bytes = 0;
  int at = 0;
  for (auto _ : state) {
    const int next = (at + 1) % kFields;
    const int row = kTop + 2 * at, nextRow = kTop + 2 * next;
    tal::PaintRectFast(row, kFieldCol, row, kFieldCol + kFieldWidth - 1, kDoneAttr);
    tal::PrintAt(values[static_cast<std::size_t>(next)], nextRow, kFieldCol, kEditAttr);
    tal::MoveCursor(nextRow, kFieldCol + 10);
    at = next;
    bytes += Send(r, out);
  }
  ReportMove(state, bytes);
}
BENCHMARK(BM_FieldMove);

// (c) A message window over the menu page: opened (one update), closed
// (one update). bytes_open and bytes_close per window.
void BM_MessageWindow(benchmark::State& state) {
  DrawSetupPage();
  const tal::ColourTable colours(true);
  tal::MsgWindowStack stack(colours, [] {});
  tal::MsgWindowRequest request;
  request.hotKeys = "(Y)es,(N)o";
  request.text = "Save the changes to the configuration? (Y)es (N)o";
  request.width = static_cast<int>(request.text.size());
  request.background = 4;
  tal::Renderer r(tal::ColourDepth::kSixteen);
  std::string out;
  Send(r, out);
  std::size_t opened = 0, closed = 0;
  for (auto _ : state) {
    tal::WindowRect rect;
    stack.Open(request, rect);
    opened += Send(r, out);
    stack.Close();
    closed += Send(r, out);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bytes_open"] = benchmark::Counter(static_cast<double>(opened) / n);
  state.counters["bytes_close"] = benchmark::Counter(static_cast<double>(closed) / n);
}
BENCHMARK(BM_MessageWindow);

}  // namespace

BENCHMARK_MAIN();
