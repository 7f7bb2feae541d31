/*
 * Carries out the editor's key actions on the shared Lines and EditState, and records the screen
 * updates they need in a ScreenWork that the caller collects with TakeWork. A key pass runs
 * BeginPass, then Act, then EndPass. Act sends character codes at or above the typing threshold to
 * Type, and control codes and extended keys to their own handlers. Splitting, joining and wrapping
 * of lines go through the EditCore built from the same lines and state; its fullRedraw flag
 * carries the redraws that ScreenWork does not. Lines and columns are 1-based: lines run from 1 to
 * maxLines and columns from 1 up.
 */
#include "editor/edit_model.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "console/keys.h"
#include "editor/edit_memory.h"
#include "editor/text_lines.h"
#include "editor/wrap.h"

namespace tal::editor {
namespace {

// Control-key codes fall below the usual threshold of 32, so they reach the switch in Act instead
// of being typed.
constexpr int kCtrlN = 14, kCtrlP = 16, kCtrlY = 25;

// Word moves stop at the first character after a run of these; a position
// after the end of a line counts as one of them.
constexpr std::string_view kDelimiters = " ^*()[]-=+,.<>/\\:;";

// Column col is line[col - 1]. Any column outside 1..size counts as a delimiter, so a scan stops
// at the line's end: for "ab", column 3 is a delimiter.
bool IsDelimiter(const std::string& line, int col) {
  if (col < 1 || col > static_cast<int>(line.size())) return true;
  return kDelimiters.find(line[static_cast<std::size_t>(col - 1)]) != std::string_view::npos;
}

}  // namespace

// lines_ and state_ are references, so the caller's lines and state must outlive the model; core_
// is built from the same two.
EditModel::EditModel(Lines& lines, EditState& state)
    : lines_(lines), state_(state), core_{lines, state} {}

// keyIgnored is cleared here so that only this pass's Act can set it to -1.
void EditModel::BeginPass() {
  passLine_ = state_.cursorLine;
  state_.keyIgnored = 0;
}

bool EditModel::Act(int key, const std::function<bool(int)>& takeNext) {
  if (key == 0) return true;
  if (key > 0) {
    // After Ctrl-P sets threshold_ to 0, the next character key is typed even when it is a control
    // code (14 goes into the text instead of inserting a line), and typing restores 32.
    if (key >= threshold_) {
      Type(static_cast<char>(key));
      threshold_ = 32;
      return true;
    }
    switch (key) {
      case key::kBackspace: Backspace(); return true;
      case key::kTab: Tab(); return true;
      case key::kEnter: Enter(); return true;
      case kCtrlN: InsertEmptyLine(); return true;
      case kCtrlP:
        threshold_ = 0;
        touched_ = true;
        return true;
      case kCtrlY: DeleteCursorLine(); return true;
      default:
        state_.keyIgnored = -1;
        return false;
    }
  }
  switch (key) {
    case key::kF1: work_.help = true; return true;
    case key::kUp: Up(takeNext(key::kUp) ? 2 : 1); return true;
    case key::kDown: Down(takeNext(key::kDown) ? 2 : 1); return true;
    case key::kLeft: Left(takeNext); return true;
    case key::kRight: Right(takeNext); return true;
    case key::kCtrlLeft: WordLeft(); return true;
    case key::kCtrlRight: WordRight(); return true;
    case key::kHome: Home(); return true;
    case key::kEnd: End(); return true;
    // Jumps to the window's top line without scrolling; the column is kept.
    case key::kCtrlHome: state_.cursorLine = state_.scrollLine; return true;
    case key::kCtrlEnd:
      // A text shorter than the window ends above its bottom row.
      state_.cursorLine = std::min(state_.scrollLine + state_.rows - 1, maxLines());
      return true;
    case key::kPgUp: PageUp(); return true;
    case key::kPgDn: PageDown(); return true;
    case key::kCtrlPgUp: FirstPage(); return true;
    case key::kCtrlPgDn: LastPage(); return true;
    case key::kIns: ToggleInsert(); return true;
    case key::kDel: Delete(); return true;
    case key::kShiftTab: BackTab(); return true;
    // An unhandled extended key changes nothing; it is reported by returning false with keyIgnored
    // at -1.
    default:
      state_.keyIgnored = -1;
      return false;
  }
}

// Example: with 64 300 bytes of text, 65 536 - 64 300 = 1 236 bytes are free, which is below 1
// 280, so the bell is due.
bool EditModel::CheckStorage() {
  if (!StringStorageLow(lines_)) return false;
  state_.lowMemory = 1;
  return true;
}

// touched_ stays set while the cursor remains on the start line, so a line edited over several
// passes is trimmed once, when the cursor leaves it. A passLine_ outside 1..maxLines, such as 0
// before the first BeginPass, trims nothing.
void EditModel::EndPass() {
  if (state_.cursorLine == passLine_ || !touched_) return;
  if (passLine_ >= 1 && passLine_ <= maxLines()) {
    TrimTrailingBlanks(lines_[static_cast<std::size_t>(passLine_)]);
  }
  touched_ = false;
}

// The work is handed out and reset in one step, so each request reaches the view only once.
ScreenWork EditModel::TakeWork() { return std::exchange(work_, ScreenWork{}); }

void EditModel::KeepVisible() { KeepCursorVisible(core_); }

// printCount 0 asks for the line to be printed from the first visible column to the window's right
// edge.
void EditModel::PrintVisible() {
  work_.printLine = state_.cursorLine;
  work_.printFrom = state_.scrollCol;
  work_.printCount = 0;
}

// Scrolls by the least amount. With scrollLine 1, 18 rows and cursorLine 20, by = 20 - 18 = 2, so
// scrollLine becomes 3 and scrollRows grows by 2. Moves upward add negative amounts.
void EditModel::ScrollToCursorLine() {
  EditState& st = state_;
  if (st.cursorLine < st.scrollLine) {
    work_.scrollRows -= st.scrollLine - st.cursorLine;
    st.scrollLine = st.cursorLine;
  } else if (st.cursorLine >= st.scrollLine + st.rows) {
    const int by = st.cursorLine - (st.scrollLine + st.rows - 1);
    work_.scrollRows += by;
    st.scrollLine += by;
  }
}

// ---------------------------------------------------------------------------
// Typing and deleting

void EditModel::Type(char c) {
  EditState& st = state_;
  std::string& line = CursorText();
  const int length = static_cast<int>(line.size());
  // No character goes into a line of 256 characters, nor at column 256 or beyond.
  if (length >= kMaxLineLength || st.cursorCol >= kMaxLineLength) return;
  // On the last line with a margin set, a line at or past the margin takes no more characters,
  // since no line follows it for wrapping.
  if (st.cursorLine == maxLines() && st.wrapColumn != 0 && length >= st.wrapColumn) return;

  // A cursor past the line's end first pads the line with blanks. Example: length 3 and cursorCol
  // 6 append 3 blanks, and the character then replaces the blank at index 5.
  const bool reached = length >= st.cursorCol;
  if (!reached) line.append(static_cast<std::size_t>(st.cursorCol - length), ' ');
  st.lastLine = std::max(st.lastLine, st.cursorLine);
  const auto at = static_cast<std::size_t>(st.cursorCol - 1);
  // insertMode -1 inserts only when the cursor is inside the line; the rest of the line shifts, so
  // it is printed to the right edge and always given to WordWrap. Overwriting or padded typing
  // changes one cell (printCount 1) and wraps only past the margin.
  if (st.insertMode == -1 && reached) {
    line.insert(at, 1, c);
    work_.printLine = st.cursorLine;
    work_.printFrom = st.cursorCol;
    work_.printCount = 0;
    if (st.wrapColumn != 0) WordWrap(core_, st.cursorLine);
  } else {
    line[at] = c;
    work_.printLine = st.cursorLine;
    work_.printFrom = st.cursorCol;
    work_.printCount = 1;
    if (st.wrapColumn != 0 && st.cursorCol > st.wrapColumn) WordWrap(core_, st.cursorLine);
  }
  // A paragraph mark that word wrap took out again (it broke the line there,
  // or the line was within the margin) left no character to step over: the
  // cursor stays on the text that followed it.
  const std::string& now = CursorText();
  const auto col = static_cast<std::size_t>(st.cursorCol - 1);
  if (c != kParagraphMark || (col < now.size() && now[col] == kParagraphMark)) ++st.cursorCol;
  KeepVisible();
  // changed marks the text modified; touched_ lets EndPass trim this line once the cursor leaves
  // it.
  st.changed = -1;
  touched_ = true;
}

void EditModel::Backspace() {
  EditState& st = state_;
  if (st.cursorCol > 1) {
    --st.cursorCol;
    std::string& line = CursorText();
    const int length = static_cast<int>(line.size());
    const auto at = static_cast<std::size_t>(st.cursorCol - 1);
    // Insert mode removes the character left of the cursor (none if the cursor was past the end)
    // and reflows the line. In overwrite mode the line's last character is removed, a character
    // inside the line is blanked so later text keeps its columns, and past the end only the cursor
    // moves.
    if (st.insertMode == -1) {
      if (st.cursorCol <= length) line.erase(at, 1);
      if (!line.empty()) st.changed = -1;
      if (st.wrapColumn != 0) Reflow(core_, st.cursorLine);
    } else if (length == st.cursorCol) {
      line.pop_back();
      st.changed = -1;
    } else if (st.cursorCol < length) {
      line[at] = ' ';
      st.changed = -1;
      touched_ = true;
    }
    // Moving left of the first visible column shifts the window by one column and redraws all of
    // it.
    if (st.cursorCol < st.scrollCol) {
      --st.scrollCol;
      core_.fullRedraw = true;
    } else {
      PrintVisible();
    }
    return;
  }
  if (st.cursorLine == 1) return;

  // Column 1: the line is joined to the previous one with the sentence gap.
  const int previous = st.cursorLine - 1;
  std::string& above = lines_[static_cast<std::size_t>(previous)];
  const int gap = SentenceGap(above);
  // The cursor lands on the first character that came up: with "Hello." (6 characters) above and a
  // gap of 2, it goes to column 6 + 2 + 1 = 9.
  st.cursorCol = static_cast<int>(above.size()) + gap + 1;
  above += std::string(static_cast<std::size_t>(gap), ' ') + CursorText();
  st.lastLine = std::max(st.lastLine, above.empty() ? 0 : previous);
  // The window is shifted right when needed to show the new column: cursorCol 90 with width 78
  // needs scrollCol of at least 13.
  st.scrollCol = std::max(st.scrollCol, st.cursorCol - st.width + 1);
  DeleteLine(core_, st.cursorLine);
  // A line beyond the last one is empty and is not deleted; it is emptied
  // all the same, since its text went up.
  if (st.cursorLine <= maxLines() && st.cursorLine > st.lastLine) CursorText().clear();
  // The window follows the cursor up if it went above the top row.
  st.cursorLine = previous;
  if (st.cursorLine < st.scrollLine) st.scrollLine = st.cursorLine;
  core_.fullRedraw = true;
  if (st.wrapColumn != 0) WordWrap(core_, st.cursorLine);
  st.changed = -1;
}

void EditModel::Delete() {
  EditState& st = state_;
  std::string& line = CursorText();
  const int length = static_cast<int>(line.size());
  if (length < st.cursorCol) {
    // After the end of the line: the next line is joined on.
    line.append(static_cast<std::size_t>(std::max(0, st.cursorCol - 1 - length)), ' ');
    if (st.cursorLine < maxLines()) {
      std::string& below = lines_[static_cast<std::size_t>(st.cursorLine + 1)];
      line += below.substr(static_cast<std::size_t>(LeadingBlanks(below)));
      // A next line within the text is deleted so the lines below move up; a line past lastLine is
      // only emptied.
      if (st.cursorLine + 1 <= st.lastLine) {
        DeleteLine(core_, st.cursorLine + 1);
      } else {
        below.clear();
      }
      if (!line.empty()) st.lastLine = std::max(st.lastLine, st.cursorLine);
    }
    core_.fullRedraw = true;
    if (st.wrapColumn != 0) WordWrap(core_, st.cursorLine);
  } else {
    // Inside the line, the character under the cursor goes and the rest is printed again.
    line.erase(static_cast<std::size_t>(st.cursorCol - 1), 1);
    PrintVisible();
  }
  // Both paths reflow the cursor line when a margin is set.
  if (st.wrapColumn != 0) Reflow(core_, st.cursorLine);
  st.changed = -1;
  touched_ = true;
}

void EditModel::Enter() {
  EditState& st = state_;
  // On the last line Enter does nothing.
  if (st.cursorLine >= maxLines()) return;
  std::string& line = CursorText();
  const int indent = LeadingBlanks(line);
  // The line is split only in insert mode, and only while lastLine is below maxLines, so no text
  // is pushed off the end. Otherwise Enter only moves the cursor.
  if (st.insertMode == -1 && st.lastLine < maxLines()) {
    // The moved text keeps the line's indent, but never more than the cursor column allows: indent
    // 4 with cursorCol 3 gives keep 3 (2 blanks), and with cursorCol 10 it gives keep 5 (4
    // blanks).
    const int keep = std::min(indent + 1, st.cursorCol);
    const auto cut = std::min(line.size(), static_cast<std::size_t>(st.cursorCol - 1));
    std::string tail = line.substr(cut);
    TrimTrailingBlanks(tail);
    line.erase(cut);
    TrimTrailingBlanks(line);
    std::string moved = std::string(static_cast<std::size_t>(keep - 1), ' ') + tail;
    // Beyond the last line there is nothing to move down, and an empty new
    // line is already there.
    if (!moved.empty() || st.cursorLine < st.lastLine) {
      InsertLine(core_, st.cursorLine + 1, std::move(moved));
    }
    st.changed = -1;
    touched_ = true;
  }
  // The cursor goes to the old line's indent column. When the line left behind is empty and
  // unindented, the column is kept.
  if (!CursorText().empty() || indent > 0) st.cursorCol = indent + 1;
  st.cursorLine = std::min(st.cursorLine + 1, maxLines());
  KeepVisible();
  core_.fullRedraw = true;
}

void EditModel::Tab() {
  EditState& st = state_;
  const int width = st.tabWidth;
  // The next stop is the next multiple of tabWidth plus one, capped at 255 - tabWidth. With width
  // 4, columns 1 to 4 go to 5 and column 5 goes to 9. Near the cap, advance can be zero or less,
  // and then nothing is inserted.
  const int stop =
      std::min(((st.cursorCol + width - 1) / width) * width + 1, kMaxCursorCol - width);
  // A stop beyond the margin refuses the whole Tab.
  if (st.wrapColumn != 0 && stop > st.wrapColumn) return;
  const int advance = stop - st.cursorCol;
  const int line = st.cursorLine;
  if (st.insertMode == -1 && CursorLength() >= st.cursorCol && advance > 0) {
    CursorText().insert(static_cast<std::size_t>(st.cursorCol - 1),
                        static_cast<std::size_t>(advance), ' ');
    if (st.wrapColumn != 0) WordWrap(core_, st.cursorLine);
    st.changed = -1;
  }
  // Word wrap may have carried the cursor's character on to the next line;
  // the tab stop is then as far right of it as it was.
  st.cursorCol += advance;
  // When wrap moved the cursor to another line, KeepVisible settles the window. Passing the right
  // edge shifts the window by one tab width.
  if (st.cursorLine != line) {
    KeepVisible();
  } else if (st.cursorCol >= st.scrollCol + st.width) {
    st.scrollCol += width;
    core_.fullRedraw = true;
  } else {
    PrintVisible();
  }
}

void EditModel::BackTab() {
  EditState& st = state_;
  // (cursorCol - 2) / tabWidth truncates toward zero: column 1 stays.
  const int stop = ((st.cursorCol - 2) / st.tabWidth) * st.tabWidth + 1;
  // Example with width 4: column 7 goes to 5, column 6 to 5 and column 5 to 1. In insert mode
  // inside the line, the characters from the stop up to the cursor are removed.
  if (st.insertMode == -1 && CursorLength() >= st.cursorCol) {
    CursorText().erase(static_cast<std::size_t>(stop - 1),
                       static_cast<std::size_t>(st.cursorCol - stop));
    if (st.wrapColumn != 0) Reflow(core_, st.cursorLine);
    st.changed = -1;
  }
  st.cursorCol = stop;
  if (stop < st.scrollCol) {
    st.scrollCol = stop;
    core_.fullRedraw = true;
  } else {
    PrintVisible();
  }
}

void EditModel::DeleteCursorLine() {
  EditState& st = state_;
  // Lines past lastLine are empty already, so Ctrl-Y there does nothing.
  if (st.cursorLine > st.lastLine) return;
  work_.flashRow = st.cursorLine - st.scrollLine + 1;
  DeleteLine(core_, st.cursorLine);
  core_.fullRedraw = true;
  if (st.lastLine > 0) st.changed = -1;
}

void EditModel::InsertEmptyLine() {
  EditState& st = state_;
  if (st.cursorLine > st.lastLine) {
    // Beyond the text every line is empty already: nothing moves.
    core_.fullRedraw = true;
    return;
  }
  // InsertLine can refuse; then nothing is redrawn or marked changed.
  if (!InsertLine(core_, st.cursorLine, "")) return;
  core_.fullRedraw = true;
  if (st.lastLine > 0) st.changed = -1;
}

void EditModel::ToggleInsert() {
  // -1 means insert; each press alternates between -1 and 1.
  state_.insertMode = state_.insertMode == -1 ? 1 : -1;
  work_.cursorShape = true;
}

// ---------------------------------------------------------------------------
// Cursor movement

void EditModel::Up(int count) {
  state_.cursorLine = std::max(1, state_.cursorLine - count);
  ScrollToCursorLine();
}

void EditModel::Down(int count) {
  // Clamped at maxLines, so a double Down on the last line stays there.
  state_.cursorLine = std::min(maxLines(), state_.cursorLine + count);
  ScrollToCursorLine();
}

void EditModel::Left(const std::function<bool(int)>& takeNext) {
  EditState& st = state_;
  // At column 1 with a margin set, Left goes to the margin column of the line above, not to its
  // end. With wrapColumn 250 and width 78, scrollCol becomes 173. Without a margin the cursor
  // stays.
  if (st.cursorCol == 1) {
    if (st.cursorLine > 1 && st.wrapColumn != 0) {
      --st.cursorLine;
      st.cursorCol = st.wrapColumn;
      st.scrollCol = std::max(st.wrapColumn - st.width + 1, 1);
      if (st.cursorLine < st.scrollLine) st.scrollLine = st.cursorLine;
      work_.lineCrossed = true;
      core_.fullRedraw = true;
    }
    return;
  }
  // A waiting second Left is taken only here, after the column-1 case.
  const int count = takeNext(key::kLeft) ? 2 : 1;
  st.cursorCol = std::max(1, st.cursorCol - count);
  if (st.cursorCol < st.scrollCol) {
    work_.scrollCols -= st.scrollCol - st.cursorCol;
    st.scrollCol = st.cursorCol;
  }
}

void EditModel::Right(const std::function<bool(int)>& takeNext) {
  EditState& st = state_;
  // From column 256 on, Right does nothing and takes no waiting key.
  if (st.cursorCol >= kMaxLineLength) return;
  const int count = takeNext(key::kRight) ? 2 : 1;
  st.cursorCol = std::min(kMaxCursorCol, st.cursorCol + count);
  if (st.cursorCol >= st.scrollCol + st.width) {
    const int by = st.cursorCol - (st.scrollCol + st.width - 1);
    work_.scrollCols += by;
    st.scrollCol += by;
  }
  // Passing the margin goes to column 1 of the next line; on the last line the cursor stays past
  // the margin. scrollCols is dropped because the full redraw covers it.
  if (st.wrapColumn != 0 && st.cursorCol > st.wrapColumn && st.cursorLine < maxLines()) {
    st.cursorCol = 1;
    st.scrollCol = 1;
    ++st.cursorLine;
    KeepVisible();
    work_.scrollCols = 0;
    work_.lineCrossed = true;
    core_.fullRedraw = true;
  }
}

void EditModel::WordLeft() {
  EditState& st = state_;
  const int line = st.cursorLine;
  int col = st.cursorCol;
  for (;;) {
    bool wentUp = false;
    if (col == 1 && st.cursorLine > 1) {
      --st.cursorLine;
      col = std::max(CursorLength(), 1);
      wentUp = true;
    }
    const std::string& text = CursorText();
    if (!wentUp && col > 1) --col;
    while (col > 1 && IsDelimiter(text, col)) --col;
    while (col > 1 && !IsDelimiter(text, col - 1)) --col;
    if (!(IsDelimiter(text, col) && st.cursorLine > 1 && col == 1)) break;
  }
  st.cursorCol = col;
  if (st.cursorLine != line) work_.lineCrossed = true;
  KeepVisible();
}

void EditModel::WordRight() {
  EditState& st = state_;
  const int line = st.cursorLine;
  int col = st.cursorCol;
  // A pointer, so that it can follow cursorLine to later lines.
  const std::string* text = &CursorText();
  while (!IsDelimiter(*text, col)) ++col;
  while (col <= static_cast<int>(text->size()) && IsDelimiter(*text, col)) ++col;
  // When the skip runs past the line's end, the scan goes on to the first non-delimiter of the
  // following lines, but not past lastLine. There the cursor can end just past the line's end.
  while (col > static_cast<int>(text->size()) && st.cursorLine < st.lastLine) {
    ++st.cursorLine;
    text = &CursorText();
    col = 1;
    while (col <= static_cast<int>(text->size()) && IsDelimiter(*text, col)) ++col;
  }
  st.cursorCol = col;
  if (st.cursorLine != line) work_.lineCrossed = true;
  KeepVisible();
}

void EditModel::Home() {
  // The first press goes to column LeadingBlanks + 1; pressed again there, Home goes to column 1.
  const int first = LeadingBlanks(CursorText()) + 1;
  state_.cursorCol = state_.cursorCol == first ? 1 : first;
  KeepVisible();
}

void EditModel::End() {
  // Just past the line's last character; an empty line gives column 1.
  state_.cursorCol = CursorLength() + 1;
  KeepVisible();
}

void EditModel::PageUp() {
  EditState& st = state_;
  // On the first page nothing moves. The window and the cursor move up together, so the cursor
  // keeps its row: scrollLine 10 with 18 rows gives top 1 and moves the cursor up 9.
  if (st.scrollLine <= 1) return;
  const int top = std::max(1, st.scrollLine - st.rows);
  st.cursorLine -= st.scrollLine - top;
  st.scrollLine = top;
  core_.fullRedraw = true;
}

void EditModel::PageDown() {
  EditState& st = state_;
  // A full page is taken only while another full page fits below. With 30 lines and 18 rows this
  // is never the case, so every PageDown sets top 13.
  if (st.scrollLine > maxLines() - 2 * st.rows) {
    // The last page: the window ends at the last line, the cursor keeps
    // its row in the window.
    const int top = std::max(1, maxLines() - st.rows + 1);
    st.cursorLine += top - st.scrollLine;
    st.scrollLine = top;
  } else {
    st.scrollLine += st.rows;
    st.cursorLine += st.rows;
  }
  // Keeps the cursor within 1..maxLines even when the window started past the last page.
  st.cursorLine = std::clamp(st.cursorLine, 1, maxLines());
  core_.fullRedraw = true;
}

void EditModel::FirstPage() {
  state_.cursorCol = state_.cursorLine = state_.scrollLine = state_.scrollCol = 1;
  core_.fullRedraw = true;
}

void EditModel::LastPage() {
  EditState& st = state_;
  // Nothing happens on an empty text, or when the window's bottom already reaches line maxLines;
  // with 30 lines and 18 rows, that is from scrollLine 13 on.
  if (st.lastLine == 0 || st.scrollLine > maxLines() - st.rows) return;
  const int scrollLine = st.scrollLine;
  st.cursorLine = st.lastLine;
  st.cursorCol = CursorLength() + 1;
  const int below = st.lastLine - st.scrollLine;
  // The window moves only when lastLine is at or above the top row, or below the window. lastLine
  // then becomes the bottom row: lastLine 25 with 18 rows gives scrollLine 8.
  if (below <= 0 || below >= st.rows) st.scrollLine = std::max(1, st.lastLine - st.rows + 1);
  KeepVisible();
  if (st.scrollLine != scrollLine) core_.fullRedraw = true;
}

}  // namespace tal::editor
