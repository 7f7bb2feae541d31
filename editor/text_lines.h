#pragma once
// The line operations of the editor and the small rules on line text that
// typing, word wrap and the block commands share.

#include <string>
#include <string_view>

#include "editor/edit_state.h"

namespace tal::editor {

// Number of the last non-empty line of the text, 0 when every line is empty.
int LastNonEmptyLine(const Lines& lines);

// Deletes line n: lines n + 1 to lastLine move up one place and lastLine
// drops by one. Nothing when n is beyond lastLine.
void DeleteLine(EditCore& core, int n);

// Inserts text as line n. Beyond lastLine the text simply becomes line n;
// otherwise lines n to lastLine move down one place. Returns false, changing
// nothing, when lastLine already equals maxLines: no line is ever pushed off
// the end of the text.
bool InsertLine(EditCore& core, int n, std::string text);

// Keeps the cursor inside the window by moving the window: the window's
// first column follows a cursor column right or left of it, its first line a
// cursor line below or above it. Any change sets core.fullRedraw.
void KeepCursorVisible(EditCore& core);

// Blanks placed after a text when another is joined on: 2 after ".", "!" or
// "?", 0 after a blank or for an empty text, 1 otherwise.
int SentenceGap(std::string_view text);

// Number of blanks the text begins with. Unlike the string layer's
// CountLeadingBlanks, a NUL is text here: the sysop can type one with Ctrl-P.
int LeadingBlanks(std::string_view text);

// Removes the blanks at the end of the line.
void TrimTrailingBlanks(std::string& line);

// True when the text is empty or holds only blanks (NULs are text, as above).
bool IsBlankText(std::string_view text);

}  // namespace tal::editor
