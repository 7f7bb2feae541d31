// Keyboard and input operations: reading keys, peeking, the single-line
// field editor and the multi-column pick list.
//
// Keys come from the terminal (through the decoder of keys.h) or, on the
// memory back-end, from a scripted queue. Every key carries its own Shift
// state; ShiftPressed reports that of the key last read or peeked.
//
// While waiting for a key the page is sent to the terminal and the clock is
// advanced (about every 55 ms). On the memory back-end nothing ever waits:
// when the script has run out, a key read returns Escape (27), so a program
// without a keyboard can neither hang nor spin.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/keys.h"

namespace tal {

// Waits for a key and returns its code (never 0, never a mouse code).
int ReadKey();
// The next key without removing it, 0 when none is waiting. A key that has
// only partly arrived (the start of an escape sequence) is not yet waiting.
int KeyPeek();
// Takes a waiting key, 0 when none is waiting.
int ReadKeyNoWait();
// Discards every key already waiting, then waits for a key or, when the
// mouse is active, a press of exactly one button: 1000 left, 1001 right,
// 1002 middle, with the pressed cell in row and col (left unchanged for a key).
int WaitKeyOrClick(int& row, int& col);
// -1 when the key last read or peeked came with Shift held, else 0.
int ShiftPressed();

// Edits text in place on screen row row from column col (the field is as wide
// as text). Flags are true when non-zero. Insert mode starts on when the
// cursor shape found on entry is tall (end - start >= 4); Ins toggles it and
// the shape. Inside the field: Backspace and Del delete (cells move with their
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

// Highlight-bar choice over items (item 1 is items[0]; all of the first
// item's width). count is the item count on entry and the current item on
// return; code is the ending key (a character, or minus the scan code). On
// entry code = 3 resumes the previous call's list exactly as it was left
// (start and count are then not read; without a previous call nothing is
// done). rowsPerColumn x columns items per page, gap blanks between columns.
void PickList(std::span<const std::string> items, int start, int& count, int& code,
              int normalAttr, int barAttr, int rowsPerColumn, int columns, int gap, int top,
              int left);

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
// Empties the script, the waiting keys and the Shift state.
void ClearInput();
// Whether anything of the script is left.
bool InputPending();

}  // namespace tal
