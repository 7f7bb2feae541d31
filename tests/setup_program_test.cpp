// TALSETUP as the sysop runs it: installed into a program directory beside a
// simulated Wildcat installation, in a real 80 x 25 terminal (tmux), and
// started without a terminal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/config.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"
#include "tools/simbbs/simbbs.h"

namespace {

// Sends sig to the processes whose program is path.
bool Signal(const std::string& path, int sig) {
  bool sent = false;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string cmdline = testkit::ReadFile(entry.path().string() + "/cmdline");
    if (cmdline.compare(0, path.size() + 1, path + '\0') == 0) {
      sent = ::kill(std::stoi(name), sig) == 0 || sent;
    }
  }
  return sent;
}

class SetupProgram : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testkit::InstallProgramDir(prog()));
    ASSERT_TRUE(tal::simbbs::CreateInstallation(wc()).ok());
  }
  std::string prog() const { return dir / "prog/"; }
  std::string wc() const { return dir / "wc/"; }
  std::string SetupPath() const { return prog() + "TALSETUP"; }
  // A configuration as the editor would leave it, so the menu comes up.
  void Configure() {
    ASSERT_TRUE(tal::WriteConfig(prog(), tal::MakeDefaultConfig(wc())));
  }
  // The program under a shell that reports its status and stays a moment,
  // so that its last screen and status can be read.
  std::vector<std::string> Command(const std::string& args = "") const {
    return tmuxkit::ReportingEnd(SetupPath(), args);
  }
  static bool Wait(tmuxkit::Terminal& t, const std::string& text) {
    const bool seen = t.WaitForText(text);
    if (!seen) ADD_FAILURE() << "not on screen: " << text << "\n" << t.Tmux({"capture-pane", "-p"});
    return seen;
  }
  // Starts the program in dir without a configuration and answers first-time
  // setup with the Wildcat directory: the configuration form is up when
  // formShown is true.
  std::unique_ptr<tmuxkit::Terminal> FirstRunToTheForm(bool& formShown) {
    tmuxkit::StartOptions options;
    options.cwd = dir.path();
    auto t = std::make_unique<tmuxkit::Terminal>(Command(), options);
    formShown = t->ok() && Wait(*t, "PLEASE ENTER YOUR WILDCAT DIRECTORY");
    if (!formShown) return t;
    t->SendText(wc());
    t->SendKeys({"Enter"});
    formShown = Wait(*t, "COMBINE TALLIVOS & WC LOG: DISABLE");
    return t;
  }

  testkit::TempDir dir;
};

TEST_F(SetupProgram, TitleBandClockAndMenu) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Configure();
  tmuxkit::Terminal t(Command());
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(Wait(t, "Tallivos Options"));
  ASSERT_TRUE(t.WaitForStable());
  tmuxkit::Grab g = t.Capture();
  EXPECT_EQ("Tallivos v1.0", g.Text(2, 3, 13));
  EXPECT_EQ(0x31, g.Attr(2, 3));
  EXPECT_EQ(0x31, g.Attr(2, 40));
  // The clock "hh:mm:ss am" at column 68 advances.
  EXPECT_EQ(':', g.Char(2, 70));
  EXPECT_TRUE(t.WaitForChange(2, 68, 11, 3000));
  // The menu: frame, items, the bar on item 1 while the program waits.
  EXPECT_EQ(201, g.Char(8, 4));
  EXPECT_EQ(0x1E, g.Attr(8, 4));
  EXPECT_EQ(" \xB3GENERATE BULLETIN     ", g.Text(11, 5, 24));
  EXPECT_EQ(0x71, g.Attr(11, 7));
  EXPECT_EQ(0x1F, g.Attr(13, 7));

  // Down skips the separator; Up from item 1 wraps to item 9.
  t.SendKeys({"Down"});
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ(0x71, g.Attr(13, 7));
  EXPECT_EQ(0x1F, g.Attr(11, 7));
  t.SendKeys({"Up", "Up"});
  ASSERT_TRUE(t.WaitForStable());
  g = t.Capture();
  EXPECT_EQ(0x71, g.Attr(19, 28));
  EXPECT_EQ(0x1F, g.Attr(13, 7));
}

