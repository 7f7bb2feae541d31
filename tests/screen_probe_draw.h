// The test picture of the terminal test: every box style, all 256
// attributes and every code page 437 glyph, drawn with the cell operations.
// The probe program draws it on a terminal; the test draws it in memory and
// compares the two cell for cell.
#pragma once

#include <string>

#include "console/screen.h"

namespace probe {

inline void DrawTestPicture() {
  using namespace tal;
  FillRect(1, 1, 25, 80, 0x07, ' ');
  // Rows 1-4: the 256 glyphs, 64 to a row, on a blue background.
  for (int code = 0; code < 256; ++code) {
    PrintAt(std::string(1, static_cast<char>(code)), 1 + code / 64, 1 + code % 64, 0x1F);
  }
  // Rows 6-9: the 256 attributes, 64 to a row, each on a letter.
  for (int attr = 0; attr < 256; ++attr) {
    PrintAt(std::string(1, static_cast<char>('A' + attr % 26)), 6 + attr / 64, 1 + attr % 64,
            attr);
  }
  // Rows 11-15: the four styles, a style of its own character, a shaded one.
  const int styles[] = {1, 2, 3, 4, 7, 177};
  for (int i = 0; i < 6; ++i) {
    const int left = 1 + i * 13;
    FillRect(12, left + 1, 14, left + 10, 0x30 + i, ' ');
    DrawBox(11, left, 15, left + 11, styles[i], 0x70 + i);
    PrintAt("style " + std::to_string(styles[i]), 13, left + 2, 0x3F);
  }
  // Row 25 to its last cell: writing there must not scroll the terminal.
  FillRect(25, 1, 25, 80, 0x4F, 196);
  PrintAt("READY", 25, 2, 0x4E);
  PrintAt("\xdb", 25, 80, 0x2E);
}

}  // namespace probe
