/*
 * Draws stacked pop-up message windows and reads the answer. MsgWindowStack::Open sizes and places
 * a window and saves the screen area under it and its shadow. It then draws the frame, the wrapped
 * text, hot-key labels and highlighted words. Close restores the most recently saved area, so
 * windows must close in the reverse order of opening. MessagePrompt and InputDialog each open one
 * window, read a key, a press or an edited value, and close the window. DialogKeyReader turns a
 * press inside the window into the key written under the pointer.
 */
#include "console/dialogs.h"

#include <algorithm>
#include <cstdlib>

#include "console/input.h"
#include "console/mouse.h"
#include "dos/dates.h"
#include "dos/strings.h"

namespace tal {
namespace {

constexpr int kDefaultWidth = 70;
constexpr int kMaxLines = 23;
constexpr int kLimitAttr = 143;
constexpr int kFieldAttr = 112;
constexpr int kHeldFirstPauseTicks = 4;
constexpr int kLeftPress = 1000;

// The words of a comma-separated list, empty words dropped.
std::vector<std::string_view> Words(std::string_view list) {
  // Example: "a,,b," gives {"a", "b"}.
  std::vector<std::string_view> words;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view word = list.substr(0, comma);
    if (!word.empty()) words.push_back(word);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return words;
}

int TextLength(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

ColourTable::ColourTable(bool colour) : colour_(colour) {
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      // In colour the attribute is bg * 16 + fg. Without colour, every pair with background 7
      // becomes 112 and every other pair becomes 15, whatever the foreground.
      const int attr = colour ? bg * 16 + fg : (bg == 7 ? 112 : 15);
      attrs_[static_cast<std::size_t>(bg * 16 + fg)] = static_cast<std::uint8_t>(attr);
    }
  }
}

std::vector<std::string> WrapText(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (width < 1) return lines;
  const std::size_t n = text.size();
  const std::size_t w = static_cast<std::size_t>(width);
  std::size_t p = 0;  // start of the next line, 0-based
  // At most 23 lines are produced; text beyond them is dropped.
  while (p < n && static_cast<int>(lines.size()) < kMaxLines) {
    if (n - p <= w) {
      lines.emplace_back(text.substr(p));
      break;
    }
    // The character just past a full line: a blank there ends the line
    // exactly; otherwise step back to the last blank inside the line.
    std::size_t q = p + w;
    while (q > p && text[q] != ' ') --q;
    // No blank inside the line, so it is split hard at width characters. Example: "hello world
    // foo" at width 8 gives "hello", "world" and "foo", each blank at a break being consumed.
    if (q == p) {
      lines.emplace_back(text.substr(p, w));
      p += w;
    } else {
      lines.emplace_back(text.substr(p, q - p));
      p = q + 1;
    }
  }
  return lines;
}

// The result is used as a 1-based column, with 0 meaning no match.
int FindWord(std::string_view line, std::string_view word) {
  return InstrWild(1, std::string(line), std::string(word));
}

MsgWindowStack::MsgWindowStack(const ColourTable& colours, std::function<void()> endProgram)
    : colours_(colours), endProgram_(std::move(endProgram)) {}

bool MsgWindowStack::Open(const MsgWindowRequest& request, WindowRect& rect) {
  // A width of 0 means 70. The width is then capped at the text length and raised to minWidth, so
  // minWidth wins over a short text.
  int width = request.width == 0 ? kDefaultWidth : request.width;
  width = std::min(width, TextLength(request.text));
  width = std::max(width, request.minWidth);
  const std::vector<std::string> lines = WrapText(request.text, width);
  const int lineCount = static_cast<int>(lines.size());

  // A negative top asks for that exact position (left by its absolute value). Otherwise the window
  // is centred; for example, width 30 gives left (78 - 30) / 2 = 24.
  if (request.top < 0) {
    rect.top = -request.top;
    rect.left = std::abs(request.left);
  } else {
    rect.top = std::max(1, (kScreenRows - lineCount - 2) / 2 - 1);
    rect.left = std::max(1, (78 - width) / 2);
  }
  // Two frame rows plus any extra rows below the text (InputDialog asks for one for its field);
  // one line with no extras gives bottom = top + 2.
  rect.bottom = rect.top + request.extraRows + lineCount + 1;
  rect.right = rect.left + width + 1;
  rect.textWidth = width;

  // A full stack shows the limit text at the top left, ends the program through the callback and
  // opens nothing; callers turn the false result into Escape (27).
  if (Depth() == kLevels) {
    PrintAt(kLimitText, 1, 1, kLimitAttr);
    UpdateScreen();
    if (endProgram_) endProgram_();
    return false;
  }

  // The shadow lies one row below and two columns right of the window; the
  // page ends it at row 25 and column 80.
  Level level;
  level.top = rect.top;
  level.left = rect.left;
  level.bottom = std::min(rect.bottom + 1, kScreenRows);
  level.right = std::min(rect.right + 2, kScreenCols);
  level.cells.resize(
      static_cast<std::size_t>(RectCells(level.top, level.left, level.bottom, level.right)));
  // The area is saved before any drawing, so Close brings back exactly what lay under the window
  // and its shadow.
  SaveRect(level.top, level.left, level.bottom, level.right, level.cells);
  levels_.push_back(std::move(level));

  const int k = request.background;
  if (rect.top + 1 <= kScreenRows && rect.left + 2 <= kScreenCols) {
    PaintRect(rect.top + 1, rect.left + 2, std::min(rect.bottom + 1, kScreenRows),
              std::min(rect.right + 2, kScreenCols), kShadowAttr);
  }
  FillRect(rect.top, rect.left, rect.bottom, rect.right, colours_(15, k), ' ');
  DrawBox(rect.top, rect.left, rect.bottom, rect.right, kSingleFrame,
          k == 7 ? colours_(0, 7) : colours_(7, k));

  const std::vector<std::string_view> hotKeys = Words(request.hotKeys);
  const std::vector<std::string_view> highlights = Words(request.highlights);
  for (int i = 0; i < lineCount; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    const int row = rect.top + 1 + i;
    PrintAt(line, row, rect.left + 1, colours_(15, k));
    for (const std::string_view word : hotKeys) {
      // Each hot key and each highlight is marked at one match per line, because FindWord is
      // called once for each.
      const int at = FindWord(line, word);
      // The label shows the line's own characters where "?" matched.
      if (at > 0) DrawHotKeyLabel(colours_, line.substr(static_cast<std::size_t>(at - 1), word.size()),
                                  row, rect.left + at, k);
    }
    for (const std::string_view word : highlights) {
      const int at = FindWord(line, word);
      if (at > 0) PrintAt(line.substr(static_cast<std::size_t>(at - 1), word.size()), row,
                          rect.left + at, colours_(11, k));
    }
  }
  return true;
}

void MsgWindowStack::Close() {
  if (levels_.empty()) return;
  const Level& level = levels_.back();
  RestoreRect(level.top, level.left, level.bottom, level.right, level.cells);
  levels_.pop_back();
}

// Example: "(Y)es" is drawn in the word colour, then "(" and ")" in grey and "Y" in the key
// colour. For "(F1)", word[2] is not ")", so "F1" is the key. On a red background the word and key
// colours change so they stay visible. A word shorter than three characters gets only the word
// colour.
void DrawHotKeyLabel(const ColourTable& colours, std::string_view word, int row, int col, int k) {
  const bool red = k == 4;
  const int wordAttr = red ? colours(14, 4) : colours(4, k);
  const int parenAttr = colours(7, k);
  const int keyAttr = red ? colours(11, 4) : colours(14, k);
  PrintAt(word, row, col, wordAttr);
  if (word.size() < 3) return;
  PrintAt(word.substr(0, 1), row, col, parenAttr);
  const bool twoCharKey = word[2] != ')';
  const std::size_t keyLength = twoCharKey ? 2 : 1;
  PrintAt(word.substr(1, keyLength), row, col + 1, keyAttr);
  if (word.size() > keyLength + 1) {
    PrintAt(word.substr(keyLength + 1, 1), row, col + 1 + static_cast<int>(keyLength), parenAttr);
  }
}

// Scans leftward from the pressed column, stopping before the frame column. "F" plus a digit gives
// minus the digit's code minus 10 ("F1" gives -59). A capital letter gives its code, or its
// control code after "^" ("^C" gives 3). A blank or a character above 128 gives 0, and reaching
// the frame returns pressCode.
int KeyAtPress(int row, int col, int left, int pressCode) {
  const std::string text = ScreenRowText(row);
  for (int c = col; c > left; --c) {
    const unsigned char ch = static_cast<unsigned char>(text[static_cast<std::size_t>(c - 1)]);
    const unsigned char next =
        c < kScreenCols ? static_cast<unsigned char>(text[static_cast<std::size_t>(c)]) : 0;
    const unsigned char before =
        c > 1 ? static_cast<unsigned char>(text[static_cast<std::size_t>(c - 2)]) : 0;
    if (ch == 'F' && next >= '0' && next <= '9') return -static_cast<int>(next) - 10;
    if (ch >= 'A' && ch <= 'Z') return before == '^' ? ch - 64 : ch;
    if (ch == ' ' || ch > 128) return 0;
  }
  return pressCode;
}

int DialogKeyReader::ReadKeyOrClick(int top, int left, int bottom, int right) {
  int code = 0;
  int row = 0;
  int col = 0;
  // While the button stays down, the first repeat waits four ticks and later ones poll at once, so
  // a held press repeats kLeftPress without waiting for a new event.
  if (lastWasPress_) {
    if (!heldLookDone_) {
      PauseTicks(kHeldFirstPauseTicks);
      heldLookDone_ = true;
    }
    // Reports that have arrived meanwhile bring the button state up to date.
    KeyPeek();
    int buttons = 0;
    MouseState(col, row, buttons);
    if (buttons != 0) code = kLeftPress;
  }
  if (code == 0) {
    code = WaitKeyOrClick(row, col);
    heldLookDone_ = false;
  }
  // Codes 1000-1002 are treated as presses. Lower-case letters are raised so that "y" and "Y" are
  // the same answer.
  lastWasPress_ = code >= 1000 && code <= 1002;
  if (code >= 'a' && code <= 'z') code -= 32;
  if (lastWasPress_ && row >= top && row <= bottom && col >= left && col <= right) {
    return KeyAtPress(row, col, left, code);
  }
  return code;
}

int MessagePrompt(MsgWindowStack& stack, DialogKeyReader& reader, std::string_view hotKeys,
                  std::string_view highlights, std::string_view text, int width, int background) {
  if (width == 0) width = TextLength(text);
  MsgWindowRequest request;
  request.hotKeys = hotKeys;
  request.highlights = highlights;
  request.text = text;
  request.width = width;
  request.minWidth = width;
  request.background = background;
  WindowRect rect;
  // 27 stands for Escape when the window could not open.
  if (!stack.Open(request, rect)) return 27;
  const int key = reader.ReadKeyOrClick(rect.top, rect.left, rect.bottom, rect.right);
  stack.Close();
  return key;
}

namespace {
constexpr int kCtrlC = 3;
}  // namespace

int InputDialog(MsgWindowStack& stack, const InputDialogRequest& request, std::string& value) {
  const int savedRow = CursorRow();
  const int savedCol = CursorColumn();
  MsgWindowRequest window;
  window.hotKeys = request.hotKeys;
  window.highlights = request.highlights;
  window.text = request.heading;
  window.extraRows = 1;
  window.width = request.width;
  // Leaves room for the label, the current value and two more columns.
  window.minWidth = TextLength(request.label) + TextLength(value) + 2;
  window.background = request.background;
  WindowRect rect;
  if (!stack.Open(window, rect)) {
    value.clear();
    return 27;
  }
  const ColourTable& colours = stack.Colours();
  const int row = rect.bottom - 1;
  // Centres label plus value in the text width; for example, width 40, label 10 and value 6 place
  // the label 12 columns in.
  const int labelCol =
      rect.left + 1 + (rect.textWidth - TextLength(request.label) - TextLength(value)) / 2;
  PrintAt(request.label, row, labelCol, colours(15, request.background));
  const int fieldRow = row;
  const int fieldCol = labelCol + TextLength(request.label);
  int cursorCol = fieldCol;
  int usedLength = 0;
  int exitCode = 0;
  MouseShow();
  SetCursor(true);
  do {
    // The field editor hands a press outside the field back through its row
    // and column: the field itself stays where it is.
    int pressRow = fieldRow;
    int pressCol = fieldCol;
    EditField(value, usedLength, exitCode, request.numericOnly ? 1 : 0, request.upperCase ? 1 : 0,
              kFieldAttr, kFieldAttr, pressRow, pressCol, cursorCol);
    // The field editor returns at once from an empty field; the dialog then
    // waits for Enter or Escape alone.
    if (value.empty()) exitCode = ReadKey();
  } while (exitCode != 13 && exitCode != 27 && exitCode != key::kHangUp &&
           !(request.ctrlCLeaves && exitCode == kCtrlC));
  // Escape discards the edited value, so the caller sees an empty string with code 27.
  if (exitCode == 27) value.clear();
  MouseHide();
  // The cursor position and mouse are restored before the window's area is, leaving the screen as
  // the dialog found it.
  MoveCursor(savedRow, savedCol);
  SetCursor(false);
  stack.Close();
  return exitCode;
}

}  // namespace tal
