// EditFile on the memory back-end with scripted keys: loading, the window as
// it shows the text, editing, the save question and what each answer leaves
// on disk; and the file's bytes split into lines and joined again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input.h"
#include "console/keys.h"
#include "console/screen.h"
#include "dos/filefaults.h"
#include "dos/files.h"
#include "editor/edit_file.h"
#include "editor/text_file.h"
#include "tests/console_fixture.h"
#include "tests/testkit/testkit.h"

namespace tal::editor {
namespace {

using tal::testing::ConsoleTest;
namespace typed = tal::testing::typed;

// The status line the display file picker builds for a file.
std::string StatusLine(const std::string& name) {
  std::string help = " F1 - Help    ESC - Exit";
  // Pads the help text so the whole line is 80 characters: for "NOTICE.HDR" (10 characters) the
  // help becomes 74 - 10 = 64 wide, then "<< " (3), the name (10) and " >>" (3) make 80.
  help.resize(74 - name.size(), ' ');
  return help + "<< " + name + " >>";
}

std::vector<std::string> Split(const std::string& bytes, int maxLines = 30) {
  // Text lines are numbered from 1, so maxLines lines need maxLines + 1 entries, and entry 0 is
  // never returned.
  Lines lines(static_cast<std::size_t>(maxLines) + 1);
  SplitText(bytes, lines);
  // Trailing empty lines are dropped, so each case lists only the lines up to the last non-empty
  // one.
  std::size_t used = lines.size() - 1;
  while (used > 0 && lines[used].empty()) --used;
  return {lines.begin() + 1, lines.begin() + 1 + static_cast<long>(used)};
}

TEST(EditorTextFile, SplitsTheBytesIntoLines) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string l300 = std::string(250, 'a') + std::string(50, 'b');
  const Case cases[] = {
      {"CR LF line ends", "one\r\ntwo\r\n", {"one", "two"}},
      {"no line end at the end", "one\r\ntwo", {"one", "two"}},
      {"empty lines inside", "one\r\n\r\nthree\r\n", {"one", "", "three"}},
      {"a line of 300 arrives as 250 and 50", l300 + "\r\nnext\r\n",
       {std::string(250, 'a'), std::string(50, 'b'), "next"}},
      {"a line of exactly 250 is one line", std::string(250, 'c') + "\r\nnext\r\n",
       {std::string(250, 'c'), "next"}},
      {"a lone LF ends a line", "one\ntwo\n", {"one", "two"}},
      {"a lone CR ends a line and keeps the byte after it", "one\rtwo\r\n", {"one", "two"}},
      {"the end mark Ctrl-Z is dropped", "one\r\n\x1a", {"one"}},
      {"a Ctrl-Z ending a line is kept", "one\x1a\r\ntwo\r\n", {"one\x1a", "two"}},
  };
  // The case name is printed with a failure, so the mismatched case can be told apart from the
  // rest.
  for (const auto& c : cases) EXPECT_EQ(Split(c.bytes), c.lines) << c.name;

  // Four entries hold three text lines, so the five-line text does not fit.
  Lines three(4);
  const std::string five = "1\r\n2\r\n3\r\n4\r\n5\r\n";
  EXPECT_EQ(SplitText(five, three), 9U);  // lines 4 and 5 are the tail
  EXPECT_EQ(JoinText(three, 3), "1\r\n2\r\n3\r\n");
}

class EditFileTest : public ConsoleTest {
 protected:
  void TearDown() override {
    // A planned file fault is cleared before the base teardown, so it cannot fire in the next
    // test.
    ClearFileFault();
    ConsoleTest::TearDown();
  }

  std::string Name(const std::string& base = "NOTICE.HDR") const { return dir_ / base; }

  // Runs the editor on the file with the keys queued so far.
  void Edit(const std::string& name, bool colour = true) {
    // The status line is always built for "NOTICE.HDR", whatever file is edited.
    EditFile(name, 30, 25, colour, StatusLine("NOTICE.HDR"));
  }

