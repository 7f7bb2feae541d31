/*
 * Implements the editor's block layer. FilterKey starts marking on a Shift cursor key by anchoring
 * at the cursor, and ComputeBlock derives the block from that anchor and the current cursor.
 * Repaint calls ComputeBlock after each move and repaints only cells whose highlight changed since
 * the last paint, which painted_ records. Copy fills the paste buffer, Delete edits core.lines,
 * and Paste dispatches on the buffer's kind and the margin. The paste buffer outlives edit runs,
 * while the EditState block fields are zeroed by StartEditRun and set again by each block command.
 */
#include "editor/blocks.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "console/keys.h"
#include "console/mouse.h"
#include "console/screen.h"
#include "editor/edit_memory.h"
#include "editor/text_lines.h"
#include "editor/wrap.h"

namespace tal::editor {
namespace {

// The character code Ctrl-Y produces.
constexpr int kCtrlY = 25;
// A column copy is refused beyond this size whatever far memory is free.
constexpr int kColumnCopyLimit = 65536;
// Far memory a copy leaves free beside the block: a column copy, and the
// middle lines of a stream copy.
constexpr int kColumnCopyReserve = 50000;
constexpr int kStreamCopyReserve = 40000;

// Cursor keys that mark with Shift held, and the keypad digits (Num Lock off)
// that a PC delivers for them as characters.
bool MarkingKey(int key) {
  switch (key) {
    case key::kCtrlLeft:
    case key::kCtrlRight:
    case key::kEnd:
    case key::kDown:
    case key::kPgDn:
    case key::kLeft:
    case key::kRight:
    case key::kHome:
    case key::kUp:
    case key::kPgUp:
      return true;
    default:
      // Keypad digits without 5, which moves nothing; the keypad's 0 and "." are paste and cut,
      // handled in FilterKey.
      return key >= '1' && key <= '9' && key != '5';
  }
}

// Maps a keypad digit to the cursor key printed on it, so the core moves the cursor as it would
// for that key; other keys pass unchanged.
int KeypadKey(int key) {
  switch (key) {
    case '1': return key::kEnd;
    case '2': return key::kDown;
    case '3': return key::kPgDn;
    case '4': return key::kLeft;
    case '6': return key::kRight;
    case '7': return key::kHome;
    case '8': return key::kUp;
    case '9': return key::kPgUp;
    default: return key;
  }
}

int Len(const std::string& s) { return static_cast<int>(s.size()); }

// Characters first ... first + count - 1 (1-based) of the line, as far as it
// has them.
std::string Slice(const std::string& line, int first, int count) {
  // substr clamps a count that runs past the line's end. For example, Slice("abcdef", 3, 2) is
  // "cd" and Slice("abc", 2, 10) is "bc".
  if (count <= 0 || first > Len(line)) return {};
  return line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count));
}

// The columns of a block on one line, [from, to]; to < from when the line is
// not in the block. A stream block's first and middle lines reach to the
// end of any window (INT_MAX).
std::pair<int, int> ColumnsOnLine(const Block& b, bool column, int line) {
  // {1, 0} is an empty range, so no column matches.
  if (line < b.startLine || line > b.endLine) return {1, 0};
  if (column || b.startLine == b.endLine) return {b.startCol, b.endCol};
  if (line == b.startLine) return {b.startCol, INT_MAX};
  if (line == b.endLine) return {1, b.endCol};
  return {1, INT_MAX};
}

bool InBlock(const Block& b, bool column, int line, int col) {
  const auto [from, to] = ColumnsOnLine(b, column, line);
  return col >= from && col <= to;
}

// The highlight is 0x70 unless the text already uses 0x70, in which case it is 0x07, so marked
// cells always differ from unmarked ones.
int HighlightAttr(int textAttr) { return textAttr == 0x70 ? 0x07 : 0x70; }

}  // namespace

BlockLayer::BlockLayer(std::function<void()> bell) : bell_(std::move(bell)) {}

void BlockLayer::Bell() const {
  if (bell_) bell_();
}

void BlockLayer::StartEditRun(EditState& state) {
  marking_ = false;
  newBlock_ = false;
  painted_ = {};
  // All zero means no block command has been given in this run; Paste checks blockStartLine for
  // this.
  state.blockStartLine = state.blockStartCol = state.blockEndLine = state.blockEndCol = 0;
  state.columnBlock = 0;
  state.blockShown = 0;
  state.pasteReady = paste_.ready ? -1 : 0;
}

