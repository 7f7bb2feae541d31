// The terminal back-end in a real terminal (tmux): what the program drew is
// what the terminal shows, cell for cell; keys typed reach the program as
// the right key codes with the right Shift state; the terminal is restored
// however the program ends.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console/screen.h"
#include "console/terminal.h"
#include "tests/screen_probe_draw.h"
#include "tests/scroll_frames.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"

namespace {

using tmuxkit::Terminal;

std::string Probe() { return testkit::BuiltProgram("screen_probe"); }

// Runs the probe under a shell that, once the probe has ended, prints the
// terminal's settings, whether they are all as before the probe started
// ("modes=same") and the probe's exit status, so restoration can be read
// off the pane.
std::vector<std::string> ProbeThenReport(const std::string& mode) {
  return {"/bin/sh", "-c",
          "before=$(stty -g); \"$0\" " + mode + "; s=$?;"
          " stty -a | tr ' ' '\\n' | grep -x -e '-*icanon' -e '-*echo';"
          " [ \"$before\" = \"$(stty -g)\" ] && echo modes=same || echo modes=changed;"
          " echo \"END status=$s\"; sleep 30",
          Probe()};
}

// The probe's process id, from the "pid=" it shows on row 20; 0 when absent.
int ProbePid(Terminal& t) {
  const std::string row = t.Capture().Text(20);
  const std::size_t at = row.find("pid=");
  return at == std::string::npos ? 0 : std::atoi(row.c_str() + at + 4);
}

// Polls until the process sleeps (the probe's only sleep is its wait for
// input), so that what is sent next arrives while it waits and not before.
bool WaitUntilAsleep(int pid, int timeoutMs = 5000) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const std::string stat = testkit::ReadFile(path);
    const std::size_t close = stat.rfind(')');  // the name may hold blanks
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S') {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The pane's mouse reporting modes as tmux keeps them: any, button-event,
// SGR form and plain press reporting, "0 0 0 0" when all are off.
std::string MouseModes(Terminal& t) {
  return t.Tmux({"display", "-p", "-t", "app",
                 "#{mouse_any_flag} #{mouse_button_flag} #{mouse_sgr_flag} "
                 "#{mouse_standard_flag}"});
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

// The probe's picture, drawn by the memory back-end in this process, is the
// expected pane: characters and attributes of every cell, with all 256
// attributes and all 256 glyphs among them.
TEST_F(TerminalTest, PaneShowsEveryCellAsDrawn) {
  for (const std::string term : {"tmux-256color", "xterm-256color", "xterm", "screen"}) {
    tmuxkit::StartOptions options;
    options.term = term;
    Terminal t({Probe(), "draw"}, options);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.WaitForText("READY")) << term;
    ASSERT_TRUE(t.WaitForText("pid=")) << term;
    const tmuxkit::Grab g = t.Capture();
    ASSERT_EQ(g.rows, 25);
    ASSERT_EQ(g.cols, 80);

    tal::ResetScreen();
    probe::DrawTestPicture();
    int mismatches = 0;
    for (int r = 1; r <= 25; ++r) {
      if (r == 20) continue;  // the probe's pid
      for (int c = 1; c <= 80; ++c) {
        int ch = tal::ScreenChar(r, c);
        if (ch == 0) ch = ' ';  // code 0 is drawn as a blank
        const int attr = tal::ScreenAttr(r, c);
        if (g.Char(r, c) != ch || g.Attr(r, c) != attr) {
          if (++mismatches <= 10) {
            ADD_FAILURE() << term << " cell (" << r << "," << c << "): expected char " << ch
                          << " attr " << attr << ", pane shows char " << g.Char(r, c)
                          << " attr " << g.Attr(r, c);
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << term;
    // The bottom-right cell was drawn and nothing scrolled.
    EXPECT_EQ(g.Char(25, 80), 0xDB) << term;
    EXPECT_EQ(g.Text(25, 2, 5), "READY") << term;
    EXPECT_EQ(g.Char(1, 2), 1) << term;  // the smiley of code 1 on row 1
    EXPECT_TRUE(t.AlternateScreen()) << term;
    EXPECT_EQ(t.CursorRow(), 20) << term;
    EXPECT_EQ(t.CursorCol(), 20) << term;
  }
}

struct KeyCase {
  std::vector<std::string> send;  // tmux key names, or raw text with "-l"
  int code;
  int shift;
};

TEST_F(TerminalTest, KeysArriveWithTheirCodesAndShiftState) {
  const KeyCase cases[] = {
      {{"Up"}, -72, 0},        {{"Down"}, -80, 0},       {{"Left"}, -75, 0},
      {{"Right"}, -77, 0},     {{"Home"}, -71, 0},       {{"End"}, -79, 0},
      {{"PPage"}, -73, 0},     {{"NPage"}, -81, 0},      {{"IC"}, -82, 0},
      {{"DC"}, -83, 0},        {{"F1"}, -59, 0},         {{"F2"}, -60, 0},
      {{"F3"}, -61, 0},        {{"F4"}, -62, 0},         {{"F5"}, -63, 0},
      {{"S-Up"}, -72, 1},      {{"S-Down"}, -80, 1},     {{"S-Left"}, -75, 1},
      {{"S-Right"}, -77, 1},   {{"S-Home"}, -71, 1},     {{"S-End"}, -79, 1},
      {{"S-PPage"}, -73, 1},   {{"S-NPage"}, -81, 1},    {{"S-IC"}, -82, 1},
      {{"S-DC"}, '.', 1},      {{"C-Left"}, -115, 0},    {{"C-Right"}, -116, 0},
      {{"C-Home"}, -119, 0},   {{"C-End"}, -117, 0},     {{"C-PPage"}, -132, 0},
      {{"C-NPage"}, -118, 0},  {{"C-IC"}, -146, 0},      {{"C-S-Left"}, -115, 1},
      {{"C-S-Right"}, -116, 1}, {{"BTab"}, -15, 1},      {{"Tab"}, 9, 0},
      {{"M-c"}, -46, 0},       {{"M-r"}, -19, 0},        {{"M-C"}, -46, 1},
      {{"Enter"}, 13, 0},      {{"BSpace"}, 8, 0},       {{"C-h"}, 8, 0},
      {{"C-a"}, 1, 0},         {{"C-y"}, 25, 0},         {{"C-p"}, 16, 0},
      {{"Escape"}, 27, 0},     {{"-l", "\xc3\xa9"}, 130, 0}, {{"-l", "q"}, 'q', 0},
  };
  Terminal t({Probe(), "keys"});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("READY"));
  int count = 0;
  for (const KeyCase& c : cases) {
    t.SendKeys(c.send);
    ++count;
    const std::string prefix = "k=" + std::to_string(count) + " ";
    const std::string name = c.send.back();
    ASSERT_TRUE(t.WaitForTitleStart(prefix)) << name << ": no key arrived (" << t.Title() << ")";
    EXPECT_EQ(t.Title(), prefix + "c=" + std::to_string(c.code) + " s=" + std::to_string(c.shift))
        << name;
  }

  // Text pasted by the terminal arrives as typed characters.
  t.Tmux({"set-buffer", "ab\ncd"});
  t.Tmux({"paste-buffer", "-p", "-t", "app"});
  count += 5;
  ASSERT_TRUE(t.WaitForTitleStart("k=" + std::to_string(count) + " ")) << t.Title();
  EXPECT_EQ(t.Title(), "k=" + std::to_string(count) + " c=100 s=0");

  t.SendKeys({"F10"});
  ASSERT_TRUE(t.WaitForExit());
  EXPECT_EQ(t.ExitStatus(), 0);
}

// After a normal end and after SIGTERM the shell finds its terminal as it
// was: main screen, cursor shown, canonical mode and echo back on.
TEST_F(TerminalTest, TerminalIsRestoredOnEveryEnd) {
  struct EndCase {
    const char* name;
    const char* mode;
    int signal;  // 0: ends on a key (F10)
    const char* status;
  };
  const EndCase cases[] = {{"normal end", "draw", 0, "END status=0"},
                           {"exit() with the session open", "exit", 0, "END status=3"},
                           {"abort()", "abort", 0, "END status=134"},
                           {"a fault", "crash", 0, "END status=139"},
                           {"SIGTERM", "draw", SIGTERM, "END status=143"},
                           {"SIGHUP", "draw", SIGHUP, "END status=129"},
                           {"SIGINT", "draw", SIGINT, "END status=130"},
                           {"SIGSEGV", "draw", SIGSEGV, "END status=139"}};
  for (const EndCase& c : cases) {
   // Each way out once as it is and once with mouse reporting switched on.
   for (const std::string extra : {"", " mouse"}) {
    // Under the address sanitizer the probe leaves SIGSEGV to its own
    // handler, as an ordinary build does.
    tmuxkit::StartOptions options;
    options.env["ASAN_OPTIONS"] = "handle_segv=0:handle_abort=0";
    Terminal t(ProbeThenReport(c.mode + extra), options);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.WaitForText("READY")) << c.name << extra;
    ASSERT_TRUE(t.WaitForText("pid=")) << c.name << extra;
    ASSERT_TRUE(t.AlternateScreen()) << c.name << extra;
    if (!extra.empty()) {
      ASSERT_TRUE(t.WaitForText("mouse=-1")) << c.name << extra;
      ASSERT_EQ(MouseModes(t), "1 1 1 0\n") << c.name << extra;
    }
    if (c.signal) {
      const tmuxkit::Grab g = t.Capture();
      const std::string row = g.Text(20);
      const int pid = std::atoi(row.substr(row.find("pid=") + 4).c_str());
      ASSERT_GT(pid, 0) << row;
      ASSERT_EQ(::kill(pid, c.signal), 0);
    } else {
      t.SendKeys({"F10"});
    }
    const std::string name = c.name + extra;
    ASSERT_TRUE(t.WaitForText("END status=")) << name;
    const tmuxkit::Grab g = t.Capture();
    std::string all = "\n";
    for (const std::string& line : g.utf8) all += line + "\n";
    EXPECT_NE(all.find(c.status), std::string::npos) << name << "\n" << all;
    EXPECT_NE(all.find("\nicanon"), std::string::npos) << name << "\n" << all;
    EXPECT_NE(all.find("\necho"), std::string::npos) << name << "\n" << all;
    EXPECT_NE(all.find("\nmodes=same"), std::string::npos) << name << "\n" << all;
    EXPECT_EQ(all.find("READY"), std::string::npos) << name << ": still on the program's screen";
    EXPECT_FALSE(t.AlternateScreen()) << name;
    EXPECT_TRUE(t.CursorShown()) << name;
    EXPECT_EQ(MouseModes(t), "0 0 0 0\n") << name;
   }
  }
}

// A full-page session in a terminal smaller than the page shows the size it
// needs instead of a cut page, drops what is typed meanwhile, and shows the
// page in full once the terminal is large enough; shrinking it again brings
// the notice back. A larger terminal shows the page at the top left.
TEST_F(TerminalTest, FullPageNeedsTheWholePage) {
  tmuxkit::StartOptions options;
  options.cols = 70;
  options.rows = 20;
  Terminal t({Probe(), "keys", "fullpage"}, options);
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("Tallivos needs a terminal"));
  {
    // 70 columns: the notice takes two lines.
    const tmuxkit::Grab g = t.Capture();
    std::string all;
    for (const std::string& line : g.utf8) all += line + "\n";
    EXPECT_NE(all.find("Tallivos needs a terminal of at least 80 x 25 characters (this one is"),
              std::string::npos) << all;
    EXPECT_NE(all.find("70 x 20)"), std::string::npos) << all;
    EXPECT_EQ(all.find("READY"), std::string::npos) << "a cut page is shown:\n" << all;
    // Centred: the first line has as many blanks before as after it.
    int row = 1;
    while (row <= g.rows && g.Text(row).find("Tallivos") == std::string::npos) ++row;
    ASSERT_LE(row, g.rows);
    const std::string line = g.Text(row);
    const std::size_t first = line.find_first_not_of(' ');
    const std::size_t after = line.size() - 1 - line.find_last_not_of(' ');
    EXPECT_LE(first > after ? first - after : after - first, 1u) << line;
    EXPECT_GE(row, 9);
    EXPECT_LE(row, 11);
    EXPECT_FALSE(t.CursorShown());
  }
  // Typed at the notice: dropped. The program has read it once it shows the
  // notice for the next size (it reads what is waiting right after each
  // update), so the page cannot be back before the key is taken.
  t.SendKeys({"-l", "x"});
  t.Tmux({"resize-window", "-t", "app", "-x", "79", "-y", "22"});
  ASSERT_TRUE(t.WaitForText("this one is 79 x 22"));

  t.Tmux({"resize-window", "-t", "app", "-x", "80", "-y", "25"});
  ASSERT_TRUE(t.WaitForText("READY"));
  EXPECT_FALSE(t.WaitForText("needs a terminal", 100));
  EXPECT_EQ(t.Capture().Text(20, 1, 6), "READY ");
  t.SendKeys({"-l", "q"});
  ASSERT_TRUE(t.WaitForTitleStart("k=1 "));
  EXPECT_EQ(t.Title(), "k=1 c=113 s=0");

  t.Tmux({"resize-window", "-t", "app", "-x", "80", "-y", "24"});
  ASSERT_TRUE(t.WaitForText("this one is 80 x 24"));
  t.Tmux({"resize-window", "-t", "app", "-x", "100", "-y", "30"});
  ASSERT_TRUE(t.WaitForText("READY"));
  const tmuxkit::Grab g = t.Capture();
  ASSERT_EQ(g.cols, 100);
  EXPECT_EQ(g.Text(20, 1, 6), "READY ");
  EXPECT_EQ(g.Text(2, 1, 13), "k=1 c=113 s=0");
  EXPECT_EQ(g.Text(20, 81), std::string(20, ' '));
  EXPECT_EQ(g.Text(26), std::string(100, ' '));
  t.SendKeys({"F10"});
  ASSERT_TRUE(t.WaitForExit());
  EXPECT_EQ(t.ExitStatus(), 0);
}

// Any other session keeps drawing the page's top-left part in a smaller
// terminal, as the monitor and the viewer always have.
TEST_F(TerminalTest, OtherSessionsShowTheTopLeftPartInASmallTerminal) {
  tmuxkit::StartOptions options;
  options.cols = 70;
  options.rows = 20;
  Terminal t({Probe(), "keys"}, options);
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("READY"));
  EXPECT_FALSE(t.WaitForText("needs a terminal", 100));
  t.SendKeys({"-l", "q"});
  ASSERT_TRUE(t.WaitForTitle("k=1 c=113 s=0"));
  t.SendKeys({"F10"});
  EXPECT_TRUE(t.WaitForExit());
}

// Mouse presses on the terminal: MouseInit switches on button-event
// reporting in the SGR form, and a press comes back from WaitKeyOrClick as
// 1000-1002 with its cell; MouseState shows the button down until its
// release is reported. tmux 3.3a can only replay a mouse event that came
// from an attached client (send-keys -M), so the reports are sent as the
// literal bytes a terminal writes for them; the program cannot tell.
TEST_F(TerminalTest, MousePressesBecomeClicksWithTheirCell) {
  Terminal t({Probe(), "clicks", "mouse"});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("mouse=-1"));
  EXPECT_EQ(MouseModes(t), "1 1 1 0\n");
  struct ClickCase {
    std::string bytes;   // what the terminal sends
    std::string title;   // what the probe reads, after "k=N "
  };
  // b= is MouseState's button bits right after the result: a release that
  // came in the same read is not yet taken, so the press shows as held.
  const ClickCase cases[] = {
      // left down, held: the next wait begins by waiting for its release
      {"\x1b[<0;10;5M", "c=1000 r=5 col=10 b=1"},
      // released, then the right button at the bottom-right cell
      {"\x1b[<0;10;5m\x1b[<2;80;25M", "c=1001 r=25 col=80 b=2"},
      // released, then a middle click, press and release in one read
      {"\x1b[<2;80;25m\x1b[<1;1;1M\x1b[<1;1;1m", "c=1002 r=1 col=1 b=4"},
      {"\x1b[<0;33;12M\x1b[<0;33;12m", "c=1000 r=12 col=33 b=1"},
      // a drag: the press counts where it was made
      {"\x1b[<0;40;7M\x1b[<32;41;7M\x1b[<0;41;7m", "c=1000 r=7 col=40 b=1"},
      // the wheel is no press; the releases before it have all been taken
      {"\x1b[<64;5;5Ma", "c=97 r=0 col=0 b=0"},
  };
  // A press made before WaitKeyOrClick is called does not count (as with
  // a driver polled for its state): each report is sent only once the probe
  // waits again.
  const int pid = ProbePid(t);
  ASSERT_GT(pid, 0);
  int count = 0;
  for (const ClickCase& c : cases) {
    ASSERT_TRUE(WaitUntilAsleep(pid));
    t.SendText(c.bytes);
    ++count;
    const std::string prefix = "k=" + std::to_string(count) + " ";
    ASSERT_TRUE(t.WaitForTitleStart(prefix)) << c.title << ": nothing arrived (" << t.Title() << ")";
    EXPECT_EQ(t.Title(), prefix + c.title);
  }
  t.SendKeys({"F10"});
  ASSERT_TRUE(t.WaitForExit());
  EXPECT_EQ(t.ExitStatus(), 0);
  EXPECT_EQ(MouseModes(t), "0 0 0 0\n");
}

