#include "editor/edit_text.h"

#include <algorithm>

#include "console/input.h"
#include "console/keys.h"
#include "console/mouse.h"
#include "dos/dates.h"
#include "editor/paste.h"
#include "editor/text_lines.h"
#include "editor/wrap.h"

namespace tal::editor {
namespace {

// Monitor types whose character cells are 8 scan lines high (CGA, EGA in
// colour); every other display has 14.
int CursorHeight(int monitor) { return monitor == 3 || monitor == 5 || monitor == 10 ? 7 : 12; }

// Takes the next waiting key when it is code: a second arrow key already
// typed moves the cursor two places, so a held-down key keeps up.
bool TakeIfNext(int code) {
  if (KeyPeek() != code) return false;
  ReadKeyNoWait();
  return true;
}

}  // namespace

BlockLayer& RunBlockLayer() {
  static BlockLayer blocks([] { SoundBell(); });
  return blocks;
}

TextWindow::TextWindow(Lines& lines, EditState& state, BlockLayer& blocks)
    : lines_(lines), state_(state), model_(lines, state), blocks_(blocks) {}

bool TextWindow::Leaves(int key) const {
  if (key == key::kHangUp) return true;
  return key == key::kEscape && model_.threshold() > key::kEscape;
}

void TextWindow::EditText(int& key, int& mode) {
  state_.lowMemory = 0;
  switch (mode) {
    case 0:
      for (;;) {
        if (Leaves(key)) {
          Close();
          return;
        }
        Pass(key, 0, true);
      }
    case 1:
      SetUp();
      [[fallthrough]];
    case 2:
    case 4:
      Draw(mode);
      key = 0;
      Pass(key, mode, false);
      key = 0;
      mode = 3;
      return;
    case 3:
      Pass(key, 3, false);
      return;
    case 5:
      Close();
      mode = 1;
      return;
    default:
      return;
  }
}

void TextWindow::SetUp() {
  EditState& st = state_;
  if (st.insertMode == 0) st.insertMode = -1;
  blocks_.StartEditRun(st);
  pending_.clear();
  ruler_ = BuildRuler();
  cursorHeight_ = CursorHeight(DetectMonitor());
  SetCursor(false, cursorHeight_ - 1, cursorHeight_);
  int videoMode = 0, page = 0, pageBytes = 0, cols = 0;
  GetVideoInfo(videoMode, page, pageBytes, screenRows_, cols);

  const int startRow = CursorRow(), startCol = CursorColumn();
  const int frame = st.framed != 0 ? 1 : 0;
  st.topRow = startRow + frame;
  st.leftCol = startCol + frame;
  st.rows = std::max(3, std::min(st.rows, screenRows_ - startRow + 1 - 2 * frame));
  st.width = std::max(11, std::min(st.width, 81 - startCol - 2 * frame));
  st.tabWidth = std::max(1, st.tabWidth);

  saved_.assign(static_cast<std::size_t>(RectCells(1, 1, screenRows_, kScreenCols)), 0);
  SaveRect(1, 1, screenRows_, kScreenCols, saved_);

  st.scrollCol = std::max(1, st.scrollCol);
  st.cursorCol = std::max(1, st.cursorCol);
  st.scrollLine = std::max(1, st.scrollLine);
  st.cursorLine = std::clamp(st.cursorLine, 1, model_.maxLines());
  model_.KeepVisible();
}

void TextWindow::Draw(int mode) {
  EditState& st = state_;
  EditCore& core = model_.core();
  st.lastLine = LastNonEmptyLine(lines_);
  if (st.wrapColumn != 0) {
    st.wrapColumn = std::clamp(st.wrapColumn, 10, 255);
    if (mode == 2 || mode == 4) Reflow(core, st.cursorLine);
    // Only a line past the margin is wrapped here: word wrap also takes
    // every paragraph mark out of a line within it, and a character 20 that
    // the file holds must survive opening the file and saving it unchanged.
    if (static_cast<int>(lines_[static_cast<std::size_t>(st.cursorLine)].size()) > st.wrapColumn) {
      WordWrap(core, st.cursorLine);
    }
  }
  margins_ = MarginRuler(ruler_, st.wrapColumn);
  if (st.framed != 0) frame_.Draw(st, margins_);
  st.cursorLine = std::min(st.cursorLine, st.scrollLine + st.rows - 1);
  st.cursorCol = std::min(st.cursorCol, st.scrollCol + st.width - 1);
  CursorShape();
  core.fullRedraw = true;
}

void TextWindow::Pass(int& key, int mode, bool wait) {
  EditState& st = state_;
  MoveCursor(st.topRow + st.cursorLine - st.scrollLine, st.leftCol + st.cursorCol - st.scrollCol);
  model_.BeginPass();

  model_.Act(key, TakeIfNext);
  // The cursor never stands on the frame: whatever moved it, the window
  // follows it.
  model_.KeepVisible();
  const ScreenWork work = model_.TakeWork();
  if (work.lineCrossed) blocks_.SwitchToStreamMode();
  if (work.help) ShowHelp(st);
  if (work.flashRow != 0) {
    // Ctrl-Y: the deleted line's row lights up for a tick before the window
    // is drawn again without it.
    const int row = st.topRow + work.flashRow - 1;
    PaintRect(row, st.leftCol, row, st.leftCol + st.width - 1, HighlightAttr(st.textAttr));
    UpdateScreen();
    PauseTicks(1);
  }
  if (key > 0 && model_.CheckStorage()) SoundBell();
  model_.EndPass();

  Show(work);
  if (st.framed != 0) frame_.Update(st, margins_);
  if (work.cursorShape) CursorShape();
  PlaceCursor();
  if (key != 0) RepaintBlock();

  if (mode == 1 || mode == 2 || mode == 4) {
    key = 0;
    return;
  }
  key = NextKey(wait);
}

int TextWindow::NextKey(bool wait) {
  if (!pending_.empty()) {
    const int key = pending_.front();
    pending_.pop_front();
    return key;
  }
  int key = wait ? ReadKey() : ReadKeyNoWait();
  if (key == 0) return 0;
  if (KeyPasted() != 0) {
    const std::vector<int> keys = TypePastedKey(key, blocks_, state_);
    if (keys.empty()) return 0;
    pending_.assign(keys.begin() + 1, keys.end());
    return keys.front();
  }
  FilterKey(key);
  return key;
}

void TextWindow::Close() {
  if (!saved_.empty()) RestoreRect(1, 1, screenRows_, kScreenCols, saved_);
  saved_.clear();
  SetCursor(CursorVisible(), cursorHeight_ - 1, cursorHeight_);
}

void TextWindow::Show(const ScreenWork& work) {
  EditState& st = state_;
  EditCore& core = model_.core();
  const bool scrollsAll = std::abs(work.scrollRows) >= st.rows || std::abs(work.scrollCols) >= st.width;
  // The window is printed anew for a redraw, which also takes away the
  // highlight of a marking that has ended.
  if (core.fullRedraw || scrollsAll || blocks_.HighlightToRemove(st)) {
    SetCursor(false);
    RedrawWindow();
    blocks_.WindowPrinted(st);
    core.fullRedraw = false;
    return;
  }
  const int top = st.topRow, left = st.leftCol;
  const int bottom = top + st.rows - 1, right = left + st.width - 1;
  MouseHide();
  if (work.scrollRows > 0) {
    ScrollRectUp(top, left, bottom, right, work.scrollRows);
    for (int i = st.rows - work.scrollRows; i < st.rows; ++i) {
      PrintLinePart(st.scrollLine + i, st.scrollCol, st.width);
    }
  } else if (work.scrollRows < 0) {
    ScrollRectDown(top, left, bottom, right, -work.scrollRows);
    for (int i = 0; i < -work.scrollRows; ++i) {
      PrintLinePart(st.scrollLine + i, st.scrollCol, st.width);
    }
  }
  if (work.scrollCols != 0) {
    const int n = std::abs(work.scrollCols);
    const int from = work.scrollCols > 0 ? st.scrollCol + st.width - n : st.scrollCol;
    if (work.scrollCols > 0) {
      ScrollRectLeft(top, left, bottom, right, n);
    } else {
      ScrollRectRight(top, left, bottom, right, n);
    }
    for (int i = 0; i < st.rows; ++i) PrintLinePart(st.scrollLine + i, from, n);
  }
  if (work.printLine != 0) {
    const int from = std::max(work.printFrom, st.scrollCol);
    const int count = work.printCount != 0 ? work.printCount : st.scrollCol + st.width - from;
    PrintLinePart(work.printLine, from, count);
  }
  MouseShow();
}

void TextWindow::RedrawWindow() {
  ++windowPrints_;
  MouseHide();
  for (int i = 0; i < state_.rows; ++i) {
    PrintLinePart(state_.scrollLine + i, state_.scrollCol, state_.width);
  }
  MouseShow();
}

void TextWindow::PrintLinePart(int n, int from, int count) {
  const EditState& st = state_;
  if (n < st.scrollLine || n >= st.scrollLine + st.rows) return;
  from = std::max(from, st.scrollCol);
  const int last = std::min(from + count - 1, st.scrollCol + st.width - 1);
  if (last < from) return;
  std::string cells(static_cast<std::size_t>(last - from + 1), ' ');
  if (n >= 1 && n <= model_.maxLines()) {
    const std::string& line = lines_[static_cast<std::size_t>(n)];
    const auto start = static_cast<std::size_t>(from - 1);
    if (start < line.size()) line.copy(cells.data(), std::min(cells.size(), line.size() - start), start);
  }
  PrintAt(cells, st.topRow + n - st.scrollLine, st.leftCol + from - st.scrollCol, st.textAttr);
}

void TextWindow::PlaceCursor() {
  const EditState& st = state_;
  MoveCursor(st.topRow + st.cursorLine - st.scrollLine, st.leftCol + st.cursorCol - st.scrollCol);
  SetCursor(true);
}

void TextWindow::CursorShape() {
  // Insert mode shows a half-height block, overwrite mode a low line.
  const int h = cursorHeight_;
  const int start = state_.insertMode == -1 ? h / 2 - 1 : h - 1;
  SetCursor(CursorVisible(), start, h);
}

void TextWindow::RepaintBlock() {
  if (blocks_.marking()) blocks_.Repaint(state_);
}

void TextWindow::FilterKey(int& key) {
  // After Ctrl-P a character key is typed whatever its code: Ctrl-P Ctrl-Y
  // types character 25 and copies nothing. (Ctrl-P itself ended any marking.)
  if (key > 0 && model_.threshold() == 0) return;
  // A key the layer swallowed comes back as kSwallowedKey, an extended key
  // the core ignores (keyIgnored).
  blocks_.FilterKey(key, ShiftPressed() != 0, model_.core());
}

}  // namespace tal::editor
