// The fixture of the console tests: a blank page in memory, no scripted
// input and no mouse before and after each test; and the keys as a
// terminal sends them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/input.h"
#include "console/mouse.h"
#include "console/screen.h"

namespace tal::testing {

// Keys as a terminal sends them, for QueueInput.
namespace typed {
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kUp = "\x1b[A";
inline const std::string kDown = "\x1b[B";
inline const std::string kRight = "\x1b[C";
inline const std::string kLeft = "\x1b[D";
inline const std::string kHome = "\x1b[H";
inline const std::string kEnd = "\x1b[F";
inline const std::string kPgUp = "\x1b[5~";
inline const std::string kPgDn = "\x1b[6~";
inline const std::string kDel = "\x1b[3~";
inline const std::string kAltC = "\x1b" "c";  // blanks an edit field
inline const std::string kF1 = "\x1bOP";
inline const std::string kF2 = "\x1bOQ";
inline const std::string kF3 = "\x1bOR";
inline const std::string kF4 = "\x1bOS";
inline const std::string kF5 = "\x1b[15~";
}  // namespace typed

// Queues each key to be typed once the program waits for it.
inline void TypeEach(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    QueuePause();
    QueueInput(k);
  }
}

// Where the page shows a text: its row (0 when no row holds it), that row's
// characters and the attribute of the text's first character.
struct Seen {
  int row = 0;
  std::string line;
  int attr = 0;
};
inline Seen Find(std::string_view text) {
  Seen seen;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::string line = ScreenRowText(row);
    const std::size_t at = line.find(text);
    if (at == std::string::npos) continue;
    seen.row = row;
    seen.line = line;
    seen.attr = ScreenAttr(row, static_cast<int>(at) + 1);
    break;
  }
  return seen;
}

// For a death test of a fatal error: types keys, writes the page to stderr
// when the program waits after them (the fatal message waits for its key)
// and then answers with Enter, so that the test can match the message.
inline void TypeThenCopyPageToStderr(const std::vector<std::string>& keys) {
  TypeEach(keys);
  QueueWaitCall([] {
    for (int row = 1; row <= kScreenRows; ++row) std::fprintf(stderr, "%s\n", ScreenRowText(row).c_str());
  });
  QueueInput("\r");
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScreen();
    ClearInput();
    ResetMouse();
  }
  void TearDown() override {
    ClearInput();
    ResetMouse();
  }
  // count characters of the page from (row, col).
  static std::string Text(int row, int col, int count) {
    return ScreenRowText(row).substr(static_cast<std::size_t>(col - 1),
                                     static_cast<std::size_t>(count));
  }
};

}  // namespace tal::testing
