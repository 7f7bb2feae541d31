// The cell page sent through the terminal renderer exactly as the key wait
// sends it, for the benchmarks that count the bytes a step costs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "console/screen.h"
#include "console/terminal.h"

namespace talbench {

// The page as UpdateScreen hands it to the renderer.
inline tal::Frame PageFrame() {
  tal::Frame f;
  for (int r = 1; r <= tal::kScreenRows; ++r) {
    for (int c = 1; c <= tal::kScreenCols; ++c) {
      f.cells[static_cast<std::size_t>((r - 1) * tal::kScreenCols + c - 1)] = tal::ScreenCell(r, c);
    }
  }
  f.cursorRow = tal::CursorRow();
  f.cursorCol = tal::CursorColumn();
  f.cursorVisible = tal::CursorVisible();
  int start = 0, end = 0;
  tal::GetCursorShape(start, end);
  f.cursorTall = end - start >= 4;
  return f;
}

// Sends the page's changes since the last call; returns their size.
inline std::size_t Send(tal::Renderer& r, std::string& out) {
  out.clear();
  r.Render(PageFrame(), out);
  benchmark::DoNotOptimize(out.data());
  return out.size();
}

}  // namespace talbench