  // Escape, then the answer to the save question once it is asked.
  static void LeaveWith(const std::string& answer) {
    QueueKey(key::kEscape);
    // The pause holds the answer back until a later wait, the one at the save question, so Escape
    // alone reaches the editor's loop.
    QueuePause();
    QueueInput(answer);
  }

  // What a row of the page shows while the editor waits, read at that wait.
  void Snap(std::vector<std::string>& page) {
    // The page is captured by reference, so the caller's vector must outlive the Edit call that
    // runs this at a wait.
    QueueWaitCall([&page] {
      page.clear();
      for (int r = 1; r <= kScreenRows; ++r) page.push_back(ScreenRowText(r));
    });
  }

  testkit::TempDir dir_;
};

TEST_F(EditFileTest, ANewFileTypedAndSavedWithCrLfLines) {
  std::vector<std::string> page;
  std::vector<int> attrs;
  QueueInput("Hello\rWorld");
  Snap(page);
  QueueWaitCall([&attrs] {
    attrs = {ScreenAttr(25, 1), ScreenAttr(6, 2), ScreenAttr(5, 1), ScreenAttr(5, 2),
             ScreenAttr(24, 2), ScreenAttr(24, 6)};
  });
  QueueKey(key::kEscape);
  std::string question;
  std::vector<int> hotKey;
  QueueWaitCall([&question, &hotKey] {
    // Row 11 is sampled at the wait after Escape, which is the save question's wait.
    question = ScreenRowText(11).substr(30, 18);
    hotKey = {ScreenAttr(11, 38), ScreenAttr(11, 39), ScreenAttr(11, 41), ScreenAttr(11, 31)};
  });
  QueueInput("y");
  Edit(Name());
  // The question on red, "(Y)es" and "(N)o" as hot keys.
  EXPECT_EQ(question, "Save ? (Y)es (N)o ");
  EXPECT_EQ(hotKey, (std::vector<int>{0x47, 0x4B, 0x4E, 0x4F}));
  EXPECT_EQ(testkit::ReadFile(Name()), "Hello\r\nWorld\r\n");

  ASSERT_EQ(page.size(), 25U);
  // page holds rows 1-25 at indices 0-24, and substr(1, ...) starts at column 2: page[24] is the
  // status row, and page[5] is row 6, the window's first row.
  EXPECT_EQ(page[24], StatusLine("NOTICE.HDR"));
  EXPECT_EQ(page[5].substr(1, 6), "Hello ");
  EXPECT_EQ(page[6].substr(1, 6), "World ");
  // The frame: the ruler over the text, the line and column numbers.
  EXPECT_EQ(page[4][0], '\x04');
  EXPECT_EQ(page[4].substr(1, 12), "\x10\xc2\xc2\xc2\xc5\xc2\xc2\xc2\xc2" "1\xc2\xc2");
  EXPECT_EQ(page[4][79], '\x12');
  EXPECT_EQ(page[23].substr(0, 10), "\xc0   2:  6\x11");
  // The values follow the cells sampled at the wait call above, in the same order.
  EXPECT_EQ(attrs, (std::vector<int>{0x4E, 0x17, 0x1F, 0x70, 0x3F, 0x30}));

  // Afterwards the page is back and the status row holds the shade.
  EXPECT_EQ(ScreenRowText(25), std::string(80, '\xb0'));
  EXPECT_EQ(ScreenAttr(25, 40), 0x13);
  EXPECT_EQ(ScreenRowText(10), std::string(80, ' '));
}

// What each answer leaves on disk. kNone: the file does not exist.
TEST_F(EditFileTest, TheSaveRules) {
  const std::string kNone = "<none>";
  struct Case {
    const char* name;
    std::string before;
    std::string keys;
    std::string answer;
    std::string after;
  };
  const Case cases[] = {
      {"Y writes up to the last non-empty line, trailing blanks kept",
       "one\r\n\r\nthree  \r\n\r\n\r\n", "", "y", "one\r\n\r\nthree  \r\n"},
      {"Y on a new name writes it", kNone, "new", "y", "new\r\n"},
      {"Y with every line deleted deletes the file", "one\r\ntwo\r\nthree\r\n",
       "\x19\x19\x19", "y", kNone},
      {"N on the empty file the picker made removes it", "", "typed", "n", kNone},
      {"N on a new name leaves nothing behind", kNone, "typed", "n", kNone},
      {"N on a file with text leaves it as it was", "kept\r\n", "changed", "n", "kept\r\n"},
  };
  for (const auto& c : cases) {
    // Each case starts from no file, so nothing one case writes carries into the next.
    FileDelete(Name());
    if (c.before != kNone) testkit::WriteFile(Name(), c.before);
    QueueInput(c.keys);
    // "\x19" is Ctrl-Y, which deletes a line; three of them empty the three-line text.
    LeaveWith(c.answer);
    Edit(Name());
    // A missing file reads as kNone, so absence can be compared like content.
    EXPECT_EQ(testkit::Exists(Name()) ? testkit::ReadFile(Name()) : kNone, c.after) << c.name;
  }
}

TEST_F(EditFileTest, TheAnswerIsAskedAgainUntilYesOrNo) {
  testkit::WriteFile(Name(), "one\r\n");
  QueueInput("x");
  QueueKey(key::kEscape);
  // Each answer waits for its own pause, so the question is read three times; only "n" ends it,
  // and nothing may be left pending afterwards.
  for (const char* answer : {"q", "\r", "n"}) {
    QueuePause();
    QueueInput(answer);
  }
  Edit(Name());
  EXPECT_EQ(testkit::ReadFile(Name()), "one\r\n");
  EXPECT_FALSE(InputPending());
}

TEST_F(EditFileTest, AnUnreadableFileIsReportedAndKept) {
  struct Case {
    const char* name;
    FileOperation operation;
    int error;
    std::string reason;
    std::string answer;
  };
  const Case cases[] = {
      {"open refused, Y", FileOperation::kOpen, kErrAccessDenied, "Access denied", "y"},
      {"read failed, Y", FileOperation::kGet, 57, "Device I/O error", "y"},
      {"open refused, N", FileOperation::kOpen, kErrAccessDenied, "Access denied", "n"},
  };
  for (const auto& c : cases) {
    // The "n" case starts from an empty file, which N would otherwise remove; the test expects it
    // to still exist.
    const std::string original = c.answer == "n" ? "" : "precious\r\ntext\r\n";
    testkit::WriteFile(Name(), original);
    FileFault fault;
    fault.operation = c.operation;
    fault.nameContains = "NOTICE.HDR";
    fault.errorNumber = c.error;
    PlanFileFault(fault);

    std::vector<std::string> page;
    Snap(page);  // the message, over the empty window
    QueuePause();
    // The space is read at the wait after the message. In the longer-file test the same space
    // never reaches the text.
    QueueInput(" ");
    QueueInput("new text");
    LeaveWith(c.answer);
    Edit(Name());
    EXPECT_EQ(testkit::ReadFile(Name()), original) << c.name;
    EXPECT_TRUE(testkit::Exists(Name())) << c.name;

    std::string shown;
    for (const auto& row : page) shown += row;
    // Only the first 20 characters of the path are looked for in the message.
    EXPECT_NE(shown.find("Cannot read " + Name().substr(0, 20)), std::string::npos) << c.name;
    EXPECT_NE(shown.find(c.reason), std::string::npos) << c.name;
    EXPECT_NE(shown.find("will not be written"), std::string::npos) << c.name;
  }
}

TEST_F(EditFileTest, EveryByteLoadsShowsAndSavesBackUnchanged) {
  // Every byte value but the line ends, in lines of 64 (one of them ending
  // in Ctrl-Z).
  std::string bytes;
  std::string shownFirst;
  // Bytes 10 and 13 are left out: 254 bytes make 3 full lines of 64 and a last line of 62.
  for (int b = 0, inLine = 0; b < 256; ++b) {
    if (b == 10 || b == 13) continue;
    bytes += static_cast<char>(b);
    if (++inLine == 64) {
      bytes += "\r\n";
      inLine = 0;
    }
  }
  // The Ctrl-Z completes the 62-byte line, so that line ends in Ctrl-Z, and "end" follows as a
  // separate line.
  bytes += "\x1a\r\nend\r\n";
  testkit::WriteFile(Name(), bytes);
  std::vector<std::string> page;
  Snap(page);
  LeaveWith("y");
  Edit(Name());
  EXPECT_EQ(testkit::ReadFile(Name()), bytes);
  ASSERT_EQ(page.size(), 25U);
  // Row 6 from column 2 shows the first line's 64 bytes, each one a single cell.
  EXPECT_EQ(page[5].substr(1, 64), bytes.substr(0, 64));  // each byte as its glyph
}

TEST_F(EditFileTest, AFileLongerThanTheTextKeepsItsTail) {
  std::string bytes;
  // 35 lines, 5 more than the editor's 30.
  for (int n = 1; n <= 35; ++n) bytes += "line " + std::to_string(n) + "\r\n";
  testkit::WriteFile(Name(), bytes);
  std::vector<std::string> page;
  Snap(page);
  QueuePause();
  QueueInput(" ");
  QueueInput("X");
  LeaveWith("y");
  Edit(Name());
  EXPECT_EQ(testkit::ReadFile(Name()), "X" + bytes);
  std::string shown;
  for (const auto& row : page) shown += row;
  EXPECT_NE(shown.find("has more than 30 lines"), std::string::npos);
}

TEST_F(EditFileTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
  testkit::WriteFile(Name(), "old\r\n");
  FileFault fault;
  fault.operation = FileOperation::kPut;
  // The fault strikes writes to any name containing "NOTICE.".
  fault.nameContains = "NOTICE.";
  fault.errorNumber = kErrDiskFull;
  PlanFileFault(fault);
  std::vector<std::string> page;
  QueueInput("new ");
  QueueKey(key::kEscape);
  QueuePause();
  QueueInput("y");
  // Queued after "y", the snapshot is taken at the wait that follows the save attempt.
  Snap(page);
  QueuePause();
  QueueInput(" ");
  Edit(Name());
  std::string shown;
  for (const auto& row : page) shown += row;
  EXPECT_NE(shown.find("Error writing "), std::string::npos);
  EXPECT_NE(shown.find("Disk is full"), std::string::npos);
  EXPECT_EQ(testkit::ReadFile(Name()), "old\r\n");
  // No "NOTICE.$$$" may remain in the directory after the failed save.
  EXPECT_FALSE(testkit::Exists(Name("NOTICE.$$$")));
}

TEST_F(EditFileTest, AKeyThatClosesTheHelpIsActedOnAndTheClockRunsOn) {
  StartClockAt(2, 68, 0x31, 9, 0, 0);
  std::vector<bool> clock;
  QueueKey(key::kF1);
  // The first wait after F1 is in the help, where the clock is expected to be stopped.
  QueueWaitCall([&clock] { clock.push_back(ClockRunning()); });
  // The "x" both closes the help and is typed: the saved file holds "x".
  QueueInput("x");
  QueueWaitCall([&clock] { clock.push_back(ClockRunning()); });
  LeaveWith("y");
  Edit(Name());
  EXPECT_EQ(testkit::ReadFile(Name()), "x\r\n");
  EXPECT_EQ(clock, (std::vector<bool>{false, true}));
  EXPECT_TRUE(ClockRunning());
}

TEST_F(EditFileTest, TheMonochromeSet) {
  std::vector<int> attrs;
  QueueInput("a");
  QueueWaitCall([&attrs] { attrs = {ScreenAttr(6, 2), ScreenAttr(5, 1), ScreenAttr(6, 1)}; });
  LeaveWith("n");
  // Passing false selects the monochrome set, sampled at the same kind of wait as the colour test.
  Edit(Name(), false);
  EXPECT_EQ(attrs, (std::vector<int>{0x07, 0x0F, 0x0F}));
}

}  // namespace
}  // namespace tal::editor
