// What the editor's block work costs on the terminal: pasting a 30-line block
// and reflowing a 30-line paragraph, each a key read and acted on by the
// editing core as EditFile drives it (mode 3), with the screen work the core
// does about it, against one print of the window in which every cell
// changes. The bytes are those the terminal back-end's renderer sends for the
// page afterwards; window_prints counts the core's full prints of its window
// (docs/performance-editor.md).
#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "bench/page_frame.h"
#include "console/input.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "editor/blocks.h"
#include "editor/edit_file.h"
#include "editor/edit_text.h"

namespace {

using tal::editor::BlockLayer;
using tal::editor::EditState;
using tal::editor::Lines;
using tal::editor::TextWindow;

constexpr int kMaxLines = 30;

std::size_t Send(tal::Renderer& r) {
  std::string out;
  return talbench::Send(r, out);
}

void Report(benchmark::State& state, std::size_t bytes, int prints) {
  const double n = static_cast<double>(state.iterations());
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes) / n);
  state.counters["window_prints"] = benchmark::Counter(static_cast<double>(prints) / n);
}

// The yardstick: the window (18 rows of 78 columns from row 6, column 2)
// printed once with every cell changed (two texts of 18 full rows in turn).
void BM_WindowRedraw(benchmark::State& state) {
  tal::ResetScreen();
  Lines a(kMaxLines + 1), b(kMaxLines + 1);
  for (int n = 1; n <= kMaxLines; ++n) {
    a[static_cast<std::size_t>(n)] = std::string(78, static_cast<char>('a' + n % 26));
    b[static_cast<std::size_t>(n)] = std::string(78, static_cast<char>('A' + n % 26));
  }
  tal::Renderer r(tal::ColourDepth::kSixteen);
  Send(r);
  std::size_t bytes = 0;
  bool flip = false;
  for (auto _ : state) {
    const auto shown = std::span<const std::string>(flip ? a : b).subspan(1, 18);
    tal::MoveCursor(6, 2);
    tal::PrintArray(shown, 18, 1, 78, 0x17);
    bytes += Send(r);
    flip = !flip;
  }
  Report(state, bytes, static_cast<int>(state.iterations()));
}
BENCHMARK(BM_WindowRedraw);

// The editor as EditFile opens it on a text, with a block layer of its own,
// its page sent once.
struct Editor {
  Lines lines;
  EditState state = tal::editor::FileEditState(true);
  BlockLayer blocks;
  TextWindow window{lines, state, blocks};

  explicit Editor(const Lines& text, tal::Renderer& r) : lines(text) {
    tal::ResetScreen();
    tal::ClearInput();
    tal::MoveCursor(5, 1);
    int key = 0, mode = 1;
    window.EditText(key, mode);
    Send(r);
  }

  // The keys queued, read and acted on in mode 3 as EditFile does.
  void Run() {
    int key = 0, mode = 3;
    do {
      window.EditText(key, mode);
    } while (key != 0);
  }
};

// Each iteration: the editor opened afresh on the text and prepare run on
// it (untimed), then the queued keys acted on and the page sent, counted.
// check names what went wrong, or returns nullptr.
template <typename Prepare, typename Check>
void Measure(benchmark::State& state, const Lines& start, Prepare prepare, Check check) {
  tal::Renderer r(tal::ColourDepth::kSixteen);
  std::size_t bytes = 0;
  int prints = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Editor e(start, r);
    prepare(e);
    const int printed = e.window.windowPrints();
    state.ResumeTiming();

    e.Run();
    bytes += Send(r);
    prints += e.window.windowPrints() - printed;
    if (const char* error = check(e)) state.SkipWithError(error);
  }
  Report(state, bytes, prints);
}

// A column block of 30 lines and 10 columns pasted into a text of 30 lines of
// 40 characters, at column 41 (appended to every line the paste reaches).
void BM_PasteThirtyLineBlock(benchmark::State& state) {
  Lines start(kMaxLines + 1);
  for (int n = 1; n <= kMaxLines; ++n) {
    start[static_cast<std::size_t>(n)] = "Line " + std::to_string(100 + n) + " of the header text..";
    start[static_cast<std::size_t>(n)].resize(40, '-');
  }
  Measure(
      state, start,
      [](Editor& e) {
        e.blocks.Copy({1, 1, kMaxLines, 10}, true, e.window.model().core());
        e.state.blockStartLine = 1;  // a block command was given
        e.state.cursorCol = 41;
        tal::QueueKey(tal::key::kIns, true);  // Shift-Ins
      },
      [](const Editor& e) -> const char* {
        const bool pasted = e.lines[kMaxLines - 1].size() == 50 && e.lines[kMaxLines].size() == 40;
        return pasted ? nullptr : "the paste did not reach lines 1-29";
      });
}
BENCHMARK(BM_PasteThirtyLineBlock);

// A paragraph of 30 lines refilled by Del at the start of its first line: a
// line of 201 characters followed by 29 one-word lines, all pulled up into it.
void BM_ReflowThirtyLineParagraph(benchmark::State& state) {
  Lines start(kMaxLines + 1);
  std::string first;
  while (first.size() < 200) first += "word" + std::to_string(first.size()) + " ";
  first.resize(200);
  start[1] = "X" + first;
  for (int n = 2; n <= kMaxLines; ++n) start[static_cast<std::size_t>(n)] = "w" + std::to_string(n);
  Measure(
      state, start, [](Editor&) { tal::QueueKey(tal::key::kDel); },
      [](const Editor& e) -> const char* {
        return e.state.lastLine == 2 ? nullptr : "the paragraph was not drawn up into two lines";
      });
}
BENCHMARK(BM_ReflowThirtyLineParagraph);

}  // namespace

BENCHMARK_MAIN();