// Item 1 runs TALBOARD, which writes the bulletin, and the menu comes back.
TEST_F(SetupProgram, GenerateBulletinRunsTheGenerator) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Configure();
  std::filesystem::create_directories(wc() + "BULLET");
  tmuxkit::Terminal t(Command());
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(Wait(t, "Tallivos Options"));
  t.SendKeys({"Enter"});
  for (int i = 0; i < 100 && !testkit::Exists(wc() + "BULLET/BULL1.BBS"); ++i) {
    t.WaitForStable(100);
  }
  EXPECT_TRUE(testkit::Exists(wc() + "BULLET/BULL1.BBS"));
  ASSERT_TRUE(t.WaitForStable());
  EXPECT_EQ(std::string::npos, t.Capture().Text(11).find("Creating"));
  EXPECT_EQ(0x71, t.Capture().Attr(11, 7));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "Exit to dos"));
  t.SendKeys({"y"});
  ASSERT_TRUE(Wait(t, "END status=0"));
}

TEST_F(SetupProgram, ExitQuestionWithItsHotKeysAndALowerCaseY) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Configure();
  tmuxkit::Terminal t(Command());
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(Wait(t, "Tallivos Options"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "Exit to dos (Y)es (N)o?"));
  ASSERT_TRUE(t.WaitForStable());
  tmuxkit::Grab g = t.Capture();
  // The window of 23 characters is centred: the text at row 11, column 28;
  // "(Y)es" at column 40 with grey parentheses, a light cyan key and a
  // yellow word on red.
  EXPECT_EQ("Exit to dos (Y)es (N)o?", g.Text(11, 28, 23));
  EXPECT_EQ(0x47, g.Attr(11, 40));
  EXPECT_EQ(0x4B, g.Attr(11, 41));
  EXPECT_EQ(0x47, g.Attr(11, 42));
  EXPECT_EQ(0x4E, g.Attr(11, 43));
  EXPECT_EQ(0x4F, g.Attr(11, 28));
  // Any other answer goes back to the menu, which shows as it was.
  t.SendKeys({"n"});
  ASSERT_TRUE(t.WaitForStable());
  EXPECT_EQ(std::string::npos, t.Capture().Text(11).find("Exit to dos"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "Exit to dos (Y)es (N)o?"));
  t.SendKeys({"y"});
  ASSERT_TRUE(Wait(t, "END status=0"));
  EXPECT_FALSE(t.AlternateScreen());
}

// Mouse presses on the exit question, as xterm reports them (SGR): a press
// on "(N)o", on a blank and outside the window leave the program running; a
// press on the "s" of "(Y)es" is the answer Y.
TEST_F(SetupProgram, MousePressesOnTheExitQuestion) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Configure();
  tmuxkit::Terminal t(Command());
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(Wait(t, "Tallivos Options"));
  const auto click = [&t](int row, int col) {
    const std::string at = std::to_string(col) + ";" + std::to_string(row);
    t.SendBytes("\x1b[<0;" + at + "M");
    t.SendBytes("\x1b[<0;" + at + "m");
  };
  for (const auto& [row, col] : std::vector<std::pair<int, int>>{{11, 49}, {11, 45}, {3, 3}}) {
    t.SendKeys({"Escape"});
    ASSERT_TRUE(Wait(t, "Exit to dos (Y)es (N)o?"));
    click(row, col);
    ASSERT_TRUE(t.WaitForStable());
    EXPECT_EQ(std::string::npos, t.Capture().Text(11).find("Exit to dos")) << row << "," << col;
    EXPECT_EQ(-1, t.ExitStatus());
  }
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "Exit to dos (Y)es (N)o?"));
  click(11, 44);
  ASSERT_TRUE(Wait(t, "END status=0"));
}

TEST_F(SetupProgram, FirstTimeSetupInsistsOnWildcatExeAndEscapeClears) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  tmuxkit::Terminal t(Command());
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(Wait(t, "PLEASE ENTER YOUR WILDCAT DIRECTORY"));
  t.SendText(dir / "nowhere");
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitForStable());
  EXPECT_TRUE(t.WaitForText("PLEASE ENTER YOUR WILDCAT DIRECTORY"));
  EXPECT_NE(std::string::npos, t.Capture().Text(12).find(dir / "nowhere"));
  // Escape clears the field and asks again.
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForStable());
  EXPECT_EQ(std::string::npos, t.Capture().Text(12).find("nowhere"));
  EXPECT_TRUE(t.WaitForText("PLEASE ENTER YOUR WILDCAT DIRECTORY"));
  // The directory without its trailing "/", letters as typed.
  std::string typed = wc();
  typed.pop_back();
  t.SendText(typed);
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitForStable());
  EXPECT_EQ(std::string::npos, t.Capture().Text(11).find("PLEASE ENTER YOUR WILDCAT"));
}

