// The configuration editor on the memory back-end with scripted keys,
// against a simulated installation: the form, the field selection, every
// edit action, and leaving (the Wildcat directory check, the sysop look-up
// through the stand-in KEMBRIX3.EXE, TALLIVOS.CFG written). The failures of
// leaving end the program, so they run as death tests.
#include "setup/config_editor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/screen.h"
#include "data/config.h"
#include "setup/app.h"
#include "tests/console_fixture.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"
#include "tools/simbbs/simbbs.h"

namespace tal {
namespace {

using namespace testing::typed;

// The sysop's short reference in the stand-in's user database (field 16):
// longer than the 10 characters that configuration keeps.
const std::string kSysopAlias = "HARBORMASTER";

std::string PathOfLength(std::size_t n) {
  std::string path = "/srv/";
  while (path.size() < n) path += static_cast<char>('a' + path.size() % 26);
  return path;
}

class ConfigEditorTest : public testing::ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    simbbs::InstallOptions options;
    options.addSysopUser = false;
    simbbs::NewUser sysop;
    sysop.name = "MORGAN REYES";
    sysop.profile = "SYSOP";
    sysop.number = 1;
    sysop.alias = kSysopAlias;
    options.users = simbbs::DefaultUsers();
    options.users.push_back(sysop);
    ASSERT_TRUE(simbbs::CreateInstallation(wc_.path(), options).ok());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    savedCwd_ = cwd;
    // The look-up's exchange files go to the current directory.
    ASSERT_EQ(chdir(work_.path().c_str()), 0);
    Reset();
  }
  void TearDown() override {
    if (!savedCwd_.empty()) {
      EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
    }
    ConsoleTest::TearDown();
  }

  // A fresh program state on the default configuration of the installation.
  void Reset() {
    app_ = std::make_unique<SetupApp>(true);
    app_->programDir = prog_.path();
    app_->config = MakeDefaultConfig(wc_.path());
    app_->openMode = OpenMode(app_->config);
    ClearInput();
    std::filesystem::remove(prog_.path() + kConfigFileName);
  }

  // Each key is typed once the program waits, so that the prompts, which
  // discard keys typed ahead, see it too.
  static void Keys(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) {
      QueuePause();
      QueueInput(k);
    }
  }
  // Text typed into a field, one key a character.
  static void Type(const std::string& text) {
    for (char c : text) Keys({std::string(1, c)});
  }

  // Runs the editor over the script, then an Escape that leaves it, and
  // reads back the file it wrote.
  ConfigRecord RunAndLeave() {
    Keys({kEsc});
    EditConfiguration(*app_);
    EXPECT_FALSE(InputPending());
    ConfigRecord stored;
    EXPECT_TRUE(ReadConfig(prog_.path(), stored));
    return stored;
  }

  std::string SysopRef() const { return kSysopAlias.substr(0, 10); }

  bool ExchangeFilesLeft() const {
    for (const testkit::TempDir* dir : {&work_, &prog_}) {
      if (testkit::Exists(*dir / "KEMBRIX3.NAM") || testkit::Exists(*dir / "KEMBRIX3.TXT")) {
        return true;
      }
    }
    return false;
  }

  testkit::TempDir prog_, wc_, work_;
  std::string savedCwd_;
  std::unique_ptr<SetupApp> app_;
};

// ---------------------------------------------------------------------------
// The form

