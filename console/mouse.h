// The mouse, as the programs see a mouse driver: inactive (every operation
// does nothing and reports zeros) until MouseInit finds one. On a terminal
// the "driver" is the terminal's mouse reporting, switched on by MouseInit;
// on the memory back-end it is the scripted input of QueueMouse (input.h).
//
// Driver units: a text cell is 8 units wide in 80-column modes and 8 units
// high (7 only on a colour display of type 4 or higher with 44 rows or more
// under DOS 10 or later, which a 25-row page never is).
#pragma once

#include "console/keys.h"

namespace tal {

// present = -1 when a mouse answered (and mousePresent is set), else 0. On a
// terminal it switches the terminal's mouse reporting on; a terminal that
// cannot report the mouse (the Linux console, VT terminals) has no mouse. The
// memory back-end always has one (the test script's). Called once the console
// session has started, so that the session knows where reports come from.
void MouseInit(int& present);
bool MousePresent();

// Pointer visibility counter as the driver keeps it (shown at 0, hidden
// below). The terminal draws its own pointer, so this has no visible effect.
void MouseShow();
void MouseHide();
bool MousePointerShown();

// 1-based text cell of the pointer and the button bits (1 left, 2 right,
// 4 middle); zeros without a mouse.
void MouseState(int& col, int& row, int& buttons);
void MouseStatePixels(int& x, int& y, int& buttons);
// button 1 left, 2 right, 3 middle: status = the buttons down now, count =
// presses of that button since the last call, (x, y) where the last of them
// was, in driver units.
void MouseButtonPress(int button, int& status, int& count, int& x, int& y);
// Keeps the pointer inside the text rectangle.
void MouseRange(int top, int left, int bottom, int right);

int MouseCellWidth();
int MouseCellHeight();

// The input layer passes each mouse report here; ignored without a mouse.
void ApplyMouseReport(const MouseReport& report);
// Back to no mouse (program start state).
void ResetMouse();

}  // namespace tal
