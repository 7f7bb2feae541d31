// The selectors in a real terminal (tmux): the window the terminal shows is,
// cell for cell, the one the memory back-end draws, blinking key names
// included, and keys typed there choose as they do in the memory tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input.h"
#include "console/keys.h"
#include "console/screen.h"
#include "setup/app.h"
#include "setup/selectors.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"
#include "tools/simbbs/simbbs.h"

namespace tal {
namespace {

using tmuxkit::Terminal;

class SelectorsInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    simbbs::InstallOptions options;
    options.standIns = false;
    ASSERT_TRUE(simbbs::CreateInstallation(wc_.path(), options).ok());
  }

  static std::vector<std::string> Probe(std::vector<std::string> args) {
    args.insert(args.begin(), testkit::BuiltProgram("selectors_probe"));
    return args;
  }

  // The page the memory back-end shows while the selector waits for its
  // first key in the list, drawn in this process over the probe's background.
  std::vector<Cell> MemoryWindow(bool conference, const std::string& mode) {
    ResetScreen();
    ClearInput();
    FillRect(1, 1, kScreenRows, kScreenCols, 0x1E, 176);
    SetupApp app(true);
    app.config.wildcatDir = wc_.path();
    std::vector<Cell> page(static_cast<std::size_t>(kScreenRows * kScreenCols));
    if (conference) {
      QueuePause();
      QueueKey(' ');
    }
    QueueWaitCall([&page] { SaveRect(1, 1, kScreenRows, kScreenCols, page); });
    QueueKey(key::kEscape);
    if (conference) {
      SelectConference(app);
    } else {
      std::string m = mode;
      SelectProfile(app, m);
    }
    ClearInput();
    return page;
  }

  // Cells of rows top..bottom, columns left..right that differ between the
  // pane and the page, as "(row,col)" texts.
  static std::vector<std::string> Differences(const tmuxkit::Grab& g, const std::vector<Cell>& page,
                                              int top, int left, int bottom, int right) {
    std::vector<std::string> out;
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) {
        const Cell cell = page[static_cast<std::size_t>((r - 1) * kScreenCols + c - 1)];
        if (g.Char(r, c) != CellChar(cell) || g.Attr(r, c) != CellAttr(cell)) {
          out.push_back("(" + std::to_string(r) + "," + std::to_string(c) + ")");
        }
      }
    }
    return out;
  }

  testkit::TempDir wc_;
};

TEST_F(SelectorsInTmux, ConferenceNoteWindowAndChoice) {
  Terminal t(Probe({"conference", wc_.path()}));
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("PRESS ANY KEY TO CONTINUE"));
  ASSERT_TRUE(t.WaitForStable());
  tmuxkit::Grab note = t.Capture();
  EXPECT_EQ(note.Text(9, 11, 58), " If the user record number is higher than 9999, a message ");
  EXPECT_EQ(note.Attr(13, 28), 0x7B);
  EXPECT_EQ(note.Attr(9, 11), 0x7F);

  t.SendKeys({"Space"});
  ASSERT_TRUE(t.WaitForText("SELECT MESSAGE CONFERENCE"));
  ASSERT_TRUE(t.WaitForStable());
  const tmuxkit::Grab window = t.Capture();
  EXPECT_EQ(window.Attr(19, 25), 0xFE);  // blinking yellow on grey
  EXPECT_EQ(Differences(window, MemoryWindow(true, ""), 1, 1, 25, 80), std::vector<std::string>{});

  t.SendKeys({"Right", "Right", "Enter"});
  ASSERT_TRUE(t.WaitForText("RESULT conf=[12  ]"));
  // The window is gone: the background is back where it stood.
  const tmuxkit::Grab after = t.Capture();
  EXPECT_EQ(after.Char(15, 40), 176);
  EXPECT_EQ(after.Attr(21, 69), 0x1E);
  t.SendKeys({"Enter"});
  EXPECT_TRUE(t.WaitForExit());
}

TEST_F(SelectorsInTmux, ProfileWindowPagingAndDuplicate) {
  Terminal t(Probe({"profile", wc_.path(), "DROPSETTING"}));
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("SELECT USER PROFILE"));
  ASSERT_TRUE(t.WaitForStable());
  const tmuxkit::Grab window = t.Capture();
  EXPECT_EQ(window.Text(19, 25, 30), "[F1] Select    [F2] Duplicate ");
  EXPECT_EQ(Differences(window, MemoryWindow(false, "DROPSETTING"), 1, 1, 25, 80),
            std::vector<std::string>{});

  t.SendKeys({"Right", "Right", "Right", "Right"});
  ASSERT_TRUE(t.WaitForText("SUBSCRIBER   "));
  ASSERT_TRUE(t.WaitForStable());
  const tmuxkit::Grab paged = t.Capture();
  EXPECT_EQ(paged.Text(11, 17, 10), "SUBSCRIBER");
  EXPECT_EQ(paged.Text(11, 56, 10), "TRIAL     ");
  EXPECT_EQ(paged.Attr(11, 56), 0x0F);

  t.SendKeys({"F2"});
  ASSERT_TRUE(t.WaitForText("RESULT profile=[TRIAL     ] mode=[!@#$%^&*()]"));
  t.SendKeys({"Enter"});
  EXPECT_TRUE(t.WaitForExit());
}

TEST_F(SelectorsInTmux, ProfileMissingFile) {
  testkit::TempDir empty;
  Terminal t(Probe({"profile", empty.path(), "EDIT"}));
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("Please run Talivos Configuration first."));
  ASSERT_TRUE(t.WaitForStable());
  EXPECT_EQ(t.Capture().Attr(11, 20), 0x4F);
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForText("RESULT profile=[          ] mode=[EDIT]"));
  t.SendKeys({"Enter"});
  EXPECT_TRUE(t.WaitForExit());
}

}  // namespace
}  // namespace tal