TEST_F(ConfigEditorTest, FormShowsLabelsValuesAndKeyHelp) {
  ConfigRecord& c = app_->config;
  c.bulletinPath = PathOfLength(40);
  c.viewerPath = PathOfLength(37);
  c.messageConference = "2   ";
  c.screenWriteMode = "B";
  c.networkMode = "Y";
  c.resetDays = "  7";
  c.bulletinPages = "3";
  ConfigForm form(*app_);
  form.Open();

  const std::vector<std::pair<std::string, std::string>> rows = {
      {"       COMPLETE WILDCAT PATH:", wc_.path()},
      {"   SCREEN WRITE PROTECT MODE:", "BIOS  "},
      {"                MESSAGE CONF:", "Local Chatter            "},
      {"          NETWORK / DESQVIEW:", "ENABLE "},
      {"   COMBINE TALLIVOS & WC LOG:", "DISABLE"},
      {"  PATH & FILENAME (BULLETIN):", PathOfLength(40).substr(0, 34) + "..."},
      {"  NUMBER OF BULLETIN PAGE(S):", "3"},
      {"PATH & FILENAME VIEW UTILITY:", PathOfLength(37)},
      {"   RESET IF NOT DROP xx DAYS:", "  7"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = 7 + static_cast<int>(i);
    SCOPED_TRACE(row);
    EXPECT_EQ(ScreenChar(row, 6), 179);
    EXPECT_EQ(Text(row, 8, 29), rows[i].first);
    EXPECT_EQ(ScreenChar(row, 37), ' ');
    EXPECT_EQ(Text(row, 38, static_cast<int>(rows[i].second.size())), rows[i].second);
    EXPECT_EQ(ScreenAttr(row, 8), 0x1F);
    EXPECT_EQ(ScreenAttr(row, 38), 0x1F);
  }
  // A path shorter than 37 is padded over the whole value.
  EXPECT_EQ(Text(7, 38, 37), wc_.path() + std::string(37 - wc_.path().size(), ' '));

  EXPECT_EQ(ScreenChar(6, 4), 201);
  EXPECT_EQ(ScreenChar(18, 76), 188);
  EXPECT_EQ(ScreenAttr(6, 4), 0x1E);
  EXPECT_EQ(Text(16, 4, 73), "\xCC" + std::string(71, '\xCD') + "\xB9");
  EXPECT_EQ(ScreenAttr(16, 40), 0x1E);
  EXPECT_EQ(Text(17, 16, 49), "Press:   [ENTER] to update   \xFE   [ESC]ape to exit");
  EXPECT_EQ(ScreenAttr(17, 16), 0x1F);
  for (int col = 26; col < 31; ++col) EXPECT_EQ(ScreenAttr(17, col), 0x1E + 128) << col;
  for (int col = 50; col < 53; ++col) EXPECT_EQ(ScreenAttr(17, col), 0x1E + 128) << col;
  EXPECT_EQ(ScreenAttr(17, 31), 0x1F);
  EXPECT_EQ(Text(12, 5, 1), " ");
}

TEST_F(ConfigEditorTest, HighlightMarkAndCloseGiveThePageBack) {
  PrintAt(std::string(80, 'x'), 10, 1, 0x07);
  PrintAt(std::string(80, 'y'), 18, 1, 0x07);
  ConfigForm form(*app_);
  form.Open();
  form.Highlight(4, true);
  for (int col = 38; col <= 74; ++col) EXPECT_EQ(ScreenAttr(10, col), 0x71) << col;
  EXPECT_EQ(ScreenAttr(10, 75), 0x1E);
  form.Mark(4, true);
  EXPECT_EQ(ScreenChar(10, 5), 251);
  form.Mark(4, false);
  form.Highlight(4, false);
  EXPECT_EQ(ScreenChar(10, 5), ' ');
  for (int col = 38; col <= 74; ++col) EXPECT_EQ(ScreenAttr(10, col), 0x1F) << col;
  form.Close();
  EXPECT_EQ(ScreenRowText(10), std::string(80, 'x'));
  EXPECT_EQ(ScreenRowText(18), std::string(80, 'y'));
  EXPECT_EQ(ScreenRowText(7), std::string(80, ' '));
}

TEST_F(ConfigEditorTest, LeavingPutsThePageBack) {
  PrintAt(std::string(80, 'x'), 12, 1, 0x07);
  RunAndLeave();
  EXPECT_EQ(ScreenRowText(12), std::string(80, 'x'));
  EXPECT_EQ(ScreenRowText(6), std::string(80, ' '));
}

// ---------------------------------------------------------------------------
// Field selection: the moves, told apart by the field that Enter then edits.

TEST_F(ConfigEditorTest, MovesWrapAround) {
  testkit::TempDir other;
  ASSERT_TRUE(simbbs::CreateInstallation(other.path()).ok());
  const std::string otherDir = other.path().substr(0, other.path().size() - 1);
  // What each field's edit is answered with, and how the answer shows.
  struct Answer {
    std::vector<std::string> keys;
    std::function<bool(const ConfigRecord&)> seen;
  };
  std::map<int, Answer> answers;
  answers[1] = {{kAltC, otherDir, kEnter},
                [&](const ConfigRecord& c) { return c.wildcatDir == other.path(); }};
  answers[2] = {{"B"}, [](const ConfigRecord& c) { return c.screenWriteMode == "B"; }};
  answers[5] = {{"Y"}, [](const ConfigRecord& c) { return c.combineLogs == "Y"; }};
  answers[9] = {{kAltC, "1", "2", kEnter}, [](const ConfigRecord& c) { return c.resetDays == " 12"; }};
  struct Case {
    std::vector<std::string> moves;
    int field;
  };
  const std::vector<Case> cases = {
      {{kUp}, 9},
      {{kLeft}, 9},
      {{kEnd}, 9},
      {{kPgDn}, 9},
      {{kDown}, 2},
      {{kRight}, 2},
      {{kEnd, kDown}, 1},
      {{kEnd, kRight}, 1},
      {{kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown}, 1},
      {{kUp, kUp, kUp, kUp, kUp}, 5},
      {{kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft}, 2},
      {{kEnd, kHome}, 1},
      {{kDown, kDown, kPgUp}, 1},
      {{kDown, kDown, kDown, kUp, kLeft}, 2},
      // Keys without a meaning in the form change nothing.
      {{"x", kDown, "\t", kDown, kDown, kDown}, 5},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(::testing::PrintToString(tc.moves) + " field " + std::to_string(tc.field));
    Reset();
    for (const std::string& k : tc.moves) Keys({k});
    Keys({kEnter});
    for (const std::string& k : answers[tc.field].keys) {
      if (k.size() > 1 && k[0] != '\x1b') {
        Type(k);
      } else {
        Keys({k});
      }
    }
    const ConfigRecord stored = RunAndLeave();
    for (const auto& [field, answer] : answers) {
      EXPECT_EQ(answer.seen(stored), field == tc.field) << "field " << field;
    }
  }
}

// ---------------------------------------------------------------------------
// Edit actions

TEST_F(ConfigEditorTest, WildcatPathTypedWithoutSeparatorIsStoredWithOne) {
  testkit::TempDir other;
  ASSERT_TRUE(simbbs::CreateInstallation(other.path()).ok());
  Keys({kEnter, kAltC});
  Type(other.path().substr(0, other.path().size() - 1));
  Keys({kEnter});
  const ConfigRecord stored = RunAndLeave();
  EXPECT_EQ(stored.wildcatDir, other.path());
  EXPECT_EQ(app_->config.wildcatDir, other.path());
}

TEST_F(ConfigEditorTest, WildcatPathKeepsTheLettersAsTyped) {
  const std::string mixed = wc_.path() + "Board Files/";
  ASSERT_TRUE(simbbs::CreateInstallation(mixed).ok());
  Keys({kEnter, kAltC});
  Type(mixed);
  Keys({kEnter});
  EXPECT_EQ(RunAndLeave().wildcatDir, mixed);
}

TEST_F(ConfigEditorTest, RejectedWildcatPathStaysInTheFieldForTheNextTry) {
  testkit::TempDir other;
  ASSERT_TRUE(simbbs::CreateInstallation(other.path()).ok());
  // All of the directory but its last character: no WILDCAT.EXE there.
  const std::string dir = other.path().substr(0, other.path().size() - 1);
  const std::string cut = dir.substr(0, dir.size() - 1);
  Keys({kEnter, kAltC});
  Type(cut);
  Keys({kEnter, " "});  // the rejection, and a key for its message
  // Only the rejected text, kept in the field, becomes the directory when
  // its last character is added at its end.
  Keys({kEnd, dir.substr(dir.size() - 1), kEnter});
  EXPECT_EQ(RunAndLeave().wildcatDir, other.path());
}

TEST_F(ConfigEditorTest, EscapeInThePathDialogsKeepsTheOldValues) {
  const ConfigRecord before = app_->config;
  Keys({kEnter, kAltC, "/", "x", kEsc});
  Keys({kDown, kDown, kDown, kDown, kDown, kEnter, kAltC, "/", "y", kEsc});
  Keys({kDown, kDown, kEnter, kAltC, "/", "z", kEsc});
  const ConfigRecord stored = RunAndLeave();
  EXPECT_EQ(stored.wildcatDir, before.wildcatDir);
  EXPECT_EQ(stored.bulletinPath, before.bulletinPath);
  EXPECT_EQ(stored.viewerPath, before.viewerPath);
}

TEST_F(ConfigEditorTest, BulletinAndViewerPathsAreStoredTrimmedAsTyped) {
  Keys({kDown, kDown, kDown, kDown, kDown, kEnter, kAltC, " ", " "});
  Type("/Home/Bbs/Bull Etin.bbs  ");
  Keys({kEnter});
  Keys({kDown, kDown, kEnter, kAltC});
  Type("/usr/bin/Less");
  Keys({kEnter});
  const ConfigRecord stored = RunAndLeave();
  // No check is made on them.
  EXPECT_EQ(stored.bulletinPath, "/Home/Bbs/Bull Etin.bbs");
  EXPECT_EQ(stored.viewerPath, "/usr/bin/Less");
}

// A relative bulletin path is taken from the program directory, and the form
// says so once it is entered.
TEST_F(ConfigEditorTest, ARelativeBulletinPathSaysWhereTheBulletinLands) {
  Keys({kDown, kDown, kDown, kDown, kDown, kEnter, kAltC});
  Type("BULL.BBS");
  Keys({kEnter});
  std::string told;
  QueueWaitCall([&] { told = testing::Find("The bulletin will be written to").line; });
  Keys({" "});
  const ConfigRecord stored = RunAndLeave();
  EXPECT_EQ(stored.bulletinPath, "BULL.BBS");
  EXPECT_NE(told.find("The bulletin will be written to " + prog_.path() + "BULL.BBS"),
            std::string::npos)
      << told;
}

TEST_F(ConfigEditorTest, ChoicesAreAskedAgainUntilTheAnswerFits) {
  struct Case {
    std::vector<std::string> keys;  // from field 1
    std::string screenWriteMode, networkMode, combineLogs;
    int openMode;
  };
  const std::vector<Case> cases = {
      {{kDown, kEnter, "x", kEsc, "y", "b"}, "B", "N", "N", 0},
      {{kDown, kEnter, "B", kEnter, "D"}, "D", "N", "N", 0},
      {{kDown, kDown, kDown, kEnter, "d", "Y"}, "D", "Y", "N", 16},
      {{kDown, kDown, kDown, kEnter, "y", kEnter, "Q", "n"}, "D", "N", "N", 0},
      {{kDown, kDown, kDown, kDown, kEnter, kEsc, "Y"}, "D", "N", "Y", 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(::testing::PrintToString(tc.keys));
    Reset();
    Keys(tc.keys);
    const ConfigRecord stored = RunAndLeave();
    EXPECT_EQ(stored.screenWriteMode, tc.screenWriteMode);
    EXPECT_EQ(stored.networkMode, tc.networkMode);
    EXPECT_EQ(stored.combineLogs, tc.combineLogs);
    EXPECT_EQ(app_->openMode, tc.openMode);
  }
}

TEST_F(ConfigEditorTest, NumbersAreStoredInTheirFieldForms) {
  struct Case {
    std::vector<std::string> typed;  // after the field is blanked
    std::string pages, days;
  };
  const std::vector<Case> cases = {
      {{"7"}, "7", "  7"},
      {{}, "0", "  0"},
      // One cell for the pages: the last digit typed stays in it.
      {{"1", "2", "0"}, "0", "120"},
      {{"4", "5"}, "5", " 45"},
      {{"-"}, "0", "  0"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(::testing::PrintToString(tc.typed));
    Reset();
    Keys({kEnd, kUp, kUp, kEnter, kAltC});
    Keys(tc.typed);
    Keys({kEnter, kEnd, kEnter, kAltC});
    Keys(tc.typed);
    Keys({kEnter});
    const ConfigRecord stored = RunAndLeave();
    EXPECT_EQ(stored.bulletinPages, tc.pages);
    EXPECT_EQ(stored.resetDays, tc.days);
  }
}

TEST_F(ConfigEditorTest, EscapeInTheNumberDialogsKeepsTheOldValues) {
  app_->config.bulletinPages = "4";
  app_->config.resetDays = " 30";
  Keys({kEnd, kUp, kUp, kEnter, kAltC, "2", kEsc, kEnd, kEnter, kAltC, "5", kEsc});
  const ConfigRecord stored = RunAndLeave();
  EXPECT_EQ(stored.bulletinPages, "4");
  EXPECT_EQ(stored.resetDays, " 30");
}

TEST_F(ConfigEditorTest, EnterOnTheConferenceRunsTheSelector) {
  // The selector opens with a note, then lists the conferences with the
  // first one under the bar; Enter there chooses it.
  app_->config.messageConference = "3   ";
  Keys({kDown, kDown, kEnter, " ", kEnter});
  EXPECT_EQ(RunAndLeave().messageConference, "1   ");
}

// ---------------------------------------------------------------------------
// Leaving

TEST_F(ConfigEditorTest, LeavingWritesEveryFieldAndTheSysopReference) {
  ConfigRecord& c = app_->config;
  c.reserved = "KEEP-ME-10";
  c.messageConference = "4   ";
  c.screenWriteMode = "B";
  c.resetDays = " 45";
  ConfigRecord expected = c;
  expected.sysopRef = SysopRef();
  EXPECT_EQ(RunAndLeave(), expected);
  EXPECT_EQ(app_->config, expected);
  EXPECT_FALSE(ExchangeFilesLeft());

  std::vector<simbbs::JournalEntry> journal;
  ASSERT_TRUE(simbbs::ReadJournal(wc_.path(), journal).ok());
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].program, "KEMBRIX3.EXE");
  EXPECT_EQ(journal[0].tail, "/1 " + wc_.path());
  // In the program directory, which the board's user can write, not in the
  // folder TALSETUP was started from.
  EXPECT_EQ(journal[0].cwd, prog_.path());
  EXPECT_EQ(journal[0].exchange["KEMBRIX3.NAM"], "Morgan Reyes\r\n");
  EXPECT_EQ(journal[0].exitCode, 0);
}

TEST_F(ConfigEditorTest, SysopReferenceIsRewrittenOnEveryLeave) {
  app_->config.sysopRef = "STALE-REF ";
  EXPECT_EQ(RunAndLeave().sysopRef, SysopRef());
  // A short reference is padded to the field.
  std::vector<simbbs::User> users;
  ASSERT_TRUE(simbbs::ReadUsers(wc_.path(), users).ok());
  for (simbbs::User& user : users) {
    if (user.field(2) == "MORGAN REYES") user.field(16) = "MR";
  }
  ASSERT_TRUE(simbbs::WriteUsers(wc_.path(), users).ok());
  EXPECT_EQ(RunAndLeave().sysopRef, "MR        ");
}

TEST_F(ConfigEditorTest, LeavingIsRefusedWithoutMakeWild) {
  testkit::TempDir bare;
  ASSERT_TRUE(simbbs::CreateInstallation(bare.path()).ok());
  std::filesystem::remove(bare / "MAKEWILD.DAT");
  app_->config = MakeDefaultConfig(bare.path());
  // Refused from field 3; the form is back on field 1, whose edit then
  // points it at a whole installation.
  Keys({kDown, kDown, kEsc, " ", kEnter, kAltC});
  Type(wc_.path());
  Keys({kEnter});
  const ConfigRecord stored = RunAndLeave();
  EXPECT_EQ(stored.wildcatDir, wc_.path());
  EXPECT_EQ(stored.sysopRef, SysopRef());
  std::vector<simbbs::JournalEntry> journal;
  ASSERT_TRUE(simbbs::ReadJournal(bare.path(), journal).ok());
  EXPECT_TRUE(journal.empty());
}

// Each failure of leaving ends the editor with the failure for the top of
// the program to show, and leaves no configuration file and no exchange
// file behind.
class ConfigEditorDeathTest : public ConfigEditorTest {
 protected:
  void ExpectFatal() {
    EXPECT_EQ(EditConfiguration(*app_).state(), Outcome::State::kFailed);
    EXPECT_FALSE(testkit::Exists(prog_ / kConfigFileName));
    EXPECT_FALSE(ExchangeFilesLeft());
  }
};

TEST_F(ConfigEditorDeathTest, UnreadableMakeWildEndsTheProgram) {
  // Shorter than the 95 bytes that are read.
  ASSERT_TRUE(testkit::WriteFile(wc_ / "MAKEWILD.DAT", std::string(40, '\0')));
  ExpectFatal();
}

// A look-up that fails (the utility says no, or cannot be started) loses no
// form: the sysop is told, and the configuration is saved with the
// reference it had.
TEST_F(ConfigEditorTest, AFailedLookUpIsToldAndTheFormSavedAllTheSame) {
  const std::vector<std::function<void()>> failures = {
      [&] { ASSERT_TRUE(simbbs::ForceNextExit(wc_.path(), simbbs::Utility::Kembrix3, 2).ok()); },
      [&] { std::filesystem::remove(wc_ / "KEMBRIX3.EXE"); },
  };
  for (const auto& fail : failures) {
    Reset();
    fail();
    app_->config.sysopRef = "KEPT-REF  ";
    app_->config.resetDays = " 33";
    std::string told;
    Keys({kEsc});
    QueueWaitCall([&] { told = testing::Find("Error running KEMBRIX3.EXE").line; });
    Keys({" "});
    EXPECT_EQ(EditConfiguration(*app_).state(), Outcome::State::kDone);
    EXPECT_NE(told.find("Error running KEMBRIX3.EXE - the configuration is saved"),
              std::string::npos)
        << told;
    ConfigRecord stored;
    ASSERT_TRUE(ReadConfig(prog_.path(), stored));
    EXPECT_EQ(stored.sysopRef, "KEPT-REF  ");
    EXPECT_EQ(stored.resetDays, " 33");
    EXPECT_FALSE(ExchangeFilesLeft());
  }
}

TEST_F(ConfigEditorDeathTest, FailedConfigurationWriteEndsTheProgram) {
  app_->programDir = prog_ / "missing/";
  ExpectFatal();
  EXPECT_FALSE(ExchangeFilesLeft());
}

// ---------------------------------------------------------------------------
// On a terminal: what shows while an edit or a prompt waits.

class ConfigEditorTerminalTest : public ConfigEditorTest {
 protected:
  void SetUp() override {
    if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ConfigEditorTest::SetUp();
  }
  std::unique_ptr<tmuxkit::Terminal> Start(const std::string& programDir) {
    tmuxkit::StartOptions options;
    options.cwd = work_.path();
    auto t = std::make_unique<tmuxkit::Terminal>(
        std::vector<std::string>{testkit::BuiltProgram("config_editor_probe"), programDir,
                                 wc_.path()},
        options);
    EXPECT_TRUE(t->ok());
    EXPECT_TRUE(t->WaitForText("COMPLETE WILDCAT PATH:"));
    return t;
  }
  // The row that shows text, 0 when none does.
  static int RowOf(const tmuxkit::Grab& g, const std::string& text) {
    for (int row = 1; row <= g.rows; ++row) {
      if (g.Text(row).find(text) != std::string::npos) return row;
    }
    return 0;
  }
};

TEST_F(ConfigEditorTerminalTest, CheckMarkAndRejectedPath) {
  auto t = Start(prog_.path());
  tmuxkit::Grab g = t->Capture();
  EXPECT_EQ(g.Attr(7, 38), 0x71);
  EXPECT_EQ(g.Attr(7, 74), 0x71);
  EXPECT_EQ(g.Attr(8, 38), 0x1F);
  t->SendKeys({"Enter"});
  ASSERT_TRUE(t->WaitForText("PLEASE ENTER YOUR WILDCAT DIRECTORY"));
  g = t->Capture();
  EXPECT_EQ(g.Char(7, 5), 251);
  t->SendKeys({"M-c"});
  t->SendText("/no/such/Dir");
  t->SendKeys({"Enter"});
  ASSERT_TRUE(t->WaitForText("Invalid Path :/no/such/Dir/"));
  t->SendKeys({"Space"});
  ASSERT_TRUE(t->WaitForText("/no/such/Dir "));
  g = t->Capture();
  EXPECT_NE(RowOf(g, "PLEASE ENTER YOUR WILDCAT DIRECTORY"), 0);
  t->SendKeys({"Escape"});
  ASSERT_TRUE(t->WaitForStable());
  g = t->Capture();
  EXPECT_EQ(RowOf(g, "PLEASE ENTER"), 0);
  EXPECT_EQ(g.Char(7, 5), ' ');
  EXPECT_EQ(g.Text(7, 38, static_cast<int>(wc_.path().size())), wc_.path());
  t->SendKeys({"Escape"});
  ASSERT_TRUE(t->WaitForText("SAVED"));
  t->SendKeys({"Enter"});
  EXPECT_TRUE(t->WaitForExit());
}

TEST_F(ConfigEditorTerminalTest, RefusedLeaveNamesTheWildcatPath) {
  std::filesystem::remove(wc_ / "MAKEWILD.DAT");
  auto t = Start(prog_.path());
  t->SendKeys({"Down", "Escape"});
  ASSERT_TRUE(t->WaitForText(" Invalid Path Wildcat Path "));
  t->SendKeys({"Space"});
  ASSERT_TRUE(t->WaitForStable());
  // Back on field 1.
  EXPECT_EQ(t->Capture().Attr(7, 38), 0x71);
  EXPECT_EQ(t->Capture().Attr(8, 38), 0x1F);
}

TEST_F(ConfigEditorTerminalTest, FatalErrorsOfLeaving) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string programDir;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"short MAKEWILD.DAT",
       [&] { testkit::WriteFile(wc_ / "MAKEWILD.DAT", std::string(40, '\0')); }, prog_.path(),
       "Error reading [MAKEWILD.DAT] - Input past end"},
      {"no program directory", [] {}, prog_ / "missing/",
       "Error reading configuration file - Path not found"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    ASSERT_TRUE(simbbs::CreateInstallation(wc_.path()).ok());
    tc.arrange();
    auto t = Start(tc.programDir);
    t->SendKeys({"Escape"});
    ASSERT_TRUE(t->WaitForText(tc.text));
    const tmuxkit::Grab g = t->Capture();
    const int row = RowOf(g, tc.text);
    // The prompt is exactly as wide as the text: nothing follows it inside
    // the frame.
    const std::size_t at = g.Text(row).find(tc.text);
    EXPECT_EQ(g.Char(row, static_cast<int>(at + tc.text.size()) + 1), 179);
    EXPECT_EQ(g.Attr(row, static_cast<int>(at) + 1), 0x4F);
    t->SendKeys({"Space"});
    EXPECT_TRUE(t->WaitForExit());
    EXPECT_EQ(t->ExitStatus(), 0);
    EXPECT_FALSE(testkit::Exists(prog_ / kConfigFileName));
    EXPECT_FALSE(ExchangeFilesLeft());
  }
}

}  // namespace
}  // namespace tal
