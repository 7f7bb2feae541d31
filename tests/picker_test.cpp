// The display file picker on the memory back-end with scripted keys, in a
// temporary program directory: both modes, the list window, deletions, the
// pattern question, the viewer's command line (a fake viewer that writes
// down its arguments) and a viewer that cannot be started. Installed and in
// a terminal, the picker runs from the main menu (tmux).
#include "setup/picker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/dialogs.h"
#include "console/input.h"
#include "console/screen.h"
#include "data/config.h"
#include "dos/strings.h"
#include "setup/app.h"
#include "setup/main_menu.h"
#include "tests/console_fixture.h"
#include "tests/setup_program_fixture.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"
#include "tools/simbbs/simbbs.h"

namespace tal {
namespace {

using namespace testing::typed;
using testing::Find;
using testing::TypeEach;

std::vector<Cell> Page() {
  std::vector<Cell> cells;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) cells.push_back(ScreenCell(row, col));
  }
  return cells;
}

// A page that is not blank, so that a rectangle put back wrongly shows.
void PatternPage() {
  for (int row = 1; row <= kScreenRows; ++row) {
    PrintAt(std::string(kScreenCols, static_cast<char>('a' + row % 26)), row, 1, 0x10 + row % 16);
  }
}

class PickerTest : public testing::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    app_.programDir = dir_.path();
  }
  std::string prog() const { return dir_.path(); }
  void Make(const std::string& name, const std::string& bytes = "text\r\n") {
    ASSERT_TRUE(testkit::WriteFile(prog() + name, bytes)) << name;
  }

  // Types each key once the picker waits for it and runs the picker.
  std::string Pick(PickerMode mode, const std::vector<std::string>& keys,
                   const DisplayFileKind& kind = kHeaderFiles, const std::string& current = "") {
    TypeEach(keys);
    const std::string result = PickDisplayFile(app_, kind, current, mode);
    EXPECT_FALSE(InputPending());
    EXPECT_EQ(app_.windows.Depth(), 0);
    return result;
  }

  testkit::TempDir dir_;
  SetupApp app_{true};
};

TEST_F(PickerTest, EditModeAnswers) {
  const struct {
    std::string label;
    std::vector<std::string> keys;
    std::string result;
  } cases[] = {
      {"Escape at the question", {kEsc}, "N/A"},
      {"a new name, typed in lower case", {"new1\r"}, "NEW1.HDR"},
      {"an existing name", {"warn\r"}, "WARN.HDR"},
      {"the list, first name", {"\r", "\r"}, "A.HDR"},
      {"the list, F1 on the second", {"   \r", kDown, kF1}, "B.HDR"},
      {"F4 in the list", {"\r", kF4}, "N/A"},
      {"Escape in the list", {"\r", kEsc}, "N/A"},
      {"a key without meaning in the list", {"\r", "x", kDown, "\r"}, "B.HDR"},
      {"an invalid name, then Escape", {"a*\r", "\r", kEsc}, "N/A"},
      {"a name with a directory, then a good one", {"a/b\r", "\r", "c\r"}, "C.HDR"},
  };
  for (const auto& c : cases) {
    Make("WARN.HDR", "keep me\r\n");
    Make("B.HDR");
    Make("A.HDR");
    Make("X.CMT");
    ::mkdir((prog() + "A").c_str(), 0755);
    EXPECT_EQ(Pick(PickerMode::kEdit, c.keys), c.result) << c.label;
    EXPECT_EQ(testkit::ReadFile(prog() + "WARN.HDR"), "keep me\r\n") << c.label;
  }
  // A new name is there at once, empty; the name with a directory made nothing.
  EXPECT_TRUE(testkit::Exists(prog() + "NEW1.HDR"));
  EXPECT_EQ(testkit::ReadFile(prog() + "NEW1.HDR"), "");
  EXPECT_FALSE(testkit::Exists(prog() + "A/B.HDR"));
  EXPECT_FALSE(testkit::Exists(prog() + "A*.HDR"));
}

