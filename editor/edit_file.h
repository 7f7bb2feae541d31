#pragma once
// EditFile, the text editor's entry: one edit run on one file. It loads the
// file into maxLines lines, shows the caller's status line, runs the editing
// core until Escape, asks "Save ? (Y)es (N)o ", saves or discards, and puts
// the screen back, the status row refilled with the setup program's shade.
//
// Saving with "Y" writes the lines up to the last non-empty one, each ended
// by CR LF (empty lines before it included, trailing blanks kept); a text
// emptied of every line deletes the file. "N" writes nothing, except that a
// file of 0 bytes (the one the display file picker creates for a new name)
// is deleted.
//
// Two cases are told in a message window on red before editing starts:
// - an existing file that cannot be opened or read: the window names the
//   file and the system's reason; the editor then starts on an empty text
//   and the file is kept exactly as it is: neither "Y" nor "N" writes or
//   deletes it;
// - a file of more than maxLines lines: only the first maxLines are edited;
//   saving with "Y" writes all maxLines lines followed by the rest of the
//   file unchanged, so nothing of it is lost.
// A save that fails is told the same way ("Error writing ..." with the
// reason); the text is then lost, the file as the failure left it.
//
// A hang-up or SIGTERM (EndSignal, console/input.h) ends the edit without the
// save question. A text that differs from the one the editor was opened with
// is then written to the recovery file beside the file (RecoveryFileName),
// never over the file itself. When the file is next opened in the editor and
// its recovery file is there, the sysop is told and asked: "Y" edits the
// recovered text (saved over the file only by a "Y" to the save question),
// "N" deletes the recovery file; either way it is gone afterwards.
#include <string>

#include "editor/edit_state.h"

namespace tal::editor {

// The editing record EditFile starts the core with: a framed window of 18
// rows and 78 columns, the margin at 250, tab stops every 4 columns, the
// text in 0x17 with the colour set or 0x07 with the monochrome one, every
// other field 0.
EditState FileEditState(bool colour);

// fileName + ".RCV".
std::string RecoveryFileName(const std::string& fileName);

// fileName: the full name of the file, which need not exist; maxLines: the
// number of lines the text may have (at least 1); statusRow: the screen row
// of the status line; colour: the setup program's colour set (else its
// monochrome set); statusText: the 80-character status line, shown as given.
void EditFile(const std::string& fileName, int maxLines, int statusRow, bool colour,
              const std::string& statusText);

}  // namespace tal::editor