void BlockLayer::StartMarking(EditState& state) {
  marking_ = true;
  newBlock_ = true;
  anchorLine_ = state.cursorLine;
  anchorCol_ = state.cursorCol;
  anchorScrollLine_ = state.scrollLine;
  anchorScrollCol_ = state.scrollCol;
  // Nonzero blockShown makes HighlightToRemove ask for a reprint once the marking ends.
  state.blockShown = -1;
}

void BlockLayer::ComputeBlock(const EditState& state) {
  if (newBlock_) {
    // The first marking move decides the kind: left or right keeps the cursor
    // on the anchor line (column block), up or down leaves it (stream block).
    columnMode_ = state.cursorLine == anchorLine_;
    painted_.valid = false;
    newBlock_ = false;
  }
  const int line = state.cursorLine, col = state.cursorCol;
  block_.startLine = std::min(line, anchorLine_);
  block_.endLine = std::max(line, anchorLine_);
  if (columnMode_) {
    block_.startCol = std::min(col, anchorCol_);
    // The cursor's own cell is excluded when it moves right. With anchor 5, moving right to 8
    // marks 5..7; moving left to 3 marks 3..5.
    block_.endCol = std::max(col - 1, anchorCol_);
  } else if (line < anchorLine_) {
    // Marked backwards, from the cursor's column on the upper line through the anchor's column.
    block_.startCol = col;
    block_.endCol = anchorCol_;
  } else {
    block_.startCol = anchorCol_;
    // The cursor's character is excluded, and a cursor at column 1 gives endCol 0, so the last
    // line contributes nothing.
    block_.endCol = col - 1;
  }
}

void BlockLayer::SwitchToStreamMode() {
  if (marking_) columnMode_ = false;
}

void BlockLayer::EndMarking(EditState& state) {
  if (!marking_) return;
  // No Repaint has run since marking began, so the block is computed here from the anchor and the
  // cursor.
  if (newBlock_) ComputeBlock(state);
  state.blockStartLine = block_.startLine;
  state.blockStartCol = block_.startCol;
  state.blockEndLine = block_.endLine;
  state.blockEndCol = block_.endCol;
  marking_ = false;
}

bool BlockLayer::HighlightToRemove(const EditState& state) const {
  return !marking_ && state.blockShown != 0;
}

void BlockLayer::WindowPrinted(EditState& state) {
  painted_.valid = false;
  // While marking, blockShown stays set. Clearing painted_ makes the next Repaint compare against
  // a window with nothing highlighted.
  if (!marking_) state.blockShown = 0;
}

// ---------------------------------------------------------------------------
// Key filter

void BlockLayer::FilterKey(int& key, bool shift, EditCore& core) {
  EditState& st = core.state;
  // shift is this call's own copy, so setting it changes only how this key is filtered.
  if (key == kAltPasteKey) {
    key = key::kIns;
    shift = true;
  }

  if (shift && MarkingKey(key)) {
    if (!marking_) StartMarking(st);
    // The key is left for the core, which moves the cursor; Repaint then extends the block.
    key = KeypadKey(key);
    return;
  }

  // When nothing is marked, only paste and Shift-Del are taken here; every other key reaches the
  // core untouched.
  if (!marking_ && key != kCtrlY) {
    // Shift-Ins, or Shift with the keypad 0 (Num Lock off).
    if (shift && (key == key::kIns || key == '0')) {
      Paste(core);
      key = kSwallowedKey;
    } else if (shift && key == '.') {
      // Shift-Del (the keypad Del with Shift) with nothing marked: a cut of
      // nothing, not a full stop typed into the text.
      key = kSwallowedKey;
    }
    return;
  }

  // Marking is on, or the key is Ctrl-Y.
  Block block = block_;
  bool column = columnMode_;
  if (key == kCtrlY) {
    const int line = st.cursorLine;
    // The whole cursor line, columns 1 to its length; an empty line gives endCol 0 and so a copy
    // of width 0.
    block = {line, 1, line, Len(core.lines[static_cast<std::size_t>(line)])};
    column = true;
  } else if (newBlock_) {
    ComputeBlock(st);
    block = block_;
    column = columnMode_;
  }
  st.blockStartLine = block.startLine;
  st.blockStartCol = block.startCol;
  st.blockEndLine = block.endLine;
  st.blockEndCol = block.endCol;

  const bool cut = key == '.' && shift;  // Shift with the keypad Del
  if (key == key::kCtrlIns || key == key::kDel || cut || key == kCtrlY) {
    st.columnBlock = column ? -1 : 0;
    // Del alone skips the copy. A refused copy swallows the key, so a cut deletes nothing and the
    // core does not act on Ctrl-Y.
    if (key != key::kDel && !Copy(block, column, core)) {
      marking_ = false;
      key = kSwallowedKey;
      return;
    }
    // Ctrl-Ins and Ctrl-Y are not swallowed and go on to the core.
    if (key == key::kDel || cut) {
      Delete(block, column, core);
      key = kSwallowedKey;
      st.changed = -1;
    }
    core.fullRedraw = true;
  }
  if (key == key::kEscape) key = kSwallowedKey;  // ends the marking, not the editor
  // Every key except F1 ends the marking here, a block command included.
  if (key != key::kF1) marking_ = false;
}

