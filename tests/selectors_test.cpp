// The conference and profile selectors on the memory back-end, over the
// simulated installation's CONFDESC.DAT (12 conferences) and SECLEVEL.DAT
// (30 profiles). The page is read while the selector waits for a key.
#include "setup/selectors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input.h"
#include "console/keys.h"
#include "console/screen.h"
#include "setup/app.h"
#include "tests/console_fixture.h"
#include "tests/testkit/testkit.h"
#include "tools/simbbs/simbbs.h"

namespace tal {
namespace {

// The simulated installation, made once: the selectors only read it.
const std::string& Installation() {
  static testkit::TempDir dir;
  static const bool made = [] {
    simbbs::InstallOptions options;
    options.standIns = false;
    return simbbs::CreateInstallation(dir.path(), options).ok();
  }();
  EXPECT_TRUE(made);
  return dir.path();
}

// The whole page at one moment.
class Page {
 public:
  Page() : cells_(static_cast<std::size_t>(kScreenRows * kScreenCols)) {
    SaveRect(1, 1, kScreenRows, kScreenCols, cells_);
  }
  bool operator==(const Page&) const = default;
  std::string Text(int row, int col, int count) const {
    std::string text;
    for (int c = col; c < col + count; ++c) text += static_cast<char>(CellChar(At(row, c)));
    return text;
  }
  int Char(int row, int col) const { return CellChar(At(row, col)); }
  int Attr(int row, int col) const { return CellAttr(At(row, col)); }
  // Whether every cell of count from (row, col) has attribute attr.
  bool AllAttr(int row, int col, int count, int attr) const {
    for (int c = col; c < col + count; ++c) {
      if (Attr(row, c) != attr) return false;
    }
    return true;
  }

 private:
  Cell At(int row, int col) const {
    return cells_[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)];
  }
  std::vector<Cell> cells_;
};

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string Repeat(int ch, int n) { return std::string(static_cast<std::size_t>(n), static_cast<char>(ch)); }

// Colour attributes the windows use (foreground + 16 * background).
constexpr int kWhiteOnGrey = 0x7F;
constexpr int kYellowOnGrey = 0x7E;
constexpr int kBlinkingYellowOnGrey = 0xFE;
constexpr int kBar = 0x0F;
constexpr int kShadow = 0x08;
constexpr int kWhiteOnRed = 0x4F;

class Selectors : public testing::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    app_.config.wildcatDir = Installation();
    app_.config.messageConference = "3   ";
    // A page under the windows that no window draws, so that a cell left
    // behind shows.
    FillRect(1, 1, kScreenRows, kScreenCols, 0x1E, 176);
    PrintAt("the screen under the selector", 21, 12, 0x2F);
  }
  // The page as it stands when the program next waits for a key.
  void Shoot() {
    QueueWaitCall([this] { shots_.emplace_back(); });
  }
  void Keys(std::initializer_list<int> codes) {
    for (const int code : codes) QueueKey(code);
  }
  // The conference note's key, typed once the note waits.
  void PassNote() {
    QueuePause();
    QueueKey(' ');
  }

  SetupApp app_{true};
  std::vector<Page> shots_;
};

