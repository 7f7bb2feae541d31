#pragma once
// The editing core's key actions on the text: typing, Backspace, Delete,
// Enter, Tab and Shift-Tab, the line keys Ctrl-Y and Ctrl-N, Ctrl-P, Ins, and
// all cursor movement with its scroll decisions. The model changes the lines
// and the EditState and says what the screen must do about it (ScreenWork);
// it never touches the screen, so every rule is tested on the text alone. The
// view (edit_text.h) turns the work into cell operations.

#include <functional>
#include <string>

#include "editor/edit_state.h"

namespace tal::editor {

// Typing stops in a line of this many characters and at this column.
inline constexpr int kMaxLineLength = 256;
// The cursor column never goes beyond this by the arrow keys.
inline constexpr int kMaxCursorCol = 255;

// What the screen must do after a key, besides a full redraw
// (EditCore::fullRedraw, which covers everything below). Lines and columns
// are those of the text; the view finds their cells.
struct ScreenWork {
  // The window's contents move up (> 0: the rows uncovered at the bottom are
  // printed) or down (< 0: the rows uncovered at the top) by this many rows.
  int scrollRows = 0;
  // The contents move left (> 0: columns uncovered at the right) or right
  // (< 0: at the left) by this many columns.
  int scrollCols = 0;
  // A line printed again in its row: from line column printFrom (at least
  // the window's first column) for printCount cells, 0 = to the window's
  // right edge. printLine 0: none.
  int printLine = 0;
  int printFrom = 0;
  int printCount = 0;
  // Ctrl-Y: the row of the window that showed the deleted line, painted in
  // the highlight attribute for a tick before the redraw; 0 = none.
  int flashRow = 0;
  bool help = false;         // F1: the help window
  bool cursorShape = false;  // Ins: the cursor shape follows the insert mode
  // The cursor moved to another line by a move that crosses a line end
  // (Left at column 1, Right past the margin, a word move): a column block
  // being marked becomes a stream block.
  bool lineCrossed = false;
};

class EditModel {
 public:
  // Pre: lines holds maxLines + 1 elements (at least 2).
  EditModel(Lines& lines, EditState& state);

  EditCore& core() { return core_; }
  const EditCore& core() const { return core_; }
  EditState& state() { return state_; }
  int maxLines() const { return core_.maxLines(); }

  // Start of a pass: remembers the cursor line (L0) and clears keyIgnored.
  void BeginPass();
  // Acts on one key (a character 1-255, or minus the scan code of an
  // extended key; 0 does nothing). takeNext(code) takes the next waiting key
  // when it is code and says whether it did: a second Up, Down, Left or
  // Right already waiting moves the cursor two places. Returns false for a
  // key the editor does not act on (keyIgnored is then -1).
  bool Act(int key, const std::function<bool(int)>& takeNext);
  // After a character key: the free-storage test (StringStorageLow,
  // edit_memory.h). True when the bell must sound (lowMemory is then 1).
  bool CheckStorage();
  // End of the key's work: when the cursor has left line L0 and L0 was
  // touched, L0 loses its trailing blanks.
  void EndPass();

  // Keeps the cursor inside the window by moving the window; each change
  // requests a full redraw.
  void KeepVisible();

  // The screen work since the last TakeWork (fullRedraw stays in the core).
  ScreenWork TakeWork();
  const ScreenWork& work() const { return work_; }

  // The typing threshold: character codes from it on are typed (32, or 0
  // for the one key after Ctrl-P).
  int threshold() const { return threshold_; }
  bool touched() const { return touched_; }

  // The key actions, also called by the block layer.
  void Type(char c);
  void Backspace();
  void Delete();
  void Enter();
  void Tab();
  void BackTab();
  void DeleteCursorLine();  // Ctrl-Y
  void InsertEmptyLine();   // Ctrl-N
  void ToggleInsert();      // Ins
  void Up(int count);
  void Down(int count);
  void Left(const std::function<bool(int)>& takeNext);
  void Right(const std::function<bool(int)>& takeNext);
  void WordLeft();
  void WordRight();
  void Home();
  void End();
  void PageUp();
  void PageDown();
  void FirstPage();  // Ctrl-PgUp
  void LastPage();   // Ctrl-PgDn

 private:
  std::string& CursorText() { return lines_[static_cast<std::size_t>(state_.cursorLine)]; }
  int CursorLength() { return static_cast<int>(CursorText().size()); }
  // The cursor line's visible part printed again.
  void PrintVisible();
  // Scrolls the window up or down so that the cursor line is in it, with
  // the rectangle scroll of the arrow keys.
  void ScrollToCursorLine();

  Lines& lines_;
  EditState& state_;
  EditCore core_;
  ScreenWork work_;
  int threshold_ = 32;
  bool touched_ = false;
  int passLine_ = 0;  // L0
};

}  // namespace tal::editor