// A terminal that sends no mouse reports has no mouse: MouseInit says so and
// switches nothing on.
TEST_F(TerminalTest, LinuxConsoleHasNoMouse) {
  tmuxkit::StartOptions options;
  options.term = "linux";
  Terminal t({Probe(), "clicks", "mouse"}, options);
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("mouse=0"));
  EXPECT_EQ(MouseModes(t), "0 0 0 0\n");
  t.SendKeys({"F10"});
  EXPECT_TRUE(t.WaitForExit());
}

// The tmux kit's exit status: tmux shows a pane dead once the program's
// output has ended, often before it has reaped the program, and a program
// that ends at once is read in that gap again and again. The status read
// must be the program's every time, never a guess from a half-known pane.
TEST_F(TerminalTest, ExitStatusIsTheProgramsOnceTmuxHasIt) {
  const struct {
    const char* script;
    int status;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 4", 4},
      {"exit 255", 255},
      {"kill -TERM $$", 128 + SIGTERM},
  };
  for (const auto& c : cases) {
    for (int round = 1; round <= 10; ++round) {
      Terminal t({"/bin/sh", "-c", c.script});
      ASSERT_TRUE(t.ok());
      ASSERT_TRUE(t.WaitForExit()) << c.script << ", round " << round;
      EXPECT_EQ(t.ExitStatus(), c.status) << c.script << ", round " << round;
    }
  }
}

