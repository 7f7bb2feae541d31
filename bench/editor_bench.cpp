// What the text editor sends to the terminal for one keystroke: a cursor
// move, a typed character (at the end of a line and inside one, where insert
// mode prints the rest of the line again) and a scroll of the window by one
// line (the rectangle scroll of the arrow keys at the window's edge), beside
// a redraw of the window (PgDn, PgUp). Each step is sent through the renderer
// exactly as the key wait sends it; only the bytes of the measured key count.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/page_frame.h"
#include "console/input.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "editor/edit_file.h"
#include "editor/edit_state.h"
#include "editor/edit_text.h"

namespace {

using talbench::Send;
namespace key = tal::key;

// The editor as the setup program opens it, on a text of 30 lines of about
// 60 characters, over the program's shaded page with its status line.
struct Editor {
  tal::editor::Lines lines = tal::editor::Lines(31);
  tal::editor::EditState state;
  tal::editor::TextWindow window{lines, state};
  tal::Renderer renderer{tal::ColourDepth::kSixteen};
  std::string out;

  Editor() {
    tal::ResetScreen();
    tal::ClearInput();
    tal::FillRect(1, 1, 25, 80, 0x13, 176);
    tal::PrintAt(std::string(80, ' '), 25, 1, 0x4E);
    // Prose: each line a different run of words (mixed from the line's and
    // the word's number, with no period in the line number), so that no
    // two rows share many cells: a page down is a new window, never the old
    // one moved.
    static const char* const kWords[] = {"drop",   "carrier", "caller", "notice", "board",
                                         "sysop",  "message", "night",  "modem",  "line",
                                         "profile", "count",  "bulletin", "the",  "of"};
    for (int n = 1; n <= 30; ++n) {
      std::string& line = lines[static_cast<std::size_t>(n)];
      for (unsigned w = 0; line.size() < 60; ++w) {
        unsigned x = static_cast<unsigned>(n) * 2654435761u ^ w * 40503u;
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        line += std::string(kWords[x % 15]) + " ";
      }
      line.pop_back();
    }
    state = tal::editor::FileEditState(true);
    tal::MoveCursor(5, 1);
    int k = 0, mode = 1;
    window.EditText(k, mode);
    Send(renderer, out);
  }

  // One key in mode 3, as EditFile gives it; returns the bytes it sent.
  std::size_t Key(int code) {
    int k = code, mode = 3;
    window.EditText(k, mode);
    return Send(renderer, out);
  }
};

void Report(benchmark::State& state, std::size_t bytes, int keys) {
  state.counters["bytes_per_key"] = benchmark::Counter(
      static_cast<double>(bytes) / (static_cast<double>(state.iterations()) * keys));
}

// Two keys in turn, both counted.
void Alternate(benchmark::State& state, int first, int second) {
  Editor e;
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes += e.Key(first);
    bytes += e.Key(second);
  }
  Report(state, bytes, 2);
}

void BM_CursorMove(benchmark::State& state) { Alternate(state, key::kRight, key::kLeft); }
BENCHMARK(BM_CursorMove);

void BM_CursorLineMove(benchmark::State& state) { Alternate(state, key::kDown, key::kUp); }
BENCHMARK(BM_CursorLineMove);

// A character typed where `times` presses of `place` put the cursor
// (Backspace takes it away again, not counted).
void TypeAfter(benchmark::State& state, int place, int times) {
  Editor e;
  for (int i = 0; i < times; ++i) e.Key(place);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes += e.Key('x');
    e.Key(key::kBackspace);
  }
  Report(state, bytes, 1);
}

// At the end of a line.
void BM_TypeAtLineEnd(benchmark::State& state) { TypeAfter(state, key::kEnd, 1); }
BENCHMARK(BM_TypeAtLineEnd);

// At column 10 of a line of about 60 characters: insert mode moves the rest
// of the line one cell right.
void BM_TypeInsideLine(benchmark::State& state) { TypeAfter(state, key::kRight, 9); }
BENCHMARK(BM_TypeInsideLine);

// The window scrolls by one line: Down on its last row and Up on its first
// (Ctrl-End and Ctrl-Home between them put the cursor there, not counted).
void BM_ScrollOneLine(benchmark::State& state) {
  Editor e;
  e.Key(key::kCtrlEnd);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes += e.Key(key::kDown);
    e.Key(key::kCtrlHome);
    bytes += e.Key(key::kUp);
    e.Key(key::kCtrlEnd);
  }
  Report(state, bytes, 2);
}
BENCHMARK(BM_ScrollOneLine);

// For comparison: a page down and back up, each a redraw of the window (on
// this 30-line text the page below starts at line 13, so its first six rows
// are the last six of the page above).
void BM_PageRedraw(benchmark::State& state) { Alternate(state, key::kPgDn, key::kPgUp); }
BENCHMARK(BM_PageRedraw);

}  // namespace

BENCHMARK_MAIN();