TEST_F(SetupProgram, MonochromeByArgumentAndByNoColor) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Configure();
  const auto check = [](tmuxkit::Terminal& t) {
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(Wait(t, "Tallivos Options"));
    ASSERT_TRUE(t.WaitForStable());
    const tmuxkit::Grab g = t.Capture();
    EXPECT_EQ(0x0F, g.Attr(2, 3) & 0x7F);   // title band
    EXPECT_EQ(0x0F, g.Attr(13, 7) & 0x7F);  // an item
    EXPECT_EQ(0x70, g.Attr(11, 7));         // the bar, black on light grey
  };
  {
    tmuxkit::Terminal t(Command("m"));
    check(t);
  }
  {
    tmuxkit::StartOptions options;
    options.env["NO_COLOR"] = "1";
    tmuxkit::Terminal t(Command(), options);
    check(t);
  }
}

// The sysop's first run: the Wildcat directory, two fields changed in the
// configuration editor, leaving writes TALLIVOS.CFG; a monitor run on a node
// then works by it (combined logs: its lines go to the node's activity log).
TEST_F(SetupProgram, FirstRunConfiguresTheBoardForTheMonitor) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  {
    bool formShown = false;
    const auto terminal = FirstRunToTheForm(formShown);
    ASSERT_TRUE(formShown);
    tmuxkit::Terminal& t = *terminal;
    // Field 5: combine the logs.
    t.SendKeys({"Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(Wait(t, "combine Activity and Tallivos Log"));
    t.SendKeys({"y"});
    ASSERT_TRUE(Wait(t, "COMBINE TALLIVOS & WC LOG: ENABLE"));
    // Field 9: reset after 7 days (Alt-C blanks the field first).
    t.SendKeys({"End", "Enter"});
    ASSERT_TRUE(Wait(t, "RESET IF USER DID NOT DROP CARRIER"));
    t.SendKeys({"M-c"});
    t.SendText("7");
    t.SendKeys({"Enter"});
    ASSERT_TRUE(Wait(t, "RESET IF NOT DROP xx DAYS:   7"));
    t.SendKeys({"Escape"});
    ASSERT_TRUE(Wait(t, "Tallivos Options"));
    t.SendKeys({"Escape"});
    ASSERT_TRUE(Wait(t, "Exit to dos"));
    t.SendKeys({"Y"});
    ASSERT_TRUE(Wait(t, "END status=0"));
  }
  tal::ConfigRecord stored;
  ASSERT_TRUE(tal::ReadConfig(prog(), stored));
  tal::ConfigRecord expected = tal::MakeDefaultConfig(wc());
  expected.combineLogs = "Y";
  expected.resetDays = "  7";
  expected.sysopRef = stored.sysopRef;
  EXPECT_EQ(expected, stored);
  EXPECT_NE(std::string(10, ' '), stored.sysopRef);
  // The look-up's exchange files are gone from the directory it ran in.
  EXPECT_FALSE(testkit::Exists(dir / "KEMBRIX3.NAM"));
  EXPECT_FALSE(testkit::Exists(dir / "KEMBRIX3.TXT"));

  tal::simbbs::CallOptions call;
  call.drop = true;
  ASSERT_TRUE(tal::simbbs::SimulateCall(wc(), 1, "ALICE WONG", call).ok());
  testkit::RunOptions options;
  options.cwd = dir.path();
  options.env["WCNODEID"] = "1";
  const testkit::RunResult r = testkit::Run({prog() + "TALLIVOS"}, options);
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_NE(std::string::npos,
            testkit::ReadFile(wc() + "ACTIVITY.001").find("Activate TALLIVOS for ALICE WONG"))
      << r.out;
  EXPECT_FALSE(testkit::Exists(wc() + "TALLIVOS.001"));
}

// A look-up utility that cannot run (here a DOS executable left in place
// with no runner for it) ends the program through the fatal-error exit as
// it always did; once the terminal is given back, one line on standard
// error says which program could not start and why.
TEST_F(SetupProgram, LookUpUtilityThatCannotStartIsNamedAfterTheScreen) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const std::string utility = wc() + "KEMBRIX3.EXE";
  ASSERT_TRUE(testkit::WriteFile(utility, std::string("MZ") + std::string(510, '\0')));
  ASSERT_EQ(0, ::chmod(utility.c_str(), 0755));
  bool formShown = false;
  const auto terminal = FirstRunToTheForm(formShown);
  ASSERT_TRUE(formShown);
  tmuxkit::Terminal& t = *terminal;
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "Error running KEMBRIX3.EXE"));
  // The form is saved all the same; the menu follows, and its exit.
  t.SendKeys({"Enter"});
  ASSERT_TRUE(Wait(t, "Tallivos Options"));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "Exit to dos"));
  t.SendKeys({"y"});
  ASSERT_TRUE(Wait(t, "END status=0"));
  EXPECT_FALSE(t.AlternateScreen());
  // Joined, since the line is wider than the pane.
  const std::string pane = t.Tmux({"capture-pane", "-p", "-J", "-t", "app"});
  EXPECT_NE(std::string::npos,
            pane.find("TALSETUP: KEMBRIX3.EXE could not be started: " + utility +
                      ": Exec format error (see " + prog() +
                      "doc/sysop-guide.md, \"The board's DOS utilities\")"))
      << pane;
  EXPECT_TRUE(testkit::Exists(prog() + "TALLIVOS.CFG"));
}

