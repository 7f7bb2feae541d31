#pragma once
// The edited file on disk: loading it into the editor's lines and writing
// them back.
//
// Loading: a line ends at CR LF, and also at a CR or an LF standing alone (a
// file written on Linux edits line by line; a CR alone never swallows the byte
// after it). A line longer than 250 characters arrives as several lines of at
// most 250; a line of exactly 250 is one line. A Ctrl-Z as the very last byte
// of the file is the end mark of an old DOS text file and is dropped; every
// other byte value, 0 to 255, stays in its line as it was. Lines after line
// maxLines are not loaded: they are kept as the file's tail, unchanged, and
// written back after the text.
//
// Saving: every line followed by CR LF.

#include <string>
#include <string_view>

#include "editor/edit_state.h"

namespace tal::editor {

inline constexpr int kLoadPiece = 250;

// Fills lines[1 ...] from the file's bytes, at most lines.size() - 1 lines
// (every element is replaced; the ones no line reaches are emptied). Returns
// how many bytes were used: the rest is the tail that did not fit.
std::size_t SplitText(std::string_view bytes, Lines& lines);

// Lines 1 to count, each followed by CR LF.
std::string JoinText(const Lines& lines, int count);

struct LoadedFile {
  bool exists = false;
  // The file exists but could not be opened or read: reason holds the
  // system's text for it, and the file must be left as it is.
  bool unreadable = false;
  std::string reason;
  // The bytes after line maxLines, "" when the whole file was loaded.
  std::string tail;
};

// Loads fileName (opened for reading, denying nothing to others) into lines.
// A file that does not exist leaves the text empty.
LoadedFile LoadTextFile(const std::string& fileName, Lines& lines);

// Writes data as the whole of fileName: first into a scratch file beside it
// (the name with the extension "$$$"), which then replaces the file. False
// when a step failed; the file is then as it was, and the layer's error
// number tells why.
bool SaveTextFile(const std::string& fileName, const std::string& data);

}  // namespace tal::editor
