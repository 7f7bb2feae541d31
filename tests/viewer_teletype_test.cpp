// The viewer's teletype on the memory screen: where characters land, in which
// colour, how the page wraps and scrolls, and what a pause leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "tools/viewer/display_codes.h"
#include "tools/viewer/teletype.h"

namespace {

using tal::viewer::ParseDisplayFile;
using tal::viewer::Teletype;

// Each test starts from a blank memory screen, because the screen is shared state that ResetScreen
// clears; the fixture counts the teletype's key waits and notes whether the cursor's row held the
// prompt during a wait.
class ViewerTeletype : public testing::Test {
 protected:
  void SetUp() override { tal::ResetScreen(); }
  // Plays bytes, counting the waits.
  bool Play(Teletype& tty, const std::string& bytes, bool goOn = true) {
    // The callback reads the screen while the wait is in progress, so promptSeen reflects only the
    // last wait; returning goOn as false asks Play to stop.
    return tty.Play(ParseDisplayFile(bytes), [this, goOn] {
      ++waits;
      promptSeen = tal::ScreenRowText(tal::CursorRow()).find("Press any key") != std::string::npos;
      return goOn;
    });
  }
  int waits = 0;
  bool promptSeen = false;
};

TEST_F(ViewerTeletype, ColourCodesSetTheAttributeOfWhatFollows) {
  Teletype tty;
  Play(tty, "ab@1E@cd@9C@e\xdb");
  EXPECT_EQ("ab", tal::ScreenRowText(1).substr(0, 2));
  // Text before any colour code keeps the starting attribute 0x07.
  EXPECT_EQ(0x07, tal::ScreenAttr(1, 1));
  EXPECT_EQ(0x07, tal::ScreenAttr(1, 2));
  EXPECT_EQ(0x1E, tal::ScreenAttr(1, 3));
  EXPECT_EQ(0x1E, tal::ScreenAttr(1, 4));
  EXPECT_EQ(0x9C, tal::ScreenAttr(1, 5));  // blinking light red on blue
  EXPECT_EQ(219, tal::ScreenChar(1, 6));
  EXPECT_EQ(0x9C, tal::ScreenAttr(1, 6));
}

TEST_F(ViewerTeletype, AFullRowThenCrLfTakesOneRow) {
  Teletype tty;
  // Eighty characters fill row 1 exactly, and the CR LF after them moves down just once, so "next"
  // lands on row 2 rather than row 3.
  Play(tty, std::string(80, 'x') + "\r\nnext");
  EXPECT_EQ(std::string(80, 'x'), tal::ScreenRowText(1));
  EXPECT_EQ("next", tal::ScreenRowText(2).substr(0, 4));
}

TEST_F(ViewerTeletype, ALongRowWrapsOntoTheNext) {
  Teletype tty;
  // The 81st character wraps to row 2, column 1, which leaves the cursor at column 3 after "yz".
  Play(tty, std::string(80, 'x') + "yz");
  EXPECT_EQ("yz", tal::ScreenRowText(2).substr(0, 2));
  EXPECT_EQ(2, tty.Row());
  EXPECT_EQ(3, tty.Col());
}

TEST_F(ViewerTeletype, PastTheLastRowThePageScrollsUp) {
  Teletype tty;
  std::string text;
  for (int i = 1; i <= 27; ++i) text += "line " + std::to_string(i) + "\r\n";
  Play(tty, text);
  EXPECT_EQ("line 4 ", tal::ScreenRowText(1).substr(0, 7));
  EXPECT_EQ("line 27", tal::ScreenRowText(24).substr(0, 7));
  EXPECT_EQ(25, tty.Row());
}

TEST_F(ViewerTeletype, ClearBlanksThePageAndHomesTheCursor) {
  Teletype tty;
  // The colour code before the clear makes the blanked page white on blue.
  Play(tty, "old text\r\nmore\r\n@1F@@CLS@new");
  EXPECT_EQ("new ", tal::ScreenRowText(1).substr(0, 4));
  EXPECT_EQ(std::string(80, ' '), tal::ScreenRowText(2));
  EXPECT_EQ(0x1F, tal::ScreenAttr(2, 1));  // cleared in the current colour
}

TEST_F(ViewerTeletype, PauseWaitsWithAPromptAndPutsTheRowBack) {
  Teletype tty;
  // "before" takes six columns, so "after" starts at column 7 in the colour from before the pause,
  // where the prompt stood.
  Play(tty, "@1E@before@PAUSE@after");
  EXPECT_EQ(1, waits);
  EXPECT_TRUE(promptSeen);
  EXPECT_EQ("beforeafter", tal::ScreenRowText(1).substr(0, 11));
  EXPECT_EQ(std::string(80 - 11, ' '), tal::ScreenRowText(1).substr(11));
  EXPECT_EQ(0x1E, tal::ScreenAttr(1, 7));
}

TEST_F(ViewerTeletype, APromptAtTheRightEdgeStaysOnItsRow) {
  Teletype tty;
  // Seventy-five dots leave only five columns for the prompt, yet row 2 stays blank.
  Play(tty, std::string(75, '.') + "@PAUSE@");
  EXPECT_TRUE(promptSeen);
  EXPECT_EQ(std::string(75, '.') + "     ", tal::ScreenRowText(1));
  EXPECT_EQ(std::string(80, ' '), tal::ScreenRowText(2));
}

TEST_F(ViewerTeletype, AWaitThatAsksToStopEndsThePlay) {
  Teletype tty;
  // "two" is never written once the wait returns false.
  EXPECT_FALSE(Play(tty, "one@PAUSE@two", false));
  EXPECT_EQ("one ", tal::ScreenRowText(1).substr(0, 4));
}

TEST_F(ViewerTeletype, NoStopIsIgnored) {
  Teletype tty;
  Play(tty, "@NOSTOP@\r\nHi");
  EXPECT_EQ(0, waits);
  EXPECT_EQ("Hi", tal::ScreenRowText(2).substr(0, 2));
}

TEST_F(ViewerTeletype, TheEndPromptComesOnlyAfterUnseenText) {
  {
    Teletype tty;
    // Text not followed by a pause is still unseen, so FinalWait waits once and shows "End of
    // file" on the next row.
    Play(tty, "text ends here");
    int endWaits = 0;
    tty.FinalWait([&] { return ++endWaits, true; });
    EXPECT_EQ(1, endWaits);
    EXPECT_EQ("End of file", tal::ScreenRowText(2).substr(0, 11));
  }
  tal::ResetScreen();
  {
    Teletype tty;
    // A pause just before the end already let the page be read, so FinalWait does not wait.
    Play(tty, "page@PAUSE@\r\n");
    int endWaits = 0;
    tty.FinalWait([&] { return ++endWaits, true; });
    EXPECT_EQ(0, endWaits);
  }
}

}  // namespace
