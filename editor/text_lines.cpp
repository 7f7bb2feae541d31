/*
 * Keeps the editor's numbered lines (element 0 unused, lastLine marking the end of the text) in
 * order as lines are deleted and inserted, and holds the blank and sentence tests that wrapping
 * and typing share; KeepCursorVisible moves only the window, never the cursor.
 */
#include "editor/text_lines.h"

#include <algorithm>
#include <utility>

#include "dos/strings.h"

namespace tal::editor {

int LastNonEmptyLine(const Lines& lines) {
  const int maxLines = static_cast<int>(lines.size()) - 1;
  // Element 0 is unused, so a vector of fewer than two elements leaves no line to number and the
  // answer is 0.
  return maxLines < 1 ? 0 : LastNonEmpty(lines, maxLines, maxLines);
}

void DeleteLine(EditCore& core, int n) {
  EditState& st = core.state;
  if (n < 1 || n > st.lastLine) return;
  for (int i = n; i < st.lastLine; ++i) core.lines[i] = std::move(core.lines[i + 1]);
  // The slot the old last line moved out of is emptied, so no text is left past the new end.
  core.lines[st.lastLine].clear();
  --st.lastLine;
}

bool InsertLine(EditCore& core, int n, std::string text) {
  EditState& st = core.state;
  if (n < 1 || n > core.maxLines()) return false;
  if (n > st.lastLine) {
    // Any lines between the old lastLine and n stay as they are; lastLine jumps straight to n.
    core.lines[n] = std::move(text);
    st.lastLine = n;
    return true;
  }
  if (st.lastLine >= core.maxLines()) return false;
  // Shifting from the end backwards moves each line before its slot is overwritten.
  for (int i = st.lastLine; i >= n; --i) core.lines[i + 1] = std::move(core.lines[i]);
  core.lines[n] = std::move(text);
  ++st.lastLine;
  return true;
}

int SentenceGap(std::string_view text) {
  if (text.empty()) return 0;
  switch (text.back()) {
    case '.':
    case '!':
    case '?':
      return 2;
    case ' ':
      return 0;
    default:
      return 1;
  }
}

int LeadingBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return static_cast<int>(first == std::string_view::npos ? text.size() : first);
}

void TrimTrailingBlanks(std::string& line) {
  const auto last = line.find_last_not_of(' ');
  line.erase(last == std::string::npos ? 0 : last + 1);
}

bool IsBlankText(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

void KeepCursorVisible(EditCore& core) {
  EditState& st = core.state;
  const int scrollCol = st.scrollCol, scrollLine = st.scrollLine;
  if (st.cursorCol >= st.scrollCol + st.width) {
    st.scrollCol = st.cursorCol - st.width + 1;
  } else if (st.cursorCol < st.scrollCol) {
    // Moving left puts the cursor in the window's last column: with width 80, cursor column 100
    // gives first column 21, and any column up to 80 gives 1.
    st.scrollCol = std::max(1, st.cursorCol - st.width + 1);
  }
  if (st.cursorLine >= st.scrollLine + st.rows) {
    st.scrollLine = st.cursorLine - st.rows + 1;
  } else if (st.cursorLine < st.scrollLine) {
    st.scrollLine = st.cursorLine;
  }
  if (st.scrollCol != scrollCol || st.scrollLine != scrollLine) core.fullRedraw = true;
}

}  // namespace tal::editor
