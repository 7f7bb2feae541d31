// What the editor's window shows of a block highlight, for the editor tests.
#pragma once

#include <string>

#include "console/screen.h"
#include "editor/edit_state.h"

namespace tal::editor {

// The cells of text line line, columns from..to, as the window shows them:
// H in the highlight attribute (0x70), . in the text attribute (0x17), ? in
// any other.
inline std::string HighlightMap(const EditState& state, int line, int from, int to) {
  std::string s;
  const int row = state.topRow + line - state.scrollLine;
  for (int c = from; c <= to; ++c) {
    const int attr = ScreenAttr(row, state.leftCol + c - state.scrollCol);
    s += attr == 0x70 ? 'H' : attr == 0x17 ? '.' : '?';
  }
  return s;
}

}  // namespace tal::editor
