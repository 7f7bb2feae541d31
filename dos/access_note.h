// The cause line for a file the running user may not use. "Access denied"
// alone does not say what to change; a table left by a step run as root is
// the common case on a board whose nodes run as the board's own user. The
// line names the file, its owner, group and mode, and the user running:
//
//   TALLIVOS: /home/bbs/tallivos/DROPUSER.DBF belongs to root:root (mode 0644)
//   and TALLIVOS runs as bbs, which may not write it (see
//   /home/bbs/tallivos/doc/sysop-guide.md, "The board's user")
//
// (one line). Lines are collected while the program runs and written to
// stderr when it ends, after its screen is gone.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tal {

// The cause line for path, "" when the file does not exist or the running
// user may read it (and, when writing, write it).
std::string AccessCauseLine(const std::string& path, bool writing);

// Whether a failure is one a missing permission can explain: the file
// layer's "Access denied" (DOS error 5), or the table layer's open that
// failed (status 3) or write that failed (status 5, a table opened for
// reading only because writing was denied).
bool MayBeAccessDenied(bool tableFailure, int code);

// For a failure message that names its file in brackets ("Error opening
// [DROPUSER.DBF]"), or the configuration's read, keeps the cause line of
// that file in the first of directories (each ending in "/") that holds
// it, when the running user may not use it. A table (.DBF, .NDX) and a
// file the message says was written or created are needed for writing,
// any other only for reading.
void NoteAccessCause(std::string_view message, std::initializer_list<std::string> directories);

// The file name between the first "[" and "]" of message, "" when none.
std::string BracketedName(std::string_view message);

// Has the kept lines written to stderr when the program ends (exit() or the
// return from main); once per program.
void WriteAccessCausesAtExit();
// Writes the kept lines to stderr now and forgets them.
void WriteAccessCauses();

}  // namespace tal