TEST_F(PickerTest, TheFirstQuestionAndTheInvalidNameMessage) {
  std::string question, message;
  int messageAttr = 0;
  QueuePause();
  QueueWaitCall([&] {
    const int row = Find("Enter new filename without extension or press enter to select file").row;
    if (row != 0) question = ScreenRowText(row + 1);
  });
  QueueInput("x.y\r");
  QueueWaitCall([&] {
    const testing::Seen seen = Find("Invalid Filename.  Press enter to continue");
    message = seen.line;
    messageAttr = seen.attr;
  });
  QueueInput("\r");
  QueuePause();
  QueueInput(kEsc);
  EXPECT_EQ(PickDisplayFile(app_, kCommentFiles, "", PickerMode::kEdit), "N/A");
  EXPECT_NE(question.find("Filename: "), std::string::npos) << question;
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(messageAttr, 0x4F);
}

// The window, the sorted list in four columns of seven, and the page put
// back when the picker ends.
TEST_F(PickerTest, ListWindowCells) {
  for (const char* name : {"ZED.CMT", "MID.CMT", "ALPHA.CMT", "lower.cmt", "B1.CMT", "B2.CMT",
                           "B3.CMT", "B4.CMT", "B5.CMT", "TOOLONGNAME.CMT", "OTHER.HDR"}) {
    Make(name);
  }
  ::mkdir((prog() + "DIR.CMT").c_str(), 0755);
  PatternPage();
  const std::vector<Cell> before = Page();
  std::vector<std::string> slots;
  QueuePause();
  QueueWaitCall([&] {
    EXPECT_EQ(ScreenChar(9, 9), 201);
    EXPECT_EQ(ScreenAttr(9, 9), 0x7E);
    EXPECT_EQ(ScreenChar(21, 71), 188);
    EXPECT_EQ(ScreenRowText(10).substr(10, 40), std::string(21, ' ') + "SELECT COMMENT FILE");
    EXPECT_EQ(ScreenAttr(10, 32), 0x7E);
    for (const int row : {11, 19}) {
      EXPECT_EQ(ScreenRowText(row).substr(8, 63),
                "\xCC" + std::string(61, '\xCD') + "\xB9") << row;
    }
    EXPECT_EQ(ScreenRowText(20).substr(10, 58),
              "[F1] Select   [F2] View   [F3] Random   [F4] Not Available");
    EXPECT_EQ(ScreenAttr(20, 11), 0x7F);
    for (const int col : {12, 13, 26, 38, 52, 53}) EXPECT_EQ(ScreenAttr(20, col), 0xFE) << col;
    EXPECT_EQ(ScreenAttr(20, 14), 0x7F);
    // The shadow, and the cells beyond it untouched.
    EXPECT_EQ(ScreenAttr(22, 73), kShadowAttr);
    EXPECT_EQ(ScreenAttr(10, 72), kShadowAttr);
    EXPECT_EQ(ScreenCell(23, 73), before[22 * 80 + 72]);
    EXPECT_EQ(ScreenCell(9, 74), before[8 * 80 + 73]);
    // The bar on the first name; the others in white on grey.
    EXPECT_EQ(ScreenAttr(12, 12), 0x0F);
    EXPECT_EQ(ScreenAttr(13, 12), 0x7F);
    for (int col = 0; col < 4; ++col) {
      for (int row = 12; row <= 18; ++row) slots.push_back(TrimBlanks(ScreenRowText(row).substr(11 + col * 15, 12)));
    }
  });
  QueueInput(kEsc);
  EXPECT_EQ(PickDisplayFile(app_, kCommentFiles, "", PickerMode::kChooseExisting), "N/A");
  ASSERT_EQ(slots.size(), 28u);
  const std::vector<std::string> expected = {"ALPHA.CMT", "B1.CMT", "B2.CMT", "B3.CMT", "B4.CMT",
                                             "B5.CMT",    "MID.CMT", "ZED.CMT", "lower.cmt"};
  for (std::size_t i = 0; i < 28; ++i) {
    EXPECT_EQ(slots[i], i < expected.size() ? expected[i] : "") << i;
  }
  EXPECT_EQ(Page(), before);
}

