// What the editor's block work costs on the terminal: pasting a 30-line block
// and reflowing a 30-line paragraph, each followed by what the editing core
// does about the screen (one print of the 18-row window when a full redraw
// was asked for), against one print of the window in which every cell
// changes. The bytes are those the terminal back-end's renderer sends for the
// page afterwards (docs/performance-editor-blocks.md).
#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "bench/page_frame.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "editor/blocks.h"
#include "editor/text_lines.h"
#include "editor/wrap.h"

namespace {

using tal::editor::BlockLayer;
using tal::editor::EditCore;
using tal::editor::EditState;
using tal::editor::Lines;

constexpr int kMaxLines = 30;

std::size_t Send(tal::Renderer& r) {
  std::string out;
  return talbench::Send(r, out);
}

// The editor as TALSETUP runs it: 18 rows of 78 columns from row 6, column 2,
// margin 250.
EditState Window() {
  EditState st;
  st.rows = 18;
  st.width = 78;
  st.wrapColumn = 250;
  st.tabWidth = 4;
  st.textAttr = 0x17;
  st.framed = -1;
  st.leftCol = 2;
  st.topRow = 6;
  st.insertMode = -1;
  st.scrollCol = st.cursorCol = st.scrollLine = st.cursorLine = 1;
  return st;
}

// The core's step 5: the window printed in full when asked for. Returns the
// number of prints (0 or 1).
int PrintWindow(EditCore& core, BlockLayer& blocks) {
  EditState& st = core.state;
  if (!core.fullRedraw && !blocks.HighlightToRemove(st)) return 0;
  tal::MoveCursor(st.topRow, st.leftCol);
  const auto shown = std::span<const std::string>(core.lines).subspan(
      static_cast<std::size_t>(st.scrollLine), static_cast<std::size_t>(st.rows));
  tal::PrintArray(shown, st.rows, st.scrollCol, st.width, st.textAttr);
  blocks.WindowPrinted(st);
  core.fullRedraw = false;
  return 1;
}

void Report(benchmark::State& state, std::size_t bytes, int prints) {
  const double n = static_cast<double>(state.iterations());
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes) / n);
  state.counters["window_prints"] = benchmark::Counter(static_cast<double>(prints) / n);
}

// The yardstick: the window printed once with every cell changed (two texts
// of 18 full rows in turn).
void BM_WindowRedraw(benchmark::State& state) {
  tal::ResetScreen();
  Lines a(kMaxLines + 1), b(kMaxLines + 1);
  for (int n = 1; n <= kMaxLines; ++n) {
    a[static_cast<std::size_t>(n)] = std::string(78, static_cast<char>('a' + n % 26));
    b[static_cast<std::size_t>(n)] = std::string(78, static_cast<char>('A' + n % 26));
  }
  EditState st = Window();
  tal::Renderer r(tal::ColourDepth::kSixteen);
  Send(r);
  std::size_t bytes = 0;
  int prints = 0;
  bool flip = false;
  for (auto _ : state) {
    EditCore core{flip ? a : b, st, true};
    BlockLayer blocks;
    prints += PrintWindow(core, blocks);
    bytes += Send(r);
    flip = !flip;
  }
  Report(state, bytes, prints);
}
BENCHMARK(BM_WindowRedraw);

// Each iteration: a fresh copy of the text in the window, printed and sent
// (untimed), prepare run on it (untimed), then op and what the core does
// about the screen afterwards, counted. check names what went wrong, or
// returns nullptr.
template <typename Prepare, typename Op, typename Check>
void Measure(benchmark::State& state, const Lines& start, Prepare prepare, Op op, Check check) {
  tal::ResetScreen();
  tal::Renderer r(tal::ColourDepth::kSixteen);
  std::size_t bytes = 0;
  int prints = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Lines lines = start;
    EditState st = Window();
    st.lastLine = tal::editor::LastNonEmptyLine(lines);
    EditCore core{lines, st, true};
    BlockLayer blocks;
    blocks.StartEditRun(st);
    PrintWindow(core, blocks);
    Send(r);
    prepare(core, blocks);
    state.ResumeTiming();

    op(core, blocks);
    prints += PrintWindow(core, blocks);
    bytes += Send(r);
    if (const char* error = check(core)) state.SkipWithError(error);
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
      [](EditCore& core, BlockLayer& blocks) {
        blocks.Copy({1, 1, kMaxLines, 10}, true, core);
        core.state.blockStartLine = 1;  // a block command was given
        core.state.cursorCol = 41;
      },
      [](EditCore& core, BlockLayer& blocks) { blocks.Paste(core); },
      [](const EditCore& core) -> const char* {
        const bool pasted = core.lines[kMaxLines - 1].size() == 50 &&
                            core.lines[kMaxLines].size() == 40;
        return pasted ? nullptr : "the paste did not reach lines 1-29";
      });
}
BENCHMARK(BM_PasteThirtyLineBlock);

// A paragraph of 30 lines reflowed from its first line: a line of 200
// characters followed by 29 one-word lines, all pulled up into it.
void BM_ReflowThirtyLineParagraph(benchmark::State& state) {
  Lines start(kMaxLines + 1);
  std::string first;
  while (first.size() < 200) first += "word" + std::to_string(first.size()) + " ";
  first.resize(200);
  start[1] = first;
  for (int n = 2; n <= kMaxLines; ++n) start[static_cast<std::size_t>(n)] = "w" + std::to_string(n);
  Measure(
      state, start, [](EditCore&, BlockLayer&) {},
      [](EditCore& core, BlockLayer&) { tal::editor::Reflow(core, 1); },
      [](const EditCore& core) -> const char* {
        return core.state.lastLine == 2 ? nullptr : "the paragraph was not drawn up into two lines";
      });
}
BENCHMARK(BM_ReflowThirtyLineParagraph);

}  // namespace

BENCHMARK_MAIN();
