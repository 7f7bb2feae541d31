// Code page 437, the character set of every text the system keeps, and its
// one mapping to Unicode. Cells reach the terminal through this table and
// typed characters come back through its inverse.
#pragma once

#include <string>
#include <string_view>

namespace tal {

// The glyph a cell code is drawn with: 1-31 and 127 as their graphic forms
// (smileys, card suits, arrows, the house), 0 as a blank, 255 as a no-break
// space, 32-126 as ASCII, 128-254 as the accented letters, box drawing,
// Greek and mathematical signs of the code page.
char32_t Cp437ToUnicode(int code);

// The code page 437 code of a typed or captured character, or -1 when the
// code page has none. Control characters (below 32) map to themselves; the
// graphic forms of 1-31 map to -1 so that typing one never acts as a
// control key. U+2302 (house) gives 127; U+0020 gives 32.
int UnicodeToCp437(char32_t cp);

// The cell code a glyph of the table stands for, the graphic forms of 1-31
// included (reading a terminal's picture back); -1 when none. U+0020 gives 32.
int GlyphToCp437(char32_t cp);

// Appends cp as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// The UTF-8 text of a code page 437 string (every byte through the table).
std::string Cp437ToUtf8(std::string_view text);

// Decodes one UTF-8 sequence at the start of bytes (which must not be empty).
// Returns the number of bytes it takes and sets cp; returns 0 when bytes hold
// only the first part of a valid sequence; returns -1 when the first byte does
// not start a valid sequence (cp is then undefined; skip that byte).
// Overlong forms, surrogates and values past U+10FFFF are invalid.
int DecodeUtf8(std::string_view bytes, char32_t& cp);

}  // namespace tal