// A teletype program on the main screen leaves its lines on the terminal;
// the shell's output follows them.
TEST_F(TerminalTest, MainScreenKeepsTheLinesAfterTheEnd) {
  Terminal t(ProbeThenReport("banner"));
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("END status=0"));
  const tmuxkit::Grab g = t.Capture();
  EXPECT_EQ(g.Text(1, 1, 17), "BANNER first line");
  EXPECT_EQ(g.Attr(1, 1), 0x1E);
  EXPECT_EQ(g.Text(2, 1, 11), "second line");
  EXPECT_EQ(g.Text(3, 1, 6), "icanon");
  EXPECT_FALSE(t.AlternateScreen());
}

// On a terminal that cannot position the cursor, or with TERM unset, the
// console stays in memory and writes nothing: the probe says so and ends.
TEST_F(TerminalTest, NoTerminalBackEndWithoutCursorAddressing) {
  for (const char* term : {"dumb", "unknown", ""}) {
    tmuxkit::StartOptions options;
    options.term = term;
    Terminal t(ProbeThenReport("draw"), options);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.WaitForText("END status=2")) << term;
    EXPECT_TRUE(t.WaitForText("screen_probe: no terminal", 100)) << term;
    EXPECT_FALSE(t.AlternateScreen()) << term;
  }
}