// In a terminal smaller than 80 x 25 the program says what it needs, and
// draws its screen in full once the terminal is large enough.
TEST_F(SetupProgram, SmallTerminalThenTheFullScreen) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Configure();
  tmuxkit::StartOptions options;
  options.cols = 70;
  options.rows = 20;
  tmuxkit::Terminal t(Command(), options);
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(Wait(t, "needs a terminal of at least 80 x 25"));
  EXPECT_FALSE(t.WaitForText("Tallivos Options", 100));
  t.Tmux({"resize-window", "-t", "app", "-x", "80", "-y", "25"});
  ASSERT_TRUE(Wait(t, "Tallivos Options"));
  ASSERT_TRUE(t.WaitForStable());
  const tmuxkit::Grab g = t.Capture();
  EXPECT_EQ("Tallivos v1.0", g.Text(2, 3, 13));
  EXPECT_EQ(" \xB3GENERATE BULLETIN     ", g.Text(11, 5, 24));
  t.SendKeys({"Escape"});
  ASSERT_TRUE(Wait(t, "Exit to dos"));
  t.SendKeys({"y"});
  ASSERT_TRUE(Wait(t, "END status=0"));
}

// A configuration file cut short ends the program through the fatal-error
// exit; it and SIGTERM leave the terminal as it was found.
TEST_F(SetupProgram, FatalErrorAndSigtermRestoreTheTerminal) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_TRUE(testkit::WriteFile(prog() + "TALLIVOS.CFG", "short"));
  {
    tmuxkit::Terminal t(Command());
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(Wait(t, "Error reading configuration file - Input past end"));
    ASSERT_TRUE(t.WaitForStable());
    const tmuxkit::Grab g = t.Capture();
    int row = 1;
    while (row < g.rows && g.Text(row).find("Error reading") == std::string::npos) ++row;
    EXPECT_EQ(0x4F, g.Attr(row, g.Text(row).find("Error reading") + 1));
    t.SendKeys({"Enter"});
    ASSERT_TRUE(Wait(t, "END status=0"));
    EXPECT_FALSE(t.AlternateScreen());
    EXPECT_TRUE(t.CursorShown());
  }
  Configure();
  tmuxkit::Terminal t(Command());
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(Wait(t, "Tallivos Options"));
  ASSERT_TRUE(Signal(SetupPath(), SIGTERM));
  ASSERT_TRUE(Wait(t, "END status=143"));
  EXPECT_FALSE(t.AlternateScreen());
  EXPECT_TRUE(t.CursorShown());
}

TEST_F(SetupProgram, WithoutATerminalItSaysWhatItNeeds) {
  const testkit::RunResult r = testkit::Run({SetupPath()});
  EXPECT_EQ(2, r.exitCode);
  EXPECT_NE(std::string::npos, r.err.find("needs a terminal"));
  EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n'));
  EXPECT_EQ("", r.out);
}

}  // namespace