// ---------------------------------------------------------------------------
// Repaint

void BlockLayer::Repaint(const EditState& state) {
  if (!marking_) return;
  ComputeBlock(state);
  const int hi = HighlightAttr(state.textAttr);
  const Painted& was = painted_;
  // A cell counts as shown highlighted only if the last paint was valid, the cell lay in that
  // paint's window (by text line and column, so scrolled text keeps its state), and that block
  // held it.
  auto shownBefore = [&](int line, int col) {
    return was.valid && line >= was.scrollLine && line < was.scrollLine + was.rows &&
           col >= was.scrollCol && col < was.scrollCol + was.width &&
           InBlock(was.block, was.column, line, col);
  };

  bool hidden = false;
  for (int r = 0; r < state.rows; ++r) {
    const int line = state.scrollLine + r;
    const int row = state.topRow + r;
    int c = 0;
    while (c < state.width) {
      const bool now = InBlock(block_, columnMode_, line, state.scrollCol + c);
      if (now == shownBefore(line, state.scrollCol + c)) {
        ++c;
        continue;
      }
      // A run of cells that all change the same way.
      int end = c + 1;
      while (end < state.width) {
        const int col = state.scrollCol + end;
        const bool n = InBlock(block_, columnMode_, line, col);
        // The run stops at a cell whose new state differs or that needs no change, so each
        // PaintRect covers one run in one attribute.
        if (n != now || n == shownBefore(line, col)) break;
        ++end;
      }
      // The mouse is hidden only when something is painted, and only once per repaint.
      if (!hidden) {
        MouseHide();
        hidden = true;
      }
      PaintRect(row, state.leftCol + c, row, state.leftCol + end - 1, now ? hi : state.textAttr);
      c = end;
    }
  }
  if (hidden) MouseShow();
  painted_ = {true, block_, columnMode_, state.scrollLine, state.scrollCol, state.rows,
              state.width};
}

// ---------------------------------------------------------------------------
// Copy and delete

bool BlockLayer::Copy(const Block& block, bool column, EditCore& core) {
  EditState& st = core.state;
  const Lines& lines = core.lines;
  const int count = block.endLine - block.startLine + 1;
  auto line = [&](int n) -> const std::string& { return lines[static_cast<std::size_t>(n)]; };

  if (column) {
    // Clamped at 0 for a block of no columns, such as Ctrl-Y on an empty line. For example, 100
    // lines of width 80 weigh 8000.
    const int width = std::max(0, block.endCol - block.startCol + 1);
    const long long size = static_cast<long long>(count) * width;
    if (size + kColumnCopyReserve > LargestFreeFarBlock() || size > kColumnCopyLimit) {
      st.lowMemory = 1;
      st.blockStartLine = 0;
      // paste_ is untouched and no bell sounds, unlike a refused stream copy.
      return false;
    }
    PasteBuffer b;
    b.kind = PasteBuffer::Kind::kColumn;
    b.lineCount = count;
    b.width = width;
    b.startCol = block.startCol;
    b.endCol = block.endCol;
    for (int n = block.startLine; n <= block.endLine; ++n) {
      std::string record = Slice(line(n), block.startCol, width);
      // Counts only the characters the line had. With "abc", startCol 2 and width 5, the record is
      // "bc   " and the size grows by 2.
      b.size += Len(record);
      record.resize(static_cast<std::size_t>(width), ' ');
      b.records.push_back(std::move(record));
    }
    b.ready = true;
    paste_ = std::move(b);
    st.pasteReady = -1;
    return true;
  }

  PasteBuffer b;
  b.kind = PasteBuffer::Kind::kStream;
  b.lineCount = count;
  b.startCol = block.startCol;
  b.endCol = block.endCol;
  if (count == 1) {
    b.last = Slice(line(block.startLine), block.startCol, block.endCol - block.startCol + 1);
  } else {
    b.first = Slice(line(block.startLine), block.startCol, INT_MAX);
    b.last = Slice(line(block.endLine), 1, block.endCol);
    int middleBytes = 0;
    // Each middle line weighs its length plus 2.
    for (int n = block.startLine + 1; n < block.endLine; ++n) middleBytes += Len(line(n)) + 2;
    // Only a block with middle lines is tested, since only they are stored in bulk.
    if (count > 2 && middleBytes + kStreamCopyReserve > LargestFreeFarBlock()) {
      Bell();
      st.lowMemory = 1;
      st.blockStartLine = 0;
      st.pasteReady = 0;
      paste_ = PasteBuffer{};
      return false;
    }
    for (int n = block.startLine + 1; n < block.endLine; ++n) b.middle.push_back(line(n));
  }
  b.size = Len(b.first) + Len(b.last);
  // The two pieces are counted again inside the full lengths of the first and last lines.
  for (int n = block.startLine; n <= block.endLine; ++n) b.size += Len(line(n));
  b.ready = true;
  paste_ = std::move(b);
  st.pasteReady = -1;
  return true;
}