TEST_F(PickerTest, EditModeKeyHelp) {
  Make("A.IMP");
  std::string help;
  QueuePause();
  QueueInput("\r");
  QueueWaitCall([&] { help = ScreenRowText(20).substr(10, 58); });
  QueueInput(kEsc);
  EXPECT_EQ(PickDisplayFile(app_, kMessageFiles, "", PickerMode::kEdit), "N/A");
  EXPECT_EQ(help, "[F1] Select   [F2] View   [F3] Delete   [F4] Previous Menu");
}

TEST_F(PickerTest, DeletingInEditModeRebuildsTheList) {
  Make("A.HDR");
  Make("B.HDR");
  std::string question;
  QueuePause();
  QueueInput("\r");
  QueuePause();
  QueueInput(kF3);
  QueueWaitCall([&] {
    question = Find("Delete A.HDR  (Y)es (N)o: N").line;
  });
  QueueInput("y");
  std::string first;
  QueueWaitCall([&] { first = TrimBlanks(ScreenRowText(12).substr(11, 12)); });
  QueueInput(kF3);
  QueuePause();
  QueueInput("n");
  QueuePause();
  QueueInput(kEsc);
  EXPECT_EQ(PickDisplayFile(app_, kHeaderFiles, "", PickerMode::kEdit), "N/A");
  EXPECT_FALSE(question.empty());
  EXPECT_EQ(first, "B.HDR");
  EXPECT_FALSE(testkit::Exists(prog() + "A.HDR"));
  EXPECT_TRUE(testkit::Exists(prog() + "B.HDR"));

  // Deleting the last file of the kind ends the picker with "N/A".
  EXPECT_EQ(Pick(PickerMode::kEdit, {"\r", kF3, "Y"}), "N/A");
  EXPECT_FALSE(testkit::Exists(prog() + "B.HDR"));
  // And with none left, the list is not shown at all.
  EXPECT_EQ(Pick(PickerMode::kEdit, {"\r"}), "N/A");
}

