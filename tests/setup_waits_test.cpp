// No lock is held while TALSETUP waits for the sysop: in network mode, while
// each kind of question, note, dialog, list and message of the setup
// program waits for its key, the monitor on another node handles a drop to
// its end. TALSETUP runs whole on the memory back-end (RunSetup) over an
// installed program directory; the monitor is the built TALLIVOS, started
// while the page waits and given a bounded time to finish.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/input.h"
#include "console/screen.h"
#include "data/config.h"
#include "data/records.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "setup/app.h"
#include "setup/program.h"
#include "tests/console_fixture.h"
#include "tests/drop_table_fixture.h"
#include "tests/testkit/testkit.h"
#include "tools/demo/demo_board.h"
#include "tools/simbbs/simbbs.h"

namespace tal {
namespace {

using namespace testing::typed;

// Starts the monitor on node 2 and waits for its end, at most limit; -1 when
// it did not end in time (it is killed then).
int RunMonitor(const std::string& program, const std::string& cwd, std::chrono::seconds limit) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("WCNODEID", "2", 1);
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    const int out = ::open("monitor.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    const std::string path = program + "TALLIVOS";
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > giveUp) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
}

class SetupWaits : public testing::ConsoleTest {
 public:
  // A new program directory and installation for each case.
  void Prepare() {
    ConsoleTest::SetUp();
    dir = std::make_unique<testkit::TempDir>();
    program = *dir / "prog/";
    wildcat = *dir / "wildcat/";
    app = std::make_unique<SetupApp>(true);
    std::filesystem::create_directories(program);
    ASSERT_TRUE(testkit::InstallProgramDir(program));
    ASSERT_TRUE(simbbs::CreateInstallation(wildcat).ok());
    demo::BoardSettings settings;
    settings.wildcatDir = wildcat;
    std::string problem;
    ASSERT_TRUE(demo::WriteDemoBoard(program, settings, problem)) << problem;
    ConfigRecord config;
    ASSERT_TRUE(ReadConfig(program, config));
    config.networkMode = "Y";
    ASSERT_TRUE(WriteConfig(program, config));
    app->programDir = program;
  }

  void SeedCallers() {
    for (const char* name : {"ADAM BAKER", "MIRA COLE", "ZELDA NORTH"}) {
      const DropRecord r{kLiveFlag, DropRecord::NameKeyOf(name),
                         DropRecord::LastDropField(DateToNum(DateText())), "03"};
      droptest::AddDropRecord(program, r.Compose());
    }
  }

  // Whether the drop table's name index holds the caller.
  bool Counted(const std::string& caller) {
    Index names;
    if (IndexOpen(names, program + "DROPUSER.NDX", kOpenShared) != kDbOk) return false;
    std::int32_t n = 0;
    const bool found = IndexLocate(names, DropRecord::NameKeyOf(caller), kLocateExact, n) == kDbOk;
    IndexClose(names);
    return found;
  }

  // While the program waits: a caller drops carrier on node 2 and the
  // monitor must finish, with the drop counted unless the case broke the
  // drop table on purpose.
  void DropWhileWaiting(const std::string& what, bool counted) {
    QueueWaitCall([this, what, counted] {
      const std::string caller = "WAITING CALLER " + std::to_string(++drops);
      const std::string page = [] {
        std::string rows;
        for (int r = 1; r <= kScreenRows; ++r) rows += ScreenRowText(r) + "\n";
        return rows;
      }();
      simbbs::NewUser user;
      user.name = caller;
      ASSERT_TRUE(simbbs::AddUser(wildcat, user).ok());
      ASSERT_TRUE(simbbs::SimulateCall(wildcat, 2, caller, {}).ok());
      EXPECT_EQ(RunMonitor(program, dir->path(), std::chrono::seconds(30)), 0)
          << what << ": the monitor did not finish while the page waited:\n" << page;
      if (counted) {
        EXPECT_TRUE(Counted(caller)) << what << "\n" << testkit::ReadFile(dir->path() + "/monitor.out");
      }
    });
  }

