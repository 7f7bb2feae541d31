// Keyboard and input operations: reading keys, peeking, the single-line
// field editor and the multi-column pick list.
//
// Keys come from the terminal (through the decoder of keys.h) or, on the
// memory back-end, from a scripted queue. Every key carries its own Shift
// state and whether it came from pasted text; ShiftPressed and KeyPasted
// report those of the key last read or peeked.
//
// While waiting for a key the page is sent to the terminal and the clock is
// advanced (about every 55 ms). On the memory back-end nothing ever waits:
// when the script has run out, a key read returns Escape (27), so a program
// without a keyboard can neither hang nor spin.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"

namespace tal {

// Waits for a key and returns its code (never 0, never a mouse code;
// key::kHangUp once the program is to end).
int ReadKey();
// The next key without removing it, 0 when none is waiting. A key that has
// only partly arrived (the start of an escape sequence) is not yet waiting.
int KeyPeek();
// Takes a waiting key, 0 when none is waiting.
int ReadKeyNoWait();
// Waits, taking nothing, until a key is waiting or the mouse buttons change
// (the screen and the clock kept up meanwhile), for a loop that peeks at keys
// and watches the mouse. False when no input will ever come (the memory
// back-end's script has run out): the loop should end then.
bool WaitForInput();
// Discards every key already waiting, then waits for a key or, when the
// mouse is active, a press of exactly one button: 1000 left, 1001 right,
// 1002 middle, with the pressed cell in row and col (left unchanged for a key).
int WaitKeyOrClick(int& row, int& col);
// Ending on a hang-up. After DeferEnd, a hang-up (SIGHUP, or the terminal's
// input ending) and SIGTERM no longer end the process where it stands: the
// program is told at its next wait for input, where no write of its own is
// half done. From then on ReadKey and WaitKeyOrClick return key::kHangUp at
// once, KeyPeek and ReadKeyNoWait find no key and WaitForInput is false, so
// that every loop ends and the program leaves through its own way out.
// Without DeferEnd a hang-up ends the process as the signal does.
void DeferEnd();
// The signal that asked the program to end (SIGHUP also for input that has
// ended, SIGTERM), 0 while none has.
int EndSignal();
// As if signal had arrived (the memory back-end's hang-up in tests). Cleared
// again by ClearInput.
void RequestEnd(int signal);

// -1 when the key last read or peeked came with Shift held, else 0.
int ShiftPressed();
// -1 when the key last read or peeked is a character of text pasted through
// the terminal (bracketed paste), else 0. A reader that must not take pasted
// text as commands (the text editor) asks it as it asks ShiftPressed.
int KeyPasted();

// ---------------------------------------------------------------------------
// Field editor rules
//
// EditField edits text in place on screen row row from column col (the field
// is as wide as text). Flags are true when non-zero. Insert mode starts on
// when the cursor shape found on entry is tall (end - start >= 4); Ins
// toggles it and the shape. Inside the field: Backspace and Del delete (cells move with their
// attributes), Home and End move, Alt-C blanks the field, Alt-R brings back
// the text of entry, numericOnly admits only - + . E e 0-9, upperCase types
// a-z as A-Z. The call ends on Enter, Escape, Tab and the other codes 1-31,
// Backspace in the first cell, typing into the last cell, Left in the first
// cell, Right in the last, any other extended key, and (with a mouse) a
// press outside the field (1000-1002, the cell in row and col). On the end:
// text = the field as shown, usedLen = up to its last non-blank, exitCode,
// cursorCol; the field is painted in doneAttr and the entry cursor shape is
// back. An empty text returns at once without touching any out-argument.
void EditField(std::string& text, int& usedLen, int& exitCode, int numericOnly, int upperCase,
               int doneAttr, int editAttr, int& row, int& col, int& cursorCol);

// The field editor as an object: it holds the field's text, cursor and
// insert mode and follows the rules above. Draw() puts the text on the page;
// nothing is read back from the page, so a window drawn over the field and
// taken away again costs the field nothing. RunField is the modal loop that
// feeds it keys, clicks and the clock. Pre: text is not empty.
struct FieldStyle {
  bool numericOnly = false;  // only - + . E e 0-9 are typed
  bool upperCase = false;    // a-z are shown and typed as A-Z
  int editAttr = 0x70;       // while editing
  int doneAttr = 0x07;       // once the edit has ended
};

class FieldEditor {
 public:
  FieldEditor(int row, int col, std::string text, const FieldStyle& style);