TEST_F(PickerTest, ChooseExistingModeAnswers) {
  // No file of the kind: "N/A" without a window or a key.
  Make("X.CMT");
  EXPECT_EQ(Pick(PickerMode::kChooseExisting, {}), "N/A");
  EXPECT_EQ(Find("SELECT").row, 0);

  Make("NEW2.HDR");
  Make("WARN.HDR");
  ::mkdir((prog() + "SUB").c_str(), 0755);
  Make("SUB/Z.HDR");
  const struct {
    std::string label;
    std::vector<std::string> keys;
    std::string current;
    std::string result;
  } cases[] = {
      {"Enter", {"\r"}, "", "NEW2.HDR"},
      {"F4", {kF4}, "", "N/A"},
      {"Escape", {kEsc}, "", "N/A"},
      {"a pattern", {kF3, kAltC + "n*\r"}, "", "N*"},
      {"the current value as the pattern", {kF3, "\r"}, "WARN    ", "WARN"},
      {"F3 on a file leaves it, the pattern counts", {kDown, kF3, kAltC + "NEW?\r"}, "", "NEW?"},
      {"no match, then Escape, back in the list", {kF3, kAltC + "NEW1*\r", "\r", kEsc, kDown, "\r"},
       "", "WARN.HDR"},
      {"an empty pattern resumes the list", {kF3, kAltC + "\r", kEsc}, "", "N/A"},
      {"a pattern into a subdirectory matches nothing", {kF3, kAltC + "SUB/*\r", "\r", kEsc, kF4},
       "", "N/A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pick(PickerMode::kChooseExisting, c.keys, kHeaderFiles, c.current), c.result)
        << c.label;
  }
}

TEST_F(PickerTest, ThePatternQuestionAndItsMessage) {
  Make("WARN.HDR");
  std::string field, message;
  QueuePause();
  QueueInput(kF3);
  QueueWaitCall([&] {
    const int row = Find("Enter filename without extension.  Example: NEW1*").row;
    if (row != 0) field = ScreenRowText(row + 1);
  });
  QueueInput("\r");
  QueueWaitCall([&] {
    message = Find("No files available.  Press enter to continue").line;
  });
  QueueInput("\r");
  QueuePause();
  QueueInput(kEsc);
  QueuePause();
  QueueInput(kEsc);
  EXPECT_EQ(PickDisplayFile(app_, kHeaderFiles, "N/A     ", PickerMode::kChooseExisting), "N/A");
  EXPECT_NE(field.find("Filename: N/A     "), std::string::npos) << field;
  EXPECT_FALSE(message.empty());
}

TEST(EditorStatusLine, NameAtTheEndOfEightyCharacters) {
  const std::string help = " F1 - Help    ESC - Exit";
  const struct {
    std::string name;
    std::string line;
  } cases[] = {
      {"A.HDR", help + std::string(69 - help.size(), ' ') + "<< A.HDR >>"},
      {"12345678.CMT", help + std::string(62 - help.size(), ' ') + "<< 12345678.CMT >>"},
      {"", help + std::string(74 - help.size(), ' ') + "<<  >>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditorStatusLine(c.name), c.line) << c.name;
    EXPECT_EQ(EditorStatusLine(c.name).size(), 80u) << c.name;
  }
  // A name longer than 50 characters cuts the help short.
  EXPECT_EQ(EditorStatusLine(std::string(60, 'N')), help.substr(0, 14) + "<< " + std::string(60, 'N') + " >>");
}

TEST(ViewerArguments, TheOptionOnlyForPageView) {
  const std::string file = "/bbs/my prog/A.HDR";
  const struct {
    std::string viewer;
    std::vector<std::string> args;
  } cases[] = {
      {"/bbs/wc/PAGEVIEW.EXE", {"/F", "ILE", file}},
      {"/bbs/wc/pageview.exe", {"/F", "ILE", file}},
      {"/bbs/wc/MYPAGEVIEW.EXE", {"/F", "ILE", file}},
      {"PAGEVIEW.EXE", {"/F", "ILE", file}},
      {"/usr/bin/less", {file}},
      {"/bbs/wc/PAGEVIEW.COM", {file}},
      {"AGEVIEW.EXE", {file}},
      {"", {file}},
  };
  for (const auto& c : cases) EXPECT_EQ(ViewerArguments(c.viewer, file), c.args) << c.viewer;
}

// A viewer that writes its arguments, one a line, into ARGS.TXT beside it.
class PickerViewerTest : public PickerTest {
 protected:
  void SetUp() override {
    PickerTest::SetUp();
    // A program directory with a blank in its name: the file name must
    // reach the viewer as one argument.
    app_.programDir = prog() + "my prog/";
    ::mkdir(app_.programDir.c_str(), 0755);
    ASSERT_TRUE(testkit::WriteFile(app_.programDir + "A.HDR", "hello\r\n"));
  }
  void FakeViewer(const std::string& name) {
    const std::string path = prog() + name;
    ASSERT_TRUE(testkit::WriteFile(
        path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/ARGS.TXT\"\n"));
    ::chmod(path.c_str(), 0755);
  }
  // F2 on the only file, then Escape.
  void View() { EXPECT_EQ(Pick(PickerMode::kChooseExisting, {kF2, kEsc}), "N/A"); }
};

TEST_F(PickerViewerTest, CommandLineForEachViewerName) {
  const std::string file = app_.programDir + "A.HDR";
  const struct {
    std::string installed;  // the viewer's file
    std::string configured; // viewerPath
    std::string args;
  } cases[] = {
      {"PAGEVIEW.EXE", "PAGEVIEW.EXE", "/F\nILE\n" + file + "\n"},
      {"pageview.exe", "Pageview.Exe", "/F\nILE\n" + file + "\n"},
      {"myview", "myview", file + "\n"},
  };
  for (const auto& c : cases) {
    FakeViewer(c.installed);
    app_.config.viewerPath = prog() + c.configured;
    ::unlink((prog() + "ARGS.TXT").c_str());
    View();
    EXPECT_EQ(testkit::ReadFile(prog() + "ARGS.TXT"), c.args) << c.configured;
    ::unlink((prog() + c.installed).c_str());
  }
}

TEST_F(PickerViewerTest, ThePageAndTheClockComeBack) {
  FakeViewer("myview");
  app_.config.viewerPath = prog() + "myview";
  StartClockAt(2, 68, 0x31, 10, 0, 0);
  PatternPage();
  std::vector<Cell> list, afterView;
  QueuePause();
  QueueWaitCall([&] { list = Page(); });
  QueueInput(kF2);
  QueueWaitCall([&] {
    afterView = Page();
    EXPECT_TRUE(ClockRunning());
  });
  QueueInput(kEsc);
  EXPECT_EQ(PickDisplayFile(app_, kHeaderFiles, "", PickerMode::kChooseExisting), "N/A");
  EXPECT_TRUE(testkit::Exists(prog() + "ARGS.TXT"));
  // The clock writes row 2 on its own; the rest of the page is as it was.
  ASSERT_EQ(list.size(), afterView.size());
  for (std::size_t i = 2 * 80; i < list.size(); ++i) EXPECT_EQ(list[i], afterView[i]) << i;
  ShowClock(0, 0, 0, 0);
}

TEST_F(PickerViewerTest, AViewerThatCannotStartIsReported) {
  ASSERT_TRUE(testkit::WriteFile(prog() + "NOEXEC.EXE", "#!/bin/sh\nexit 0\n"));
  ::chmod((prog() + "NOEXEC.EXE").c_str(), 0644);
  // Executable, but no program the system can start.
  ASSERT_TRUE(testkit::WriteFile(prog() + "GARBAGE.EXE", "not a program\n"));
  ::chmod((prog() + "GARBAGE.EXE").c_str(), 0755);
  const struct {
    std::string viewer;
    std::string reason;
  } cases[] = {
      {prog() + "MISSING.EXE", "File not found"},
      {prog() + "NOEXEC.EXE", "Access denied"},
      {prog() + "GARBAGE.EXE", "Undefined error"},
  };
  for (const auto& c : cases) {
    app_.config.viewerPath = c.viewer;
    const std::string text = "Error starting viewer [" + c.viewer + "] - " + c.reason;
    const std::vector<std::string> lines = WrapText(text, std::min<int>(75, static_cast<int>(text.size())));
    int shown = 0;
    int attr = 0;
    QueuePause();
    QueueInput(kF2);
    QueueWaitCall([&] {
      for (const std::string& line : lines) shown += Find(line).row != 0 ? 1 : 0;
      attr = Find("Error starting viewer [").attr;
    });
    QueueInput("\r");
    // The list is back after the key.
    QueueWaitCall([] { EXPECT_NE(Find("SELECT HEADER FILE").row, 0); });
    QueueInput(kEsc);
    EXPECT_EQ(PickDisplayFile(app_, kHeaderFiles, "", PickerMode::kChooseExisting), "N/A");
    EXPECT_EQ(shown, static_cast<int>(lines.size())) << text;
    EXPECT_EQ(attr, 0x4F) << c.viewer;
  }
}

// The default viewer is a DOS program Linux cannot start: the installed
// talview shows the file instead, and the title band says so once a run.
TEST_F(PickerViewerTest, ADosViewerGivesWayToTheInstalledViewer) {
  ASSERT_TRUE(testkit::WriteFile(prog() + "PAGEVIEW.EXE", "MZ not a Linux program\n"));
  ::chmod((prog() + "PAGEVIEW.EXE").c_str(), 0755);
  const std::string talview = app_.programDir + "talview";
  ASSERT_TRUE(testkit::WriteFile(
      talview, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/ARGS.TXT\"\n"));
  ::chmod(talview.c_str(), 0755);
  app_.config.viewerPath = prog() + "PAGEVIEW.EXE";
  const std::string note =
      "PAGEVIEW.EXE is a DOS program: talview shows the files (set the viewer in the configurat";
  for (int view = 1; view <= 2; ++view) {
    PrintAt(std::string(76, ' '), 3, 3, 0x31);
    bool asked = false;
    QueuePause();
    QueueInput(kF2);
    QueueWaitCall([&] {
      asked = Find("Error starting viewer").row != 0;
      // Shown after the first view only; the line is not written again.
      EXPECT_EQ(ScreenRowText(3).substr(2, 76) == note.substr(0, 76), view == 1) << view;
    });
    QueueInput(kEsc);
    EXPECT_EQ(PickDisplayFile(app_, kHeaderFiles, "", PickerMode::kChooseExisting), "N/A");
    EXPECT_FALSE(asked);
    EXPECT_EQ(testkit::ReadFile(app_.programDir + "ARGS.TXT"), app_.programDir + "A.HDR\n");
  }
}

// ---- TALSETUP installed, in a terminal --------------------------------------

class PickerProgram : public testing::InstalledSetup {
 protected:
  void SetUp() override {
    InstalledSetup::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* name : {"ZED.CMT", "ALPHA.CMT", "MID.CMT"}) {
      ASSERT_TRUE(testkit::WriteFile(prog() + name, std::string(name) + " TEXT\r\n"));
    }
  }
  // From the menu's first item to item 6, MODIFY COMMENT, and into it.
  static void OpenComments(tmuxkit::Terminal& t) {
    t.SendKeys({"Down", "Down", "Down", "Down", "Enter"});
  }
};

TEST_F(PickerProgram, EscapeAtTheQuestionAndAnInvalidName) {
  tmuxkit::Terminal t(Command());
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(Wait(t, "Tallivos Options"));
  OpenComments(t);
  ASSERT_TRUE(Wait(t, "Enter new filename without extension or press enter to select file"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForStable());
  EXPECT_EQ(std::string::npos, t.Capture().Text(12).find("Filename"));
  // The bar is back on item 6.
  EXPECT_EQ(0x71, t.Capture().Attr(16, 7));

  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "Filename: "));
  t.SendText("bad*");
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "Invalid Filename.  Press enter to continue"));
  ASSERT_TRUE(t.WaitForStable());
  tmuxkit::Grab g = t.Capture();
  for (int row = 1; row <= 25; ++row) {
    const std::size_t at = g.Text(row).find("Invalid Filename.");
    if (at != std::string::npos) {
      EXPECT_EQ(0x4F, g.Attr(row, static_cast<int>(at) + 1));
    }
  }
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "Enter new filename without extension"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForStable());
  EXPECT_FALSE(testkit::Exists(prog() + "BAD*.CMT"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "Exit to dos"));
  t.SendKeys({"y"});
  ASSERT_TRUE(Wait(t, "END status=0"));
}

