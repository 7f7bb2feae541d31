// The setup program's start and main menu on the memory back-end: the colour
// set, the date line, the title band, the menu's cells and moves, and
// first-time setup asking for the Wildcat directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/screen.h"
#include "setup/app.h"
#include "setup/main_menu.h"
#include "setup/startup.h"
#include "tests/console_fixture.h"
#include "tests/testkit/testkit.h"

namespace tal {
namespace {

// Extended keys reach MenuMove as negative values; the table shows that a plain character such as
// 'x' and an unlisted negative such as -59 both leave the selection where it was.
constexpr int kUp = -72, kDown = -80, kLeft = -75, kRight = -77;
constexpr int kHome = -71, kEnd = -79, kPgUp = -73, kPgDn = -81;

// Each case pairs a monitor type and an argument tail with the expected choice: types 3, 5, 7, 9
// and 10 give colour and 1, 2, 4 and 8 do not, while the tails "M", "/MONO" and "HELLO M" turn
// colour off and "X Y" keeps it.
TEST(SetupStart, ColourSetByMonitorTypeAndArguments) {
  const struct {
    int type;
    std::string tail;
    bool colour;
  } cases[] = {
      {7, "", true},    {3, "", true},      {5, "", true},   {9, "", true},   {10, "", true},
      {1, "", false},   {2, "", false},     {4, "", false},  {8, "", false},  {7, "M", false},
      {7, "/MONO", false}, {7, "X Y", true}, {7, "HELLO M", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UseColourSet(c.type, c.tail), c.colour) << c.type << " '" << c.tail << "'";
  }
}

TEST(SetupStart, DateLineIsRightAlignedIn29Characters) {
  const struct {
    std::string date, line;
  } cases[] = {
      {"12-13-2026", "     Sunday  December 13, 2026"},
      {"09-30-2026", " Wenesday  September 30, 2026"},
      {"01-01-1980", "    Tuesday  January 01, 1980"},
      {"02-29-2028", "    Tuesday  February 29, 2028"},
  };
  for (const auto& c : cases) {
    // A listed line may be longer than 29 characters, so only its last 29 are expected; "
    // Sunday  December 13, 2026" has 30 and loses one leading blank.
    const std::string expected = c.line.substr(c.line.size() - 29);
    EXPECT_EQ(DateLine(c.date), expected) << c.date;
    EXPECT_EQ(DateLine(c.date).size(), 29u);
  }
}

// Items run from 1 to 9 and item 2 is never landed on. Up from 1 wraps to 9 and Down from 9 wraps
// to 1. Right and Left move like Down and Up, Home and PgUp go to 1, and End and PgDn go to 9.
TEST(SetupMenu, MovesWrapAndSkipTheSeparator) {
  const struct {
    int from, key, to;
  } cases[] = {
      {1, kDown, 3}, {3, kUp, 1},    {1, kUp, 9},     {9, kDown, 1},   {1, kRight, 3},
      {3, kLeft, 1}, {5, kHome, 1},  {5, kPgUp, 1},   {5, kEnd, 9},    {5, kPgDn, 9},
      {4, 'x', 4},   {4, -59, 4},    {8, kDown, 9},   {3, kDown, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(MenuMove(c.from, c.key), c.to) << c.from << " " << c.key;
}

class SetupScreens : public testing::ConsoleTest {};

TEST_F(SetupScreens, TitleBandAndMenuCells) {
  SetupApp app(true);
  DrawTitleBand(app);
  ShowClock(0, 0, 0, 0);
  EXPECT_EQ(Text(2, 3, 13), "Tallivos v1.0");
  EXPECT_EQ(ScreenAttr(2, 3), 0x31);
  EXPECT_EQ(ScreenChar(1, 1), 218);
  EXPECT_EQ(ScreenChar(4, 80), 217);
  EXPECT_EQ(ScreenAttr(3, 79), 0x31);

  DrawMainMenu(app);
  EXPECT_EQ(ScreenChar(5, 1), 176);
  EXPECT_EQ(ScreenAttr(5, 1), 0x13);
  EXPECT_EQ(ScreenChar(8, 4), 201);
  EXPECT_EQ(ScreenAttr(8, 4), 0x1E);
  EXPECT_EQ(ScreenChar(20, 29), 188);
  EXPECT_EQ(Text(9, 5, 24), "     Tallivos Options   ");
  EXPECT_EQ(Text(10, 4, 26), "\xCC" + std::string(24, '\xCD') + "\xB9");
  EXPECT_EQ(Text(11, 5, 24), " \xB3GENERATE BULLETIN     ");
  EXPECT_EQ(Text(12, 7, 22), std::string(22, '\xC4'));
  EXPECT_EQ(Text(19, 5, 24), " \xB3RE-INDEX DATA FILES   ");
  EXPECT_EQ(ScreenAttr(15, 10), 0x1F);
  // The shadow below and right of the frame.
  EXPECT_EQ(ScreenAttr(21, 31), 8);
  // The shadow's attribute 8 shows to the right of the frame (row 9, column 30) and below it (row
  // 21, column 31), while row 21, column 5 keeps the background's 0x13.
  EXPECT_EQ(ScreenAttr(9, 30), 8);
  EXPECT_EQ(ScreenAttr(21, 5), 0x13);
}

TEST_F(SetupScreens, MonochromeMenuUsesTheTwoAttributes) {
  SetupApp app(false);
  DrawMainMenu(app);
  EXPECT_EQ(ScreenAttr(8, 4), 15);
  EXPECT_EQ(ScreenAttr(11, 10), 15);
  EXPECT_EQ(ScreenAttr(5, 1), 15);
  // In monochrome, the frame, the items and the background all take 15, and the bar takes 112.
  EXPECT_EQ(app.Attr(1, 7), 112);  // the bar
}

TEST_F(SetupScreens, FirstTimeSetupInsistsOnWildcatExe) {
  testkit::TempDir dir;
  std::filesystem::create_directory(dir / "WC");
  ASSERT_TRUE(testkit::WriteFile(dir / "WC/WILDCAT.EXE", "MZ"));
  SetupApp app(true);
  // A directory without WILDCAT.EXE, Escape (clears the field), then the
  // right one without its trailing "/".
  QueuePause();
  QueueInput(dir.path() + "\r");
  QueuePause();
  QueueInput("\x1b");
  QueuePause();
  QueueInput(dir.path() + "WC\r");
  // The first entry lacks WILDCAT.EXE and is refused, Escape clears the field, and the third entry
  // gains its trailing "/". No pending input and a window depth of zero show that all three were
  // read and the prompt closed.
  EXPECT_EQ(AskWildcatDirectory(app), dir.path() + "WC/");
  EXPECT_FALSE(InputPending());
  EXPECT_EQ(app.windows.Depth(), 0);
}

}  // namespace
}  // namespace tal
