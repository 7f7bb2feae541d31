#include "editor/paste.h"

#include <algorithm>

#include "console/keys.h"

namespace tal::editor {

std::vector<int> TypePastedKey(int code, BlockLayer& blocks, EditState& state) {
  blocks.EndMarking(state);
  if (code <= 0 || code > 255) return {};
  if (code == key::kEnter) return {key::kEnter};
  if (code == key::kTab) {
    // The Tab key's stop: ((cursorCol + tabWidth - 1) / tabWidth) * tabWidth
    // + 1, at most 255 - tabWidth. At least one blank, so that a tab past the
    // last stop still keeps two words apart.
    const int width = std::max(1, state.tabWidth);
    const int stop = std::min((state.cursorCol + width - 1) / width * width + 1, 255 - width);
    return std::vector<int>(static_cast<std::size_t>(std::max(1, stop - state.cursorCol)), ' ');
  }
  if (code < 32) return {kCtrlP, code};
  return {code};
}

}  // namespace tal::editor
