#pragma once
// Word wrap, reflow and reformat: how the editor keeps lines within the right
// margin (EditState::wrapColumn) and treats consecutive lines as flowing text.
//
// Paragraphs end at an empty or blank line and start at a line that begins
// with a blank (an indented line); the paragraph mark, character 20, marks
// where a line longer than the margin must break and is removed everywhere
// else. A margin of 0 turns all three operations off. Every operation that
// changes a line sets core.fullRedraw; running out of lines sets
// state.lowMemory to 2 and leaves the line long, never pushing a line off the
// end of the text.

#include "editor/edit_state.h"

namespace tal::editor {

inline constexpr char kParagraphMark = 20;

// Breaks line n at the margin and carries the rest on to the following lines,
// the cursor following its character. Returns the number of the last line
// looked at, plus 1.
int WordWrap(EditCore& core, int n);

// Pulls words from the following lines up into the room left on line n and
// the lines after it, up to the end of the paragraph. From line n itself a
// single word is pulled up, never several. Returns the line it stopped at.
int Reflow(EditCore& core, int n);

// Reflows and wraps every paragraph from line n to the end of the text.
void Reformat(EditCore& core, int n);

}  // namespace tal::editor