// The field editor and the clock on a real terminal: typed keys edit the
// field with the cursor where the editor put it, and the clock moves on while
// the program waits for keys.
TEST_F(TerminalTest, FieldEditorAndClock) {
  Terminal t({Probe(), "field"});
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("READY"));
  ASSERT_TRUE(t.WaitForStable());
  const tmuxkit::Grab before = t.Capture();
  EXPECT_EQ(before.Text(5, 10, 5), "ABC  ");
  EXPECT_EQ(before.Attr(5, 10), 0x70);
  EXPECT_EQ(t.CursorRow(), 5);
  EXPECT_EQ(t.CursorCol(), 10);
  // The clock shows hh:mm:ss am/pm and advances by itself.
  const std::string clock = before.Text(1, 70, 11);
  ASSERT_EQ(clock.size(), 11u);
  EXPECT_EQ(clock[2], ':');
  EXPECT_EQ(clock.substr(9), clock[9] == 'a' ? "am" : "pm");
  EXPECT_TRUE(t.WaitForChange(1, 70, 11, 3000)) << "the clock stood still at " << clock;

  t.SendKeys({"Right"});
  t.SendKeys({"-l", "x"});
  ASSERT_TRUE(t.WaitForText("AxBC "));
  EXPECT_EQ(t.CursorCol(), 12);
  t.SendKeys({"End"});
  t.SendKeys({"-l", "y"});
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitForTitleStart("text="));
  EXPECT_EQ(t.Title(), "text=[AxBCy] code=121 used=5 col=14");
  const tmuxkit::Grab after = t.Capture();
  EXPECT_EQ(after.Attr(5, 10), 0x1E);
  EXPECT_EQ(after.Attr(5, 14), 0x1E);
  t.SendKeys({"F10"});
  EXPECT_TRUE(t.WaitForExit());
}

