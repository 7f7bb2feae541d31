#pragma once
// The text editor's data: the lines of the text and the record the editing
// core keeps between its calls. Everything here is plain data; the operations
// on it live in text_lines.h (line insert and delete, the small rules on line
// text) and wrap.h (word wrap, reflow, reformat), the drawing in the view.

#include <string>
#include <vector>

namespace tal::editor {

// The text: element 0 is not used, line n of the text is element n, and the
// vector holds maxLines + 1 elements for the whole edit run. A line is code
// page 437 text without line ends; any byte value may occur.
using Lines = std::vector<std::string>;

// The editing core's record. Rows and columns count from 1; screen
// coordinates count from the top-left cell of the 80-column page. The caller
// fills the first group and zeroes the rest before the first call; the core
// applies its limits at set-up.
struct EditState {
  int rows = 0;        // text rows in the window
  int width = 0;       // text columns in the window
  int wrapColumn = 0;  // right margin for word wrap, 0 = no wrap
  int tabWidth = 0;    // distance between tab stops
  int textAttr = 0;    // attribute of the text
  int framed = 0;      // non-zero: frame, ruler and indicators are drawn

  int leftCol = 0;     // screen column of the first text column
  int scrollCol = 0;   // first line column shown in the window
  int cursorCol = 0;   // cursor column in the line
  int topRow = 0;      // screen row of the first text row
  int scrollLine = 0;  // first line shown in the window
  int cursorLine = 0;  // cursor line

  // The block the last block command acted on; blockStartLine 0 means no
  // block command was given in this edit run.
  int blockStartLine = 0;
  int blockStartCol = 0;
  int blockEndLine = 0;
  int blockEndCol = 0;
  int columnBlock = 0;   // -1: that block is a column block
  int blockShown = 0;    // -1: a block highlight is on the screen
  int pasteReady = 0;    // -1: the paste buffer holds a block

  int mousePresses = 0;  // press count of the mouse button, for the help window
  int keyIgnored = 0;    // -1 after a key the editor does not act on
  int insertMode = 0;    // -1 insert, 1 overwrite (0 becomes insert at set-up)
  int changed = 0;       // -1 once the text was changed
  int lastLine = 0;      // last non-empty line, 0 for an empty text
  int lowMemory = 0;     // 1 after a low-storage warning, 2 when word wrap ran out of lines
};

// What the text operations work on: the text, the record, and the one thing
// they ask of the screen. Any operation that changes a line or moves the
// window sets fullRedraw; the view prints the window again and clears it.
struct EditCore {
  Lines& lines;
  EditState& state;
  bool fullRedraw = false;

  int maxLines() const { return static_cast<int>(lines.size()) - 1; }
};

}  // namespace tal::editor
