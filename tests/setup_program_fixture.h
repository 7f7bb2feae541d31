// The installed TALSETUP in a real terminal (tmux): a program directory with
// the built programs and delivered files, a simulated Wildcat installation
// beside it and a configuration that points there, so that the main menu
// comes up at once.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "data/config.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"
#include "tools/simbbs/simbbs.h"

namespace tal::testing {

class InstalledSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(testkit::InstallProgramDir(prog()));
    ASSERT_TRUE(simbbs::CreateInstallation(wc()).ok());
    ASSERT_TRUE(WriteConfig(prog(), MakeDefaultConfig(wc())));
  }
  std::string prog() const { return dir_ / "prog/"; }
  std::string wc() const { return dir_ / "wc/"; }
  // TALSETUP under a shell that reports its end.
  std::vector<std::string> Command() const { return tmuxkit::ReportingEnd(prog() + "TALSETUP"); }
  // Waits for text; a failure shows the pane.
  static bool Wait(tmuxkit::Terminal& t, const std::string& text) {
    const bool seen = t.WaitForText(text);
    if (!seen) ADD_FAILURE() << "not on screen: " << text << "\n" << t.Tmux({"capture-pane", "-p"});
    return seen;
  }

  testkit::TempDir dir_;
};

}  // namespace tal::testing