void BlockLayer::Delete(const Block& block, bool column, EditCore& core) {
  EditState& st = core.state;
  auto line = [&](int n) -> std::string& { return core.lines[static_cast<std::size_t>(n)]; };

  if (column) {
    const int width = block.endCol - block.startCol + 1;
    for (int n = block.startLine; n <= block.endLine; ++n) {
      std::string& text = line(n);
      // A line that ends before the block is left alone, and erase stops at a shorter line's end.
      if (width > 0 && block.startCol <= Len(text)) {
        text.erase(static_cast<std::size_t>(block.startCol - 1), static_cast<std::size_t>(width));
      }
      TrimTrailingBlanks(text);
    }
  } else if (block.startLine < block.endLine || block.endCol >= block.startCol) {
    // (A block marked backwards on one line is empty: joining its two ends
    // would repeat the characters between them.)
    std::string joined = Slice(line(block.startLine), 1, block.startCol - 1) +
                         Slice(line(block.endLine), block.endCol + 1, INT_MAX);
    line(block.startLine) = std::move(joined);
    st.lastLine = LastNonEmptyLine(core.lines);
    // Each deletion at startLine + 1 pulls the next block line up, so repeating it endLine -
    // startLine times removes them all.
    for (int n = block.startLine; n < block.endLine; ++n) DeleteLine(core, block.startLine + 1);
  }

  st.lastLine = LastNonEmptyLine(core.lines);
  st.cursorLine = block.startLine;
  st.cursorCol = block.startCol;
  // Scrolls no further than where the view stood when marking began, and never past the cursor.
  st.scrollLine = std::min(anchorScrollLine_, st.cursorLine);
  st.scrollCol = std::min(anchorScrollCol_, st.cursorCol);
  KeepCursorVisible(core);
  core.fullRedraw = true;
  if (st.wrapColumn != 0) {
    WordWrap(core, st.cursorLine);
    Reflow(core, st.cursorLine);
  }
}

// ---------------------------------------------------------------------------
// Paste

void BlockLayer::Paste(EditCore& core) {
  EditState& st = core.state;
  if (st.pasteReady == 0 || !paste_.ready) return;
  // The storage test runs before the check for a block command, so the bell can sound even when
  // nothing would be pasted.
  if (FreeStringStorage(core.lines) - kLowStorageBytes <= paste_.size) {
    Bell();
    st.lowMemory = 1;
    return;
  }
  if (st.blockStartLine == 0) return;  // no block command yet in this edit run
  if (paste_.kind == PasteBuffer::Kind::kColumn) {
    if (paste_.lineCount == 1) {
      PasteColumnLine(core);
    } else {
      PasteColumnLines(core);
    }
  } else if (st.wrapColumn != 0) {
    PasteStreamWrapped(core);
  } else {
    PasteStreamLines(core);
  }
  core.fullRedraw = true;
  st.changed = -1;
}

void BlockLayer::PasteColumnLine(EditCore& core) {
  EditState& st = core.state;
  std::string& line = core.lines[static_cast<std::size_t>(st.cursorLine)];
  const auto at = static_cast<std::size_t>(st.cursorCol - 1);
  // The record goes in at the cursor, padding a short line with blanks up to it and pushing any
  // text there to the right.
  if (line.size() < at) line.resize(at, ' ');
  line.insert(at, paste_.records.front());
  TrimTrailingBlanks(line);
  if (!line.empty()) st.lastLine = std::max(st.lastLine, st.cursorLine);
  if (st.wrapColumn != 0) WordWrap(core, st.cursorLine);
}

