/*
 * Adds up line lengths from index 1 on; element 0 is never counted.
 */
#include "editor/edit_memory.h"

namespace tal::editor {

int TextBytes(const Lines& lines) {
  int bytes = 0;
  for (std::size_t n = 1; n < lines.size(); ++n) bytes += static_cast<int>(lines[n].size());
  return bytes;
}

}  // namespace tal::editor
