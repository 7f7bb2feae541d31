// The fixture of the console tests: a blank page in memory, no scripted
// input and no mouse before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/input.h"
#include "console/mouse.h"
#include "console/screen.h"

namespace tal::testing {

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