  std::unique_ptr<testkit::TempDir> dir;
  std::string program;
  std::string wildcat;
  std::unique_ptr<SetupApp> app;
  int drops = 0;
};

TEST_F(SetupWaits, EveryKindOfWaitLeavesTheTablesFree) {
  struct Case {
    std::string what;
    std::function<void(SetupWaits&)> arrange;
    std::vector<std::string> keys;  // from the main menu to the wait
    Outcome::State end;
  };
  const auto none = [](SetupWaits&) {};
  const auto seeded = [](SetupWaits& t) { t.SeedCallers(); };
  const std::vector<Case> cases = {
      {"the main menu", none, {}, Outcome::State::kEnded},
      {"the exit question", none, {kEsc}, Outcome::State::kEnded},
      {"the user list", seeded, {kDown, kEnter}, Outcome::State::kEnded},
      {"the count dialog", seeded, {kDown, kEnter, kEnter}, Outcome::State::kEnded},
      {"the delete question", seeded, {kDown, kEnter, kDel}, Outcome::State::kEnded},
      {"no user available", none, {kDown, kEnter}, Outcome::State::kEnded},
      {"the profile selector", none, {kDown, kDown, kEnter}, Outcome::State::kEnded},
      {"the threshold dialog", none, {kDown, kDown, kEnter, kEnter}, Outcome::State::kEnded},
      {"the drop table", none, {kDown, kDown, kEnter, kEnter, kEnter, kEnter},
       Outcome::State::kEnded},
      {"the configuration form", none, {kEnd, kUp, kEnter}, Outcome::State::kEnded},
      {"the new file name", none, {kDown, kDown, kDown, kEnter}, Outcome::State::kEnded},
      {"the text editor", none, {kDown, kDown, kDown, kEnter, "WAIT\r"}, Outcome::State::kEnded},
      {"the re-index message", seeded, {kEnd, kEnter}, Outcome::State::kEnded},
      {"the unfinished re-index note",
       [](SetupWaits& t) { ASSERT_TRUE(testkit::WriteFile(t.program + "DROPUSER.BAK", "")); },
       {kEnd, kEnter}, Outcome::State::kEnded},
      // The failures: their message waits at the top of the program.
      // Fails while it holds the drop table's lock: the name index cannot
      // be replaced.
      {"a re-index failure",
       [](SetupWaits& t) {
         t.SeedCallers();
         std::filesystem::remove(t.program + "DROPUSER.NDX");
         std::filesystem::create_directory(t.program + "DROPUSER.NDX");
       },
       {kEnd, kEnter}, Outcome::State::kFailed},
      {"a user list failure",
       [](SetupWaits& t) { std::filesystem::remove(t.program + "DRPCOUNT.NDX"); },
       {kDown, kEnter}, Outcome::State::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare();
    c.arrange(*this);
    const bool failing = c.end == Outcome::State::kFailed;
    testing::TypeEach(c.keys);
    DropWhileWaiting(c.what, !failing);
    // A failure's message is read at the top of the program, after the
    // screen has let go of everything; the other waits end with the line
    // hanging up while the page still waits.
    if (failing) {
      QueueInput("\r");
      const Outcome outcome = RunSetup(*app);
      EXPECT_EQ(outcome.state(), Outcome::State::kFailed) << outcome.Message();
      EXPECT_EQ(EndProgram(*app, outcome), 0);
    } else {
      QueueWaitCall([] { RequestEnd(SIGHUP); });
      EXPECT_EQ(EndProgram(*app, RunSetup(*app)), 128 + SIGHUP);
    }
    EXPECT_FALSE(InputPending());
    EXPECT_EQ(app->windows.Depth(), 0);
    ClearInput();
  }
  EXPECT_GT(drops, 0);
}

}  // namespace
}  // namespace tal
