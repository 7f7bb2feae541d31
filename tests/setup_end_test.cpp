// How the installed TALSETUP ends in a real terminal (tmux) other than by its
// exit question: a hang-up or SIGTERM while it waits (status 128 + the
// signal, the terminal given back), the text being edited kept in a
// recovery file and offered back the next time, and first-time setup left
// without writing anything.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/config.h"
#include "tests/setup_program_fixture.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"

namespace tal::testing {
namespace {

// The pid of the program the pane's reporting shell runs.
int ChildOf(int shell) {
  const std::string children =
      testkit::ReadFile("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                        "/children");
  return children.empty() ? 0 : std::stoi(children);
}

class SetupEnd : public InstalledSetup {
 protected:
  // From the main menu: MODIFY HEADER, a header named name typed.
  static void OpenHeader(tmuxkit::Terminal& t, const std::string& name) {
    ASSERT_TRUE(Wait(t, "Tallivos Options"));
    t.SendKeys({"Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(Wait(t, "Filename:"));
    t.SendText(name);
    t.SendKeys({"Enter"});
  }
};

TEST_F(SetupEnd, AHangUpOrSigtermWhileWaitingEndsCleanly) {
  const struct {
    int signal;
    std::vector<std::string> keys;  // from the main menu
    std::string waiting;
  } cases[] = {
      {SIGHUP, {}, "Tallivos Options"},
      {SIGTERM, {}, "Tallivos Options"},
      {SIGTERM, {"Escape"}, "Exit to dos"},
      {SIGHUP, {"End", "Up", "Enter", "Enter"}, "PLEASE ENTER YOUR WILDCAT DIRECTORY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.waiting + " " + std::to_string(c.signal));
    const std::string config = testkit::ReadFile(prog() + kConfigFileName);
    tmuxkit::Terminal t(Command());
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(Wait(t, "Tallivos Options"));
    if (!c.keys.empty()) t.SendKeys(c.keys);
    ASSERT_TRUE(Wait(t, c.waiting));
    ASSERT_EQ(::kill(ChildOf(t.Pid()), c.signal), 0);
    ASSERT_TRUE(Wait(t, "END status=" + std::to_string(128 + c.signal)));
    EXPECT_FALSE(t.AlternateScreen());
    EXPECT_TRUE(t.CursorShown());
    // Nothing was asked and nothing written.
    EXPECT_EQ(testkit::ReadFile(prog() + kConfigFileName), config);
  }
}

TEST_F(SetupEnd, UnsavedTextIsKeptBesideTheFileAndOfferedBack) {
  const std::string file = prog() + "HELLO.HDR";
  const std::string recovery = file + ".RCV";
  // Item 5, a new header named HELLO, a line typed, then the line drops.
  {
    tmuxkit::Terminal t(Command());
    ASSERT_TRUE(t.ok());
    OpenHeader(t, "HELLO");
    ASSERT_TRUE(Wait(t, "<< HELLO.HDR >>"));
    t.SendText("Kept through a hang-up");
    ASSERT_TRUE(Wait(t, "Kept through a hang-up"));
    ASSERT_EQ(::kill(ChildOf(t.Pid()), SIGHUP), 0);
    ASSERT_TRUE(Wait(t, "END status=129"));
  }
  EXPECT_EQ(testkit::ReadFile(recovery), "Kept through a hang-up\r\n");
  EXPECT_EQ(testkit::ReadFile(file), "");  // the file itself is untouched

  // Opened again: told, and "Y" edits the kept text, which a save writes.
  {
    tmuxkit::Terminal t(Command());
    ASSERT_TRUE(t.ok());
    OpenHeader(t, "HELLO");
    ASSERT_TRUE(Wait(t, "HELLO.HDR.RCV holds text of"));
    t.SendKeys({"y"});
    ASSERT_TRUE(Wait(t, "Kept through a hang-up"));
    EXPECT_FALSE(testkit::Exists(recovery));
    t.SendKeys({"Escape"});
    ASSERT_TRUE(Wait(t, "Save ?"));
    t.SendKeys({"y"});
    ASSERT_TRUE(Wait(t, "Tallivos Options"));
    t.SendKeys({"Escape"});
    ASSERT_TRUE(Wait(t, "Exit to dos"));
    t.SendKeys({"y"});
    ASSERT_TRUE(Wait(t, "END status=0"));
  }
  EXPECT_EQ(testkit::ReadFile(file), "Kept through a hang-up\r\n");

  // A text left as it was opened leaves no recovery file; "N" to the offer
  // deletes one and edits the file as it is.
  ASSERT_TRUE(testkit::WriteFile(recovery, "Not wanted\r\n"));
  {
    tmuxkit::Terminal t(Command());
    ASSERT_TRUE(t.ok());
    OpenHeader(t, "HELLO");
    ASSERT_TRUE(Wait(t, "HELLO.HDR.RCV holds text of"));
    t.SendKeys({"n"});
    ASSERT_TRUE(Wait(t, "Kept through a hang-up"));
    EXPECT_FALSE(testkit::Exists(recovery));
    ASSERT_EQ(::kill(ChildOf(t.Pid()), SIGTERM), 0);
    ASSERT_TRUE(Wait(t, "END status=143"));
  }
  EXPECT_FALSE(testkit::Exists(recovery));
  EXPECT_EQ(testkit::ReadFile(file), "Kept through a hang-up\r\n");
}

TEST_F(SetupEnd, FirstTimeSetupCanBeLeftWritingNothing) {
  std::filesystem::remove(prog() + kConfigFileName);
  const struct {
    std::string what;
    std::vector<std::string> keys;
  } cases[] = {
      {"Ctrl-C", {"C-c"}},
      {"Escape on the empty field", {"Escape"}},
      {"Escape clears a typed field, then leaves", {"x", "Escape", "Escape"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tmuxkit::Terminal t(Command());
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(Wait(t, "PLEASE ENTER YOUR WILDCAT DIRECTORY"));
    for (const std::string& key : c.keys) {
      t.SendKeys({key});
      if (key == "x") {
        ASSERT_TRUE(Wait(t, "x"));
      }
    }
    ASSERT_TRUE(Wait(t, "TALSETUP: first-time setup left; no configuration was written."));
    ASSERT_TRUE(Wait(t, "END status=0"));
    EXPECT_FALSE(t.AlternateScreen());
    EXPECT_FALSE(testkit::Exists(prog() + kConfigFileName));
  }
}

}  // namespace
}  // namespace tal::testing