TEST_F(PickerProgram, AnEmptyNameListsTheFilesSorted) {
  tmuxkit::Terminal t(Command());
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(Wait(t, "Tallivos Options"));
  OpenComments(t);
  ASSERT_TRUE(Wait(t, "Filename: "));
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "SELECT COMMENT FILE"));
  ASSERT_TRUE(t.WaitForStable());
  tmuxkit::Grab g = t.Capture();
  EXPECT_EQ("ALPHA.CMT   ", g.Text(12, 12, 12));
  EXPECT_EQ("MID.CMT     ", g.Text(13, 12, 12));
  EXPECT_EQ("ZED.CMT     ", g.Text(14, 12, 12));
  EXPECT_EQ(0x0F, g.Attr(12, 12));
  EXPECT_EQ(0x7F, g.Attr(13, 12));
  EXPECT_EQ("[F1] Select   [F2] View   [F3] Delete   [F4] Previous Menu", g.Text(20, 11, 58));
  EXPECT_EQ(0xFE, g.Attr(20, 12));

  // F2 shows the file with the configured viewer, PAGEVIEW.EXE of the
  // installation; after its key the list is back.
  t.SendKeys({"Down", "F2"});
  ASSERT_TRUE(Wait(t, "MID.CMT TEXT"));
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "SELECT COMMENT FILE"));
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ(0x0F, g.Attr(13, 12));
  EXPECT_TRUE(t.WaitForChange(2, 68, 11, 3000)) << "the clock runs again";

  // Picking a file opens it in the editor, its name on the status line;
  // leaving with N keeps it as it was.
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "<< MID.CMT >>"));
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ(std::string::npos, g.Text(10).find("SELECT COMMENT FILE"));
  EXPECT_EQ("MID.CMT TEXT", g.Text(6, 2, 12));
  EXPECT_EQ(0x4E, g.Attr(25, 2));
  t.SendKeys({"x", "Escape"});
  ASSERT_TRUE(Wait(t, "Save ? (Y)es (N)o"));
  t.SendKeys({"n"});
  ASSERT_TRUE(Wait(t, "Tallivos Options"));
  EXPECT_EQ("MID.CMT TEXT\r\n", testkit::ReadFile(prog() + "MID.CMT"));
}

