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
// A changed count or a deletion is on disk, record and keys, before the list
// is drawn again. A table failure ends the list and comes back as its
// outcome, the handles and locks released.
#pragma once

#include "setup/app.h"

namespace tal {

// Opens the table and its two indexes with app.openMode, runs the list until
// Escape, a deletion or an empty table, and closes them again.
Outcome EditDropUsers(SetupApp& app);

}  // namespace tal