void BlockLayer::PasteColumnLines(EditCore& core) {
  EditState& st = core.state;
  const int col = st.cursorCol;
  int t = st.cursorLine;
  for (const std::string& record : paste_.records) {
    if (t >= core.maxLines()) break;  // targets from line maxLines on are skipped
    std::string* line = &core.lines[static_cast<std::size_t>(t)];
    bool overwritten = false;
    if (Len(*line) >= col) {
      // For example, with col 5 and width 4 the record may overwrite only when the line has at
      // least 8 leading blanks.
      if (LeadingBlanks(*line) < col + paste_.width - 1) {
        // Text left of the paste area's end: the record gets a line of its
        // own above it.
        if (!InsertLine(core, t, std::string())) break;
        // The inserted empty line now stands at t, and the old line has moved down one.
        line = &core.lines[static_cast<std::size_t>(t)];
      } else {
        // The paste area lies within the line's leading blanks.
        line->replace(static_cast<std::size_t>(col - 1), record.size(), record);
        overwritten = true;
      }
    }
    if (StringStorageLow(core.lines)) {
      Bell();
      st.lowMemory = 1;
      break;
    }
    // A line shorter than col gets blanks up to the column and then the record; an all-blank
    // record adds nothing.
    if (!overwritten && !IsBlankText(record)) {
      line->resize(std::max(line->size(), static_cast<std::size_t>(col - 1)), ' ');
      *line += record;
      TrimTrailingBlanks(*line);
    }
    st.lastLine = std::max(st.lastLine, t);
    ++t;
  }
  st.lastLine = LastNonEmptyLine(core.lines);
}

void BlockLayer::PasteStreamWrapped(EditCore& core) {
  EditState& st = core.state;
  auto line = [&](int n) -> std::string& { return core.lines[static_cast<std::size_t>(n)]; };
  std::string& cursorLine = line(st.cursorLine);
  // The text from the cursor on is held back and put after the last piece.
  std::string tail = Slice(cursorLine, st.cursorCol, INT_MAX);
  if (Len(cursorLine) >= st.cursorCol) cursorLine.erase(static_cast<std::size_t>(st.cursorCol - 1));

  int t = st.cursorLine;
  bool full = false;  // every line in use: the rest is appended to line t
  auto place = [&](std::string piece) {
    piece.append(static_cast<std::size_t>(SentenceGap(piece)), ' ');
    // A piece starting with a non-blank continues the current paragraph on line t. An empty piece,
    // or one starting with a blank, gets a line of its own after t.
    if (full || (!piece.empty() && piece.front() != ' ')) {
      line(t) += piece;
      if (!line(t).empty()) st.lastLine = std::max(st.lastLine, t);
      return;
    }
    // Once a line cannot be inserted, full stays set and every later piece is appended to line t.
    if (t >= core.maxLines() || !InsertLine(core, t + 1, piece)) {
      full = true;
      line(t) += piece;
      return;
    }
    ++t;
    if (piece.empty()) {
      // An empty line ends the paragraph: the text after it starts a new one.
      if (t >= core.maxLines() || !InsertLine(core, t + 1, std::string())) {
        full = true;
        return;
      }
      ++t;
    }
  };
  if (paste_.lineCount > 1) {
    place(paste_.first);
    for (const std::string& middle : paste_.middle) place(middle);
  }
  line(t) += paste_.last + tail;
  TrimTrailingBlanks(line(t));
  st.lastLine = LastNonEmptyLine(core.lines);
  // The paragraph from the cursor line on is laid out again for the margin.
  Reformat(core, st.cursorLine);
}

void BlockLayer::PasteStreamLines(EditCore& core) {
  EditState& st = core.state;
  std::vector<std::string> pieces;
  if (paste_.lineCount > 1) {
    // The first piece is preceded by blanks up to its old start column, so it stands where it
    // stood.
    pieces.push_back(std::string(static_cast<std::size_t>(std::max(0, paste_.startCol - 1)), ' ') +
                     paste_.first);
    pieces.insert(pieces.end(), paste_.middle.begin(), paste_.middle.end());
    // An endCol of 0 means the last line held none of the block, so no line is added for it.
    if (paste_.endCol >= 1) pieces.push_back(paste_.last);
  } else {
    // One line: its marked columns, standing where they stood.
    pieces.push_back(std::string(static_cast<std::size_t>(std::max(0, paste_.startCol - 1)), ' ') +
                     paste_.last);
  }
  int t = st.cursorLine;
  for (std::string& piece : pieces) {
    if (t > core.maxLines()) break;
    TrimTrailingBlanks(piece);
    // The pieces become new lines at the cursor, pushing the cursor line down. A piece that cannot
    // be inserted is dropped, and the next one tries the same line.
    if (InsertLine(core, t, std::move(piece))) ++t;
  }
  st.lastLine = LastNonEmptyLine(core.lines);
}

}  // namespace tal::editor
