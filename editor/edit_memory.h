#pragma once
// What the editor calls free memory. A PC running the editor kept the lines
// of the text in the string space of one 64 KiB data segment and the paste
// buffer in the far heap; both ran short at points the sysop could reach. On
// Linux memory does not run short at any such point, so the editor keeps
// fixed budgets of its own and refuses at defined sizes:
//
// - string storage: 65 536 bytes for the text, of which every byte of every
//   line counts (a line's bytes, nothing for its bookkeeping). A character key
//   finds storage low when less than 1280 bytes are left; a paste needs more
//   than the paste buffer's size plus those 1280 bytes.
// - far memory: one block of 100 000 bytes that holds the paste buffer and
//   nothing else (the buffer's old contents are given back before new ones
//   are taken). A column copy needs its size plus 50 000 bytes of it and at
//   most 65 536 bytes in all, so it is refused from 50 001 bytes on; a stream
//   copy needs its middle lines (with a line end of two bytes each) plus
//   40 000 bytes, so it is refused from 60 001 bytes on.
//
// With 30 lines of at most 256 characters (the only caller's text) none of
// these points is reached; they are reached with longer texts.

#include "editor/edit_state.h"

namespace tal::editor {

inline constexpr int kStringStorageBytes = 65536;
inline constexpr int kFarMemoryBytes = 100000;
// Less free string storage than this is low: the bell sounds and lowMemory
// becomes 1.
inline constexpr int kLowStorageBytes = 1280;

// Bytes the text holds: the lengths of lines 1 to maxLines added up.
int TextBytes(const Lines& lines);

// String storage left for the text.
inline int FreeStringStorage(const Lines& lines) {
  return kStringStorageBytes - TextBytes(lines);
}

// The test after every character key and before every line a column paste
// writes.
inline bool StringStorageLow(const Lines& lines) {
  return FreeStringStorage(lines) < kLowStorageBytes;
}

// The largest block of far memory the paste buffer can have.
inline constexpr int LargestFreeFarBlock() { return kFarMemoryBytes; }

}  // namespace tal::editor
