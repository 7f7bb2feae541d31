// The drop user list (main menu item 3): the callers who have a record in
// DROPUSER.DBF, ten at a time in the order of DROPUSER.NDX, in which the
// sysop corrects a caller's drop count (Enter) or deletes the caller's drop
// record (Del).
//
// The window (rows 7-22, columns 18-47, on light grey):
//   row 8       "USER'S WHO DROP CARRIER"
//   rows 9, 20  the joining lines
//   rows 10-19  the page: a name a row at column 21, the bar at column 20,
//               the check mark of Enter and Del at column 19
//   row 21      the key help, DEL and ENTER blinking
//
// The page is at most ten keys read from DROPUSER.NDX. Only a full page
// scrolls or pages; on a shorter one the moves only change the current row.
//
// Every table failure ends the program through FatalExit.
#pragma once

namespace tal {

class SetupApp;

// Opens the table and its two indexes with app.openMode, runs the list until
// Escape, a deletion or an empty table, and closes them again.
void EditDropUsers(SetupApp& app);

}  // namespace tal