TEST_F(Selectors, ConferenceNoteComesFirst) {
  Shoot();
  QueueKey('n');
  QueueKey(key::kEscape);
  SelectConference(app_);
  ASSERT_FALSE(shots_.empty());
  const Page& note = shots_[0];
  // 58 wide, 5 lines: rows 8-14, columns 10-69, on light grey.
  const std::vector<std::string> lines = {
      " If the user record number is higher than 9999, a message ",
      " will be send, instead of creating USERxxxx.BBS.  Use this",
      " option to specify which conference to save the message.  ",
      " " + Repeat(196, 57),
      "                 PRESS ANY KEY TO CONTINUE                ",
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(note.Text(9 + i, 11, 58), lines[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(note.Char(8, 10), 218);  // single frame in black on grey
  EXPECT_EQ(note.Attr(8, 10), 0x70);
  EXPECT_EQ(note.Char(14, 69), 217);
  EXPECT_EQ(note.Attr(9, 11), kWhiteOnGrey);
  EXPECT_TRUE(note.AllAttr(13, 28, 25, 0x7B));  // the highlighted words
  EXPECT_EQ(note.Attr(13, 27), kWhiteOnGrey);
  EXPECT_EQ(note.Attr(15, 12), kShadow);
}

TEST_F(Selectors, ConferenceWindow) {
  const Page before;
  PassNote();
  Shoot();
  QueueKey(key::kEscape);
  SelectConference(app_);
  ASSERT_EQ(shots_.size(), 1u);
  const Page& w = shots_[0];

  // Frame, title and the two joining lines.
  EXPECT_EQ(w.Char(8, 11), 201);
  EXPECT_EQ(w.Char(20, 67), 188);
  EXPECT_EQ(w.Attr(8, 11), kYellowOnGrey);
  EXPECT_EQ(w.Text(9, 27, 25), "SELECT MESSAGE CONFERENCE");
  EXPECT_TRUE(w.AllAttr(9, 27, 25, kYellowOnGrey));
  for (const int row : {10, 18}) {
    EXPECT_EQ(w.Text(row, 11, 57), Repeat(204, 1) + Repeat(205, 55) + Repeat(185, 1)) << row;
    EXPECT_TRUE(w.AllAttr(row, 11, 57, kYellowOnGrey)) << row;
  }
  EXPECT_EQ(w.Text(9, 12, 15), Blanks(15));
  EXPECT_EQ(w.Attr(9, 12), kWhiteOnGrey);

  // The key help with its key names blinking.
  EXPECT_EQ(w.Text(19, 16, 47), "Press:  [ENTER] to select  \xFE  [ESC]ape to abort");
  EXPECT_EQ(w.Attr(19, 24), kWhiteOnGrey);
  EXPECT_TRUE(w.AllAttr(19, 25, 5, kBlinkingYellowOnGrey));
  EXPECT_EQ(w.Attr(19, 30), kWhiteOnGrey);
  EXPECT_TRUE(w.AllAttr(19, 47, 3, kBlinkingYellowOnGrey));
  EXPECT_EQ(w.Attr(19, 50), kWhiteOnGrey);

  // The shadow: two columns right of the frame and one row below it.
  EXPECT_TRUE(w.AllAttr(21, 13, 57, kShadow));
  EXPECT_EQ(w.Attr(9, 68), kShadow);
  EXPECT_EQ(w.Attr(9, 69), kShadow);
  EXPECT_EQ(w.Attr(21, 12), 0x2F);
  EXPECT_EQ(w.Attr(8, 68), 0x1E);
  EXPECT_EQ(w.Attr(22, 13), 0x1E);

  // Two columns of seven, names 25 wide, three blanks apart; the first
  // conference under the bar; slots past the twelfth blank.
  EXPECT_EQ(w.Text(11, 13, 25), "Main Board" + Blanks(15));
  EXPECT_TRUE(w.AllAttr(11, 13, 25, kBar));
  EXPECT_EQ(w.Text(12, 13, 25), "Local Chatter" + Blanks(12));
  EXPECT_TRUE(w.AllAttr(12, 13, 25, kWhiteOnGrey));
  EXPECT_EQ(w.Text(17, 13, 25), "Games and Doors" + Blanks(10));
  EXPECT_EQ(w.Text(11, 41, 25), "For Sale and Wanted" + Blanks(6));
  EXPECT_EQ(w.Text(13, 41, 25), "Science Fiction and Fanta");
  EXPECT_EQ(w.Text(15, 41, 25), "Announcements" + Blanks(12));
  EXPECT_EQ(w.Text(16, 41, 25), Blanks(25));
  EXPECT_TRUE(w.AllAttr(17, 41, 25, kWhiteOnGrey));

  EXPECT_EQ(app_.config.messageConference, "3   ");
  EXPECT_EQ(Page(), before);
}

TEST_F(Selectors, ConferenceChoiceIsStoredLeftAligned) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    std::string stored;
  } cases[] = {
      {"the first", {key::kEnter}, "1   "},
      {"the second", {key::kDown, key::kEnter}, "2   "},
      {"the twelfth, by columns", {key::kRight, key::kRight, key::kEnter}, "12  "},
      {"the twelfth, past the end", {key::kRight, key::kRight, key::kRight, key::kDown, key::kEnter}, "12  "},
      {"Escape changes nothing", {key::kDown, key::kEscape}, "3   "},
      {"other keys go on", {'x', key::kF1, key::kPgDn, key::kDown, key::kF2, key::kEnter}, "2   "},
      {"the eleventh", {key::kRight, key::kDown, key::kDown, key::kDown, key::kEnter}, "11  "},
  };
  for (const Case& c : cases) {
    ClearInput();
    app_.config.messageConference = "3   ";
    const Page before;
    PassNote();
    for (const int code : c.keys) QueueKey(code);
    SelectConference(app_);
    EXPECT_EQ(app_.config.messageConference, c.stored) << c.what;
    EXPECT_EQ(Page(), before) << c.what;
    EXPECT_FALSE(InputPending()) << c.what;
  }
}

// A conference list that cannot be shown: the note, then the message on red,
// and nothing changes.
TEST_F(Selectors, ConferenceFileMissingOrEmpty) {
  struct Case {
    const char* what;
    const char* bytes;  // nullptr: no file
    std::size_t size;
  } cases[] = {
      {"no file", nullptr, 0},
      {"an empty file", "", 0},
      {"part of one record", "\x04Main", 599},
  };
  for (const Case& c : cases) {
    testkit::TempDir wc;
    if (c.bytes) {
      std::string bytes(c.bytes);
      bytes.resize(c.size, '\0');
      ASSERT_TRUE(testkit::WriteFile(wc / "CONFDESC.DAT", bytes));
    }
    app_.config.wildcatDir = wc.path();
    shots_.clear();
    const Page before;
    PassNote();
    Shoot();
    QueueKey('k');
    QueueKey(key::kEnter);  // would choose, were there a list
    SelectConference(app_);
    ASSERT_EQ(shots_.size(), 1u) << c.what;
    // 37 wide: rows 10-12, columns 20-58.
    EXPECT_EQ(shots_[0].Text(11, 21, 37), " Please set your WILDCAT path first. ") << c.what;
    EXPECT_TRUE(shots_[0].AllAttr(11, 21, 37, kWhiteOnRed)) << c.what;
    EXPECT_EQ(shots_[0].Text(10, 20, 1), "\xDA") << c.what;
    EXPECT_EQ(app_.config.messageConference, "3   ") << c.what;
    EXPECT_EQ(Page(), before) << c.what;
    ClearInput();
  }
}

TEST_F(Selectors, ProfileWindowInBothModes) {
  struct Case {
    std::string mode;
    std::string help;
  } cases[] = {
      {"DROPSETTING", "[F1] Select    [F2] Duplicate "},
      {"EDIT", "[F1] Select    [F2] Not Available"},
  };
  for (const Case& c : cases) {
    ClearInput();
    shots_.clear();
    const Page before;
    Shoot();
    QueueKey(key::kEscape);
    std::string mode = c.mode;
    EXPECT_EQ(SelectProfile(app_, mode), Blanks(10)) << c.mode;
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(Page(), before) << c.mode;
    ASSERT_EQ(shots_.size(), 1u);
    const Page& w = shots_[0];

    EXPECT_EQ(w.Char(8, 15), 201);
    EXPECT_EQ(w.Char(8, 67), 187);
    EXPECT_EQ(w.Char(20, 15), 200);
    EXPECT_EQ(w.Attr(20, 40), kYellowOnGrey);
    EXPECT_EQ(w.Text(9, 31, 19), "SELECT USER PROFILE");
    for (const int row : {10, 18}) {
      EXPECT_EQ(w.Text(row, 15, 53), Repeat(204, 1) + Repeat(205, 51) + Repeat(185, 1)) << row;
    }
    EXPECT_EQ(w.Text(19, 25, static_cast<int>(c.help.size())), c.help) << c.mode;
    EXPECT_EQ(w.Attr(19, 25), kWhiteOnGrey);
    EXPECT_TRUE(w.AllAttr(19, 26, 2, kBlinkingYellowOnGrey));
    EXPECT_EQ(w.Attr(19, 28), kWhiteOnGrey);
    EXPECT_TRUE(w.AllAttr(19, 41, 2, kBlinkingYellowOnGrey));
    EXPECT_TRUE(w.AllAttr(21, 17, 53, kShadow));
    EXPECT_EQ(w.Attr(21, 16), 0x2F);

    // Four columns of seven, names 10 wide, three blanks apart.
    EXPECT_EQ(w.Text(11, 17, 10), "NEW       ");
    EXPECT_TRUE(w.AllAttr(11, 17, 10, kBar));
    EXPECT_EQ(w.Attr(11, 27), kWhiteOnGrey);
    EXPECT_EQ(w.Text(17, 17, 10), "LIFETIME M");
    EXPECT_EQ(w.Text(11, 30, 10), "SUBSCRIBER");
    EXPECT_EQ(w.Text(12, 30, 10), "CONTRIBUTO");
    EXPECT_EQ(w.Text(17, 56, 10), "UPLOADER  ");
    EXPECT_TRUE(w.AllAttr(17, 56, 10, kWhiteOnGrey));
  }
}

TEST_F(Selectors, ProfileKeys) {
  struct Case {
    const char* what;
    std::string mode;
    std::vector<int> keys;
    std::string result;
    std::string modeAfter;
  } cases[] = {
      {"Enter", "DROPSETTING", {key::kEnter}, "NEW       ", "DROPSETTING"},
      {"F1", "", {key::kDown, key::kF1}, "NORMAL    ", ""},
      {"a name of 15 cut to 10", "", {key::kRight, key::kUp, key::kEnter}, "LIFETIME M", ""},
      {"a name of 12 cut to 10", "", {key::kRight, key::kDown, key::kF1}, "CONTRIBUTO", ""},
      {"F2 duplicates in drop settings", "DROPSETTING", {key::kDown, key::kDown, key::kF2},
       "PREFERRED ", "!@#$%^&*()"},
      {"F2 is not available elsewhere", "FIELD5", {key::kDown, key::kF2}, Blanks(10), "FIELD5"},
      {"F2 with an empty mode", "", {key::kF2}, Blanks(10), ""},
      {"the mode must match exactly", "dropsetting", {key::kF2}, Blanks(10), "dropsetting"},
      {"Escape", "DROPSETTING", {key::kDown, key::kEscape}, Blanks(10), "DROPSETTING"},
      {"other keys go on", "", {'x', key::kF3, key::kPgDn, key::kPgUp, key::kDown, key::kEnter},
       "NORMAL    ", ""},
  };
  for (const Case& c : cases) {
    ClearInput();
    const Page before;
    for (const int code : c.keys) QueueKey(code);
    std::string mode = c.mode;
    EXPECT_EQ(SelectProfile(app_, mode), c.result) << c.what;
    EXPECT_EQ(mode, c.modeAfter) << c.what;
    EXPECT_EQ(Page(), before) << c.what;
    EXPECT_FALSE(InputPending()) << c.what;
  }
}

// 30 profiles are more than the 28 slots of a page: Right and Down move the
// page on by whole columns, Left and Up back.
TEST_F(Selectors, ProfilesPageByColumns) {
  Keys({key::kRight, key::kRight, key::kRight, key::kRight});  // item 29
  Shoot();
  Keys({key::kRight, key::kDown});  // item 30, and no further
  Shoot();
  Keys({key::kLeft, key::kLeft, key::kLeft, key::kLeft});  // item 2
  Shoot();
  Keys({key::kLeft});  // item 1, first page
  Shoot();
  Keys({key::kRight, key::kRight, key::kRight, key::kDown, key::kDown, key::kDown, key::kDown,
        key::kDown, key::kDown, key::kDown});  // items 22, then 29 by Down
  Shoot();
  Keys({key::kUp, key::kF1});
  std::string mode = "DROPSETTING";
  EXPECT_EQ(SelectProfile(app_, mode), "UPLOADER  ");
  ASSERT_EQ(shots_.size(), 5u);

  // Items 8 to 30 from the top-left slot, five blank slots after them.
  const Page& on = shots_[0];
  EXPECT_EQ(on.Text(11, 17, 10), "SUBSCRIBER");
  EXPECT_EQ(on.Text(11, 56, 10), "TRIAL     ");
  EXPECT_TRUE(on.AllAttr(11, 56, 10, kBar));
  EXPECT_EQ(on.Text(12, 56, 10), "EXPIRED   ");
  EXPECT_TRUE(on.AllAttr(12, 56, 10, kWhiteOnGrey));
  EXPECT_EQ(on.Text(13, 56, 10), Blanks(10));
  EXPECT_EQ(on.Text(17, 56, 10), Blanks(10));

  EXPECT_EQ(shots_[1].Text(11, 17, 10), "SUBSCRIBER");
  EXPECT_TRUE(shots_[1].AllAttr(12, 56, 10, kBar));

  // Back to item 2: the page follows it column by column.
  EXPECT_EQ(shots_[2].Text(11, 17, 10), "NEW       ");
  EXPECT_TRUE(shots_[2].AllAttr(11, 17, 10, kWhiteOnGrey));
  EXPECT_EQ(shots_[2].Text(12, 17, 10), "NORMAL    ");
  EXPECT_TRUE(shots_[2].AllAttr(12, 17, 10, kBar));

  EXPECT_EQ(shots_[3].Text(11, 17, 10), "NEW       ");
  EXPECT_TRUE(shots_[3].AllAttr(11, 17, 10, kBar));

  EXPECT_EQ(shots_[4].Text(11, 17, 10), "SUBSCRIBER");
  EXPECT_TRUE(shots_[4].AllAttr(11, 56, 10, kBar));
}

TEST_F(Selectors, ProfileFileMissingOrEmpty) {
  struct Case {
    const char* what;
    bool file;
    std::size_t size;
  } cases[] = {
      {"no file", false, 0},
      {"an empty file", true, 0},
      {"part of one record", true, 591},
  };
  for (const Case& c : cases) {
    testkit::TempDir wc;
    if (c.file) {
      std::string bytes = "\x03NEW";
      bytes.resize(c.size, '\0');
      ASSERT_TRUE(testkit::WriteFile(wc / "SECLEVEL.DAT", bytes));
    }
    app_.config.wildcatDir = wc.path();
    ClearInput();
    shots_.clear();
    const Page before;
    Shoot();
    QueueKey('k');
    QueueKey(key::kEnter);  // would choose, were there a list
    std::string mode = "DROPSETTING";
    EXPECT_EQ(SelectProfile(app_, mode), Blanks(10)) << c.what;
    EXPECT_EQ(mode, "DROPSETTING") << c.what;
    ASSERT_EQ(shots_.size(), 1u) << c.what;
    // 40 wide: rows 10-12, columns 19-60.
    EXPECT_EQ(shots_[0].Text(11, 20, 40), " Please run Talivos Configuration first.") << c.what;
    EXPECT_TRUE(shots_[0].AllAttr(11, 20, 40, kWhiteOnRed)) << c.what;
    EXPECT_EQ(Page(), before) << c.what;
  }
}

// The monochrome set turns the window into black on grey and the bar into
// bright white on black.
TEST_F(Selectors, MonochromeColours) {
  SetupApp mono(false);
  mono.config.wildcatDir = Installation();
  Shoot();
  QueueKey(key::kEscape);
  std::string mode;
  SelectProfile(mono, mode);
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_EQ(shots_[0].Attr(8, 15), 112);
  EXPECT_EQ(shots_[0].Attr(19, 26), 112 + 128);
  EXPECT_EQ(shots_[0].Attr(11, 17), 15);
  EXPECT_EQ(shots_[0].Attr(12, 17), 112);
}

TEST(ConferenceNameTest, NamesByPosition) {
  struct Case {
    int conference;
    std::string name;
  } cases[] = {
      {1, "Main Board               "},
      {10, "Science Fiction and Fanta"},
      {12, "Announcements            "},
      {13, std::string(25, ' ')},
      {0, std::string(25, ' ')},
      {-2, std::string(25, ' ')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConferenceName(Installation(), c.conference), c.name) << c.conference;
  }
  testkit::TempDir empty;
  EXPECT_EQ(ConferenceName(empty.path(), 1), std::string(25, ' '));
}

}  // namespace
}  // namespace tal