  int row() const { return row_; }
  int firstCol() const { return col_; }
  int lastCol() const { return col_ + static_cast<int>(text_.size()) - 1; }
  // The field as shown (upper-cased when the style says so).
  const std::string& text() const { return text_; }
  // Up to the last non-blank character, 0 for a blank field.
  int usedLength() const;
  // Screen column of the cursor; SetCursorCol keeps it inside the field.
  int cursorCol() const { return col_ + cursor_; }
  void SetCursorCol(int col);
  bool insert() const { return insert_; }
  void SetInsert(bool insert) { insert_ = insert; }

  // The text in the edit attribute.
  void Draw() const;
  // The field painted in the done attribute, characters untouched.
  void DrawDone() const;
  // The terminal cursor on the cursor cell, its shape telling insert from
  // overtype.
  void PlaceCursor() const;
  // One key by the rules above: true when the edit goes on, false when the
  // key ends it (the key is then the exit code).
  bool HandleKey(int code);
  // A press of button code (1000-1002) on cell (row, col): a left press
  // inside the field moves the cursor there (true); any other ends the edit.
  bool HandleClick(int code, int row, int col);

 private:
  int row_, col_;
  std::string text_;
  std::string entry_;  // brought back by Alt-R
  int cursor_ = 0;     // 0-based within the field
  bool insert_ = false;
  FieldStyle style_;
};

// Edits until a key or a click ends the edit, then paints the field in the
// done attribute and returns the ending code; for a click row and col receive
// the pressed cell. The cursor shape found on entry is back on return.
int RunField(FieldEditor& field, int& row, int& col);

// Highlight-bar choice over items (item 1 is items[0]; all of the first
// item's width). count is the item count on entry and the current item on
// return; code is the ending key (a character, or minus the scan code). On
// entry code = 3 resumes the previous call's list exactly as it was left
// (start and count are then not read; without a previous call nothing is
// done). rowsPerColumn x columns items per page, gap blanks between columns.
void PickList(std::span<const std::string> items, int start, int& count, int& code,
              int normalAttr, int barAttr, int rowsPerColumn, int columns, int gap, int top,
              int left);

// Where a pick list stands and how it looks: rowsPerColumn x columns slots
// from (top, left), gap blanks between columns.
struct PickLayout {
  int top = 1, left = 1;
  int rowsPerColumn = 1, columns = 1, gap = 0;
  int normalAttr = 7, barAttr = 0x70;
};

// The pick list as an object: its items, the item under the bar and the
// first item of the page shown. Every slot is as wide as the first item.
// RunPickList is the modal loop; the list stays as it was left, so a later
// run goes on from there. Pre: items is not empty, rowsPerColumn and
// columns are at least 1.
class ListPicker {
 public:
  // start is put into 1 ... items.size(); its page is the one shown.
  ListPicker(std::span<const std::string> items, int start, const PickLayout& layout);

  // The item under the bar, 1-based.
  int choice() const { return current_; }
  int firstShown() const { return firstShown_; }
  int count() const { return static_cast<int>(items_.size()); }

  // The page of items, the chosen one under the bar; empty slots blank.
  void Draw() const;
  // Up, Down, Left and Right move the bar (true); any other key ends the
  // choice (false).
  bool HandleKey(int code);

 private:
  int PerPage() const { return layout_.rowsPerColumn * layout_.columns; }
  void ShowCurrent();

  std::vector<std::string> items_;
  PickLayout layout_;
  int width_ = 0;
  int current_ = 1;
  int firstShown_ = 1;
};

// Draws and reads keys until one ends the choice; returns that key.
int RunPickList(ListPicker& list);

// ---------------------------------------------------------------------------
// Scripted input for the memory back-end (tests). On the terminal back-end
// the script is read first, before the terminal.

// A key that is already waiting (typed before the program looks).
void QueueKey(int code, bool shift = false);
// Bytes as a terminal sends them, decoded at once (an ESC at the end is the
// Escape key).
void QueueInput(std::string_view bytes);
// The mouse pointer moves to (row, col) with the given buttons down (1 left,
// 2 right, 4 middle), as a report from the terminal.
void QueueMouse(int row, int col, int buttons);
// What follows is typed only once the program waits: non-waiting reads
// (KeyPeek, ReadKeyNoWait) and the discard of WaitKeyOrClick stop here.
void QueuePause();
// A pause at which call runs once the program waits there, to read the page
// as the program shows it while it waits (a window that is gone again by the
// time the program returns).
void QueueWaitCall(std::function<void()> call);
// Empties the script, the waiting keys, the Shift state and an end asked
// for with RequestEnd.
void ClearInput();
// Whether anything of the script is left.
bool InputPending();

}  // namespace tal