// Item 5 with a new name: the empty header file is made at once, the editor
// opens on it with its frame, ruler, indicators and status line, typing moves
// the numbers, and Y writes the lines with CR LF. A second new name left with
// N leaves no file behind.
TEST_F(PickerProgram, ANewHeaderIsMadeEditedAndSaved) {
  tmuxkit::Terminal t(Command());
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(Wait(t, "Tallivos Options"));
  t.SendKeys({"Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(Wait(t, "Filename: "));
  t.SendText("fresh");
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "<< FRESH.HDR >>"));
  EXPECT_TRUE(testkit::Exists(prog() + "FRESH.HDR"));
  EXPECT_EQ("", testkit::ReadFile(prog() + "FRESH.HDR"));
  ASSERT_TRUE(t.WaitForStable());
  tmuxkit::Grab g = t.Capture();
  EXPECT_EQ(std::string(" F1 - Help    ESC - Exit"), g.Text(25, 1, 24));
  EXPECT_EQ(0x4E, g.Attr(25, 1));
  EXPECT_EQ(4, g.Char(5, 1));  // the frame: the ruler's corner, the left edge
  EXPECT_EQ(179, g.Char(6, 1));
  const std::string before = g.Text(24);

  t.SendText("Hello");
  t.SendKeys({"Enter"});
  t.SendText("World");
  ASSERT_TRUE(Wait(t, "World"));
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ("Hello", g.Text(6, 2, 5));
  EXPECT_EQ("World", g.Text(7, 2, 5));
  EXPECT_NE(before, g.Text(24)) << "the line and column numbers moved";
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "Save ? (Y)es (N)o"));
  t.SendKeys({"y"});
  ASSERT_TRUE(Wait(t, "Tallivos Options"));
  EXPECT_EQ("Hello\r\nWorld\r\n", testkit::ReadFile(prog() + "FRESH.HDR"));

  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "Filename: "));
  t.SendText("unused");
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "<< UNUSED.HDR >>"));
  EXPECT_TRUE(testkit::Exists(prog() + "UNUSED.HDR"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "Save ? (Y)es (N)o"));
  t.SendKeys({"n"});
  ASSERT_TRUE(Wait(t, "Tallivos Options"));
  EXPECT_FALSE(testkit::Exists(prog() + "UNUSED.HDR"));
}

}  // namespace
}  // namespace tal
