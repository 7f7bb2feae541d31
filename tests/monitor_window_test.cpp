// The status window on the memory screen: frames, banner, separator, status
// rows and attributes, the restore at the end, and the headless echo.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/screen.h"
#include "monitor/status_window.h"

namespace tal {
namespace {

class MonitorWindowTest : public testing::Test {
 protected:
  void SetUp() override { ResetScreen(); }
};

TEST_F(MonitorWindowTest, DrawsFramesBannerAndSeparator) {
  // Something under the window that must come back afterwards.
  for (int row = 1; row <= kScreenRows; ++row) PrintAt(std::string(80, 'a' + row % 26), row, 1, 7);
  StatusWindow window({.draw = true, .pause = false, .echo = nullptr});
  window.Open();

  // The outermost frame is double-lined in attribute 25.
  struct Corner {
    int row, col, ch;
  } corners[] = {{7, 14, 201}, {7, 64, 187}, {20, 14, 200}, {20, 64, 188}, {15, 14, 186}, {7, 30, 205}};
  for (const Corner& c : corners) {
    EXPECT_EQ(ScreenChar(c.row, c.col), c.ch) << c.row << "," << c.col;
    EXPECT_EQ(ScreenAttr(c.row, c.col), kAttrFrame) << c.row << "," << c.col;
  }
  // Inner frames were drawn first and then covered by the interior fill.
  EXPECT_EQ(ScreenChar(12, 29), ' ');
  EXPECT_EQ(ScreenAttr(12, 29), kAttrFrame);
  // Outside the window nothing changed.
  EXPECT_EQ(ScreenChar(6, 14), 'a' + 6);
  EXPECT_EQ(ScreenChar(7, 65), 'a' + 7);

  EXPECT_EQ(ScreenRowText(8).substr(15, kBannerLine1.size()), kBannerLine1);
  EXPECT_EQ(ScreenAttr(8, 16), kAttrBanner);
  EXPECT_EQ(ScreenRowText(9).substr(15, kBannerLine2.size()), kBannerLine2);
  std::string separator = "\xC7" + std::string(49, '\xC4') + "\xB6";
  EXPECT_EQ(ScreenRowText(10).substr(13, 51), separator);
  EXPECT_EQ(ScreenAttr(10, 14), kAttrFrame);
  EXPECT_EQ(ScreenAttr(10, 64), kAttrFrame);

  window.Print("Tallivos detect user drop carrier");
  window.Show("User did not drop carrier", kAttrStatus);  // no advance
  window.Print("Error reading configuration file - File not found", kAttrError);
  EXPECT_EQ(ScreenRowText(11).substr(15, 33), "Tallivos detect user drop carrier");
  EXPECT_EQ(ScreenAttr(11, 16), kAttrStatus);
  EXPECT_EQ(ScreenRowText(12).substr(15, 16), "Error reading co");
  EXPECT_EQ(ScreenAttr(12, 16), kAttrError);
  EXPECT_EQ(window.line(), 13);

  window.Close();
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(ScreenRowText(row), std::string(80, 'a' + row % 26)) << "row " << row;
    EXPECT_EQ(ScreenAttr(row, 40), 7);
  }
  EXPECT_EQ(CursorRow(), 23);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(MonitorWindowTest, HeadlessWritesStatusLinesOnly) {
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  {
    StatusWindow window({.draw = false, .pause = false, .echo = sink});
    window.Open();
    window.Print("No new activity....");
    window.Show("User did not drop carrier", kAttrStatus);
    window.Print("Profile TWIT not configured", kAttrError);
    window.Close();
  }
  std::rewind(sink);
  std::string out;
  for (int c; (c = std::fgetc(sink)) != EOF;) out += static_cast<char>(c);
  std::fclose(sink);
  EXPECT_EQ(out, "No new activity....\nUser did not drop carrier\nProfile TWIT not configured\n");
  // Nothing was drawn.
  EXPECT_EQ(ScreenRowText(7), std::string(80, ' '));
}

}  // namespace
}  // namespace tal