// The renderer's band scrolls in a real terminal: a sequence of frames is
// rendered here, each frame's bytes written by cat under a shell that waits
// for Enter between them, and after each the pane must show that frame cell
// for cell (characters and colours) with the cursor in its place. The
// window scrolls up and down by one and three lines while the frame beside
// it and the page around it stay, with other changes in the same frame, in
// other colours, and over the full height of the page.
TEST_F(TerminalTest, ScrolledBandsShowExactlyTheFrame) {
  using scrollframes::Window;
  struct Step {
    const char* what;
    tal::Frame frame;
    bool scrolls;
  };
  const auto withChanges = [](tal::Frame f) {
    scrollframes::Print(f, 2, 5, "Saved.", 0x0A);
    scrollframes::Print(f, 12, 30, " marked ", 0x71);
    f.cursorRow = 12;
    f.cursorCol = 33;
    return f;
  };
  // Every row of the page a text line: a scroll between margins 1 and 25.
  const auto fullPage = [](int first) {
    tal::Frame f;
    for (int r = 1; r <= 25; ++r) {
      std::string text = scrollframes::TextLine(first + r);
      text.resize(80, ' ');
      scrollframes::Print(f, r, 1, text, 0x07 + 16 * ((first + r) % 7));
    }
    f.cursorRow = 25;
    f.cursorCol = 80;
    return f;
  };
  const Step steps[] = {
      {"first page", Window(0), false},
      {"up by one", Window(1), true},
      {"up by three", Window(4), true},
      {"down by one", Window(3), true},
      {"down by three", Window(0), true},
      {"up by one with other changes", withChanges(Window(1)), true},
      {"the text in another colour", Window(1, 0x2F), false},
      {"down by one in that colour", Window(0, 0x2F), true},
      {"the whole page", fullPage(3), false},
      {"the whole page up by one", fullPage(4), true},
      {"the whole page down by three", fullPage(1), true},
  };
  testkit::TempDir dir;
  tal::Renderer renderer(tal::ColourDepth::kSixteen);
  std::vector<std::string> argv = {
      "/bin/sh", "-c", "stty -echo; for f; do cat \"$f\"; read x; done; sleep 30", "sh"};
  int n = 0;
  for (const Step& step : steps) {
    std::string out;
    renderer.Render(step.frame, out);
    EXPECT_EQ(out.find("\x1b[r") != std::string::npos, step.scrolls) << step.what;
    out += "\x1b]2;step=" + std::to_string(n) + "\x1b\\";
    const std::string path = dir / ("step" + std::to_string(n++));
    ASSERT_TRUE(testkit::WriteFile(path, out));
    argv.push_back(path);
  }
  Terminal t(argv);
  ASSERT_TRUE(t.ok());
  n = 0;
  for (const Step& step : steps) {
    ASSERT_TRUE(t.WaitForTitle("step=" + std::to_string(n++))) << step.what;
    const tmuxkit::Grab g = t.Capture();
    int mismatches = 0;
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const tal::Cell cell =
            step.frame.cells[static_cast<std::size_t>((r - 1) * tal::kScreenCols + c - 1)];
        if (g.Char(r, c) != tal::CellChar(cell) || g.Attr(r, c) != tal::CellAttr(cell)) {
          if (++mismatches <= 5) {
            ADD_FAILURE() << step.what << ": cell (" << r << "," << c << ") should be char "
                          << tal::CellChar(cell) << " attr " << tal::CellAttr(cell)
                          << ", the pane shows char " << g.Char(r, c) << " attr "
                          << g.Attr(r, c);
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << step.what;
    EXPECT_EQ(t.CursorRow(), step.frame.cursorRow) << step.what;
    EXPECT_EQ(t.CursorCol(), step.frame.cursorCol) << step.what;
    t.SendKeys({"Enter"});
  }
}

}  // namespace
