#pragma once
// Text pasted through the terminal (bracketed paste) goes into the text at
// the cursor as if it were typed, and never acts as a command: the console
// marks each key of pasted text (KeyPasted in console/input.h), and the core
// hands such a key to TypePastedKey instead of to the block layer's key
// filter, then acts on the keys it returns, in order, as typed keys.
//
// What a byte of pasted text becomes:
// - a printable character (code page 437, 32-255): itself; it wraps at the
//   margin as typing does;
// - a line end (CR, LF or CR LF; the console makes one Enter of each): Enter,
//   so insert mode splits the line and overwrite mode goes to the next line,
//   as the key does;
// - a tab: blanks up to the next tab stop, typed, so the pasted text keeps
//   its layout in insert and overwrite mode alike and whether or not the line
//   reaches the cursor (the Tab key would only move the cursor there);
// - any other control code: Ctrl-P followed by the code, the one way a
//   control code is typed into a line, so it is kept as its glyph. (The
//   console drops such bytes inside a paste before they reach any reader, so
//   today only keys queued by a program arrive here.)
// Extended keys never come from pasted text; one that claims to is dropped.

#include <vector>

#include "editor/blocks.h"
#include "editor/edit_state.h"

namespace tal::editor {

inline constexpr int kCtrlP = 16;

// The keys the core acts on for one key of pasted text (code as KeyPasted's
// key). A block being marked ends, as it does for a typed character.
std::vector<int> TypePastedKey(int code, BlockLayer& blocks, EditState& state);

}  // namespace tal::editor
