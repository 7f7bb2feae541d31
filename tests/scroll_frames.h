// Pages of a framed text window that scrolls, as the renderer's tests send
// them: the window's rows move with the text while the frame beside them
// stays and the scroll track's marker on the right-hand side moves on its
// own.
#pragma once

#include <string>

#include "console/screen.h"
#include "console/terminal.h"

namespace scrollframes {

constexpr int kTop = 6, kBottom = 23;  // the window's rows
constexpr int kLines = kBottom - kTop + 1;

inline void Put(tal::Frame& f, int row, int col, int ch, int attr) {
  f.cells[static_cast<std::size_t>((row - 1) * tal::kScreenCols + col - 1)] =
      tal::MakeCell(ch, attr);
}

inline void Print(tal::Frame& f, int row, int col, const std::string& text, int attr) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= tal::kScreenCols; ++i) {
    Put(f, row, col + static_cast<int>(i), static_cast<unsigned char>(text[i]), attr);
  }
}

// Line n of the text: its number, then words in an order of its own (mixed
// from n and the word's place, with no period in n), so that no two lines
// share many cells.
inline std::string TextLine(int n) {
  static const char* const kWords[] = {"drop",  "carrier", "caller",  "notice", "board",
                                       "sysop", "message", "night",   "modem",  "line",
                                       "count", "profile", "bulletin", "the",   "of"};
  std::string line = std::to_string(n) + ":";
  for (int w = 0; line.size() < 70; ++w) {
    line += ' ';
    unsigned x = static_cast<unsigned>(n) * 2654435761u ^ static_cast<unsigned>(w) * 40503u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    line += kWords[x % 15];
  }
  return line;
}

// The page with the window showing text lines first.. (each with its first
// word highlighted, the cursor at the window's first row), the status line
// on row 25 and a title on row 1.
inline tal::Frame Window(int first, int textAttr = 0x1F) {
  tal::Frame f;
  f.cells.fill(tal::MakeCell(176, 0x13));
  Print(f, 1, 1, std::string(80, ' '), 0x70);
  Print(f, 1, 2, "Editing NOTICE.TXT", 0x70);
  Print(f, kTop - 1, 1, "\xda" + std::string(78, '\xc4') + "\xbf", 0x1B);
  Print(f, kBottom + 1, 1, "\xc0" + std::string(78, '\xc4') + "\xd9", 0x1B);
  for (int r = kTop; r <= kBottom; ++r) {
    const int n = first + r - kTop;
    std::string text = TextLine(n);
    text.resize(78, ' ');
    Put(f, r, 1, 0xB3, 0x1B);
    Print(f, r, 2, text, textAttr);
    Print(f, r, 2, text.substr(0, text.find(' ')), 0x1E);
    Put(f, r, 80, r == kTop + first % kLines ? 0xDB : 0xB0, 0x1B);
  }
  Print(f, 25, 1, std::string(80, ' '), 0x4E);
  Print(f, 25, 2, "Line " + std::to_string(first + 1), 0x4E);
  f.cursorRow = kTop;
  f.cursorCol = 2;
  return f;
}

}  // namespace scrollframes
