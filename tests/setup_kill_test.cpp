// A change the sysop confirms in TALSETUP is on disk when the screen shows it
// done: the installed program in a real terminal (tmux) makes each kind of
// change, and is killed (SIGKILL, or a hang-up: SIGHUP) the moment the page
// shows it. Then, with no re-index, Perl's XBase reads the tables and their
// indexes, which must agree record for key, and the change must be there.
// In both table modes.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bbs/hostfiles.h"
#include "data/config.h"
#include "data/records.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "dos/strings.h"
#include "tests/drop_table_fixture.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"
#include "tools/demo/demo_board.h"
#include "tools/simbbs/simbbs.h"

namespace tal {
namespace {

const std::string kInterop = std::string(TAL_SOURCE_DIR) + "/tests/interop/";

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<std::vector<std::string>> Split(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : testkit::Lines(text)) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

using KeySet = std::set<std::pair<std::string, long>>;

// The keys of an index as Perl's XBase::Index reads them, trailing blanks
// cut; "" on top when it cannot read the file.
KeySet PerlKeys(const std::string& file, std::string& problem) {
  const testkit::RunResult r = testkit::Run({"/usr/bin/perl", kInterop + "read_ndx.pl", file});
  KeySet keys;
  if (r.exitCode != 0) {
    problem += file + ": " + r.err;
    return keys;
  }
  const auto rows = Split(r.out);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].size() != 2) continue;
    keys.insert({TrimRight(rows[i][0]), std::stol(rows[i][1])});
  }
  return keys;
}

// The live records of a table as Perl's XBase reads them: the fields of
// each, by record number.
std::map<long, std::vector<std::string>> PerlRecords(const std::string& file,
                                                     std::string& problem) {
  const testkit::RunResult r = testkit::Run({"/usr/bin/perl", kInterop + "read_dbf.pl", file});
  std::map<long, std::vector<std::string>> live;
  if (r.exitCode != 0) {
    problem += file + ": " + r.err;
    return live;
  }
  const auto rows = Split(r.out);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (!rows[i].empty() && rows[i][0] == "0") {
      live[static_cast<long>(i)] = std::vector<std::string>(rows[i].begin() + 1, rows[i].end());
    }
  }
  return live;
}

// "" when the drop table and both of its indexes, and the profile table and
// its index, agree: each live record has exactly its key in each index, and
// no key points anywhere else.
std::string Disagreement(const std::string& program) {
  std::string problem;
  KeySet names, counts, profiles;
  for (const auto& [n, fields] : PerlRecords(program + "DROPUSER.DBF", problem)) {
    names.insert({TrimRight(fields.at(0)), n});
    counts.insert({TrimRight(fields.at(2) + PadRight(fields.at(0), kDropNameKeyLength)), n});
  }
  for (const auto& [n, fields] : PerlRecords(program + "TALLIVOS.DBF", problem)) {
    profiles.insert({TrimRight(fields.at(0)), n});
  }
  const auto compare = [&](const char* index, const KeySet& expected) {
    const KeySet found = PerlKeys(program + index, problem);
    if (found == expected) return;
    problem += std::string(index) + " disagrees with its table:";
    for (const auto& [key, n] : found) problem += " [" + key + "]@" + std::to_string(n);
    problem += " / records:";
    for (const auto& [key, n] : expected) problem += " [" + key + "]@" + std::to_string(n);
    problem += "\n";
  };
  compare("DROPUSER.NDX", names);
  compare("DRPCOUNT.NDX", counts);
  compare("TALLIVOS.NDX", profiles);
  return problem;
}

// The pid of the program the pane's reporting shell runs.
int ChildOf(int shell) {
  const std::string children =
      testkit::ReadFile("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                        "/children");
  return children.empty() ? 0 : std::stoi(children);
}

struct Step {
  std::vector<std::string> keys;
  std::string appears;  // wait until the page shows this (may be "")
  std::string goes;     // then until it no longer does (may be "")
};

class SetupKill : public ::testing::TestWithParam<bool> {
 public:
  void SetUp() override {
    if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  void Prepare() {
    dir = std::make_unique<testkit::TempDir>();
    program = *dir / "prog/";
    wildcat = *dir / "wc/";
    std::filesystem::create_directories(program);
    ASSERT_TRUE(testkit::InstallProgramDir(program));
    ASSERT_TRUE(simbbs::CreateInstallation(wildcat).ok());
    ConfigRecord config = MakeDefaultConfig(wildcat);
    config.networkMode = GetParam() ? "Y" : "N";
    ASSERT_TRUE(WriteConfig(program, config));
    // Three callers with their keys, in the order the monitor adds them.
    for (const char* name : {"ZELDA NORTH", "ADAM BAKER", "MIRA COLE"}) {
      droptest::AddDropRecord(program, DropRecord{kLiveFlag, DropRecord::NameKeyOf(name),
                         DropRecord::LastDropField(DateToNum(DateText())), "04"}.Compose());
    }
    ASSERT_TRUE(ReadProfileNames(wildcat, profiles));
    ASSERT_GE(profiles.size(), 2u);
  }

  // Whether the page shows text within the deadline (goes: no longer shows).
  static bool WaitFor(tmuxkit::Terminal& t, const std::string& text, bool goes) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < giveUp) {
      const tmuxkit::Grab g = t.Capture();
      bool seen = false;
      for (int row = 1; row <= 25; ++row) seen = seen || g.Text(row).find(text) != std::string::npos;
      if (seen != goes) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Runs the steps in TALSETUP, kills it with signal once the last step's
  // page is there, and checks the files.
  void RunAndKill(const std::vector<Step>& steps, int signal) {
    tmuxkit::Terminal t(tmuxkit::ReportingEnd(program + "TALSETUP"));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.WaitForText("Tallivos Options"));
    for (const Step& step : steps) {
      if (!step.keys.empty()) t.SendKeys(step.keys);
      if (!step.appears.empty()) {
        ASSERT_TRUE(WaitFor(t, step.appears, false))
            << "never shown: " << step.appears << "\n" << t.Tmux({"capture-pane", "-p"});
      }
      if (!step.goes.empty()) {
        ASSERT_TRUE(WaitFor(t, step.goes, true))
            << "never gone: " << step.goes << "\n" << t.Tmux({"capture-pane", "-p"});
      }
    }
    const int setup = ChildOf(t.Pid());
    ASSERT_GT(setup, 0);
    ASSERT_EQ(::kill(setup, signal), 0);
    // A hang-up ends the program at its key wait with 128 + SIGHUP and the
    // terminal given back; SIGKILL ends it where it stands (and leaves the
    // terminal as it was, so only the process is watched).
    if (signal == SIGHUP) {
      ASSERT_TRUE(t.WaitForText("END status=129")) << t.Tmux({"capture-pane", "-p"});
      EXPECT_FALSE(t.AlternateScreen());
      EXPECT_TRUE(t.CursorShown());
    } else {
      const std::string proc = "/proc/" + std::to_string(setup);
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::filesystem::exists(proc) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_FALSE(std::filesystem::exists(proc));
    }
  }

  std::unique_ptr<testkit::TempDir> dir;
  std::string program;
  std::string wildcat;
  std::vector<std::string> profiles;
};

DropRecord StoredCaller(const std::string& program, const std::string& name) {
  Table table;
  Index names;
  DropRecord record;
  EXPECT_EQ(TableOpen(table, program + "DROPUSER.DBF", kOpenSingle), kDbOk);
  EXPECT_EQ(IndexOpen(names, program + "DROPUSER.NDX", kOpenSingle), kDbOk);
  std::int32_t n = 0;
  std::string bytes;
  if (IndexLocate(names, DropRecord::NameKeyOf(name), kLocateExact, n) == kDbOk &&
      RecordRead(table, n, bytes) == kDbOk) {
    DropRecord::Parse(bytes, record);
  }
  return record;
}

bool StoredProfile(const std::string& program, const std::string& name, ProfileRecord& record) {
  Table table;
  Index index;
  if (TableOpen(table, program + "TALLIVOS.DBF", kOpenSingle) != kDbOk ||
      IndexOpen(index, program + "TALLIVOS.NDX", kOpenSingle) != kDbOk) {
    return false;
  }
  std::int32_t n = 0;
  std::string bytes;
  if (IndexLocate(index, ProfileRecord::KeyOf(name), kLocateExact, n) != kDbOk ||
      RecordRead(table, n, bytes) != kDbOk) {
    return false;
  }
  ProfileRecord::Parse(bytes, record);
  return true;
}

TEST_P(SetupKill, EachConfirmedChangeSurvivesAKillAndAHangUp) {
  const std::string kList = "USER'S WHO DROP CARRIER";
  const std::string kCountLabel = "No of drop carrier";
  const std::string kDeleteAsk = "before deleting the user account";
  const std::string kLockAsk = "before locking the user account";
  const std::string kTable = "TALLIVOS SETTING FOR";
  struct Case {
    std::string what;
    std::function<void(SetupKill&)> arrange;
    std::function<std::vector<Step>(SetupKill&)> steps;
    std::function<void(SetupKill&)> check;
  };
  const auto none = [](SetupKill&) {};
  // The first profile of the board, as a new profile with both thresholds
  // answered, up to the drop table.
  const auto toTable = [&](SetupKill& k) {
    return std::vector<Step>{
        {{"Down", "Down", "Enter"}, k.profiles[0], ""},
        {{"Enter"}, kDeleteAsk, ""},
        {{"M-c", "5", "Enter"}, kLockAsk, ""},
        {{"M-c", "7", "Enter"}, kTable, ""},
    };
  };
  const std::vector<Case> cases = {
      {"a count change", none,
       [&](SetupKill&) {
         return std::vector<Step>{{{"Down", "Enter"}, kList, ""},
                                  {{"Enter"}, kCountLabel, ""},
                                  {{"M-c", "9", "Enter"}, "", kCountLabel}};
       },
       [](SetupKill& k) { EXPECT_EQ(StoredCaller(k.program, "ADAM BAKER").dropCount, "09"); }},
      {"a deletion", none,
       [&](SetupKill&) {
         return std::vector<Step>{{{"Down", "Enter"}, kList, ""},
                                  {{"DC"}, "Delete user ADAM BAKER", ""},
                                  {{"y"}, "", kList}};
       },
       [](SetupKill& k) { EXPECT_EQ(StoredCaller(k.program, "ADAM BAKER").userName, ""); }},
      {"a new profile", none,
       [&](SetupKill& k) {
         return std::vector<Step>{{{"Down", "Down", "Enter"}, k.profiles[0], ""},
                                  {{"Enter"}, kDeleteAsk, ""}};
       },
       [](SetupKill& k) {
         ProfileRecord r;
         EXPECT_TRUE(StoredProfile(k.program, k.profiles[0], r));
       }},
      {"a threshold", none,
       [&](SetupKill& k) {
         return std::vector<Step>{{{"Down", "Down", "Enter"}, k.profiles[0], ""},
                                  {{"Enter"}, kDeleteAsk, ""},
                                  {{"M-c", "5", "Enter"}, kLockAsk, ""}};
       },
       [](SetupKill& k) {
         ProfileRecord r;
         ASSERT_TRUE(StoredProfile(k.program, k.profiles[0], r));
         EXPECT_EQ(r.deleteAt, "05");
       }},
      {"a table row", none,
       [&](SetupKill& k) {
         std::vector<Step> steps = toTable(k);
         steps.push_back({{"F5"}, k.profiles[1], ""});
         steps.push_back({{"Down", "Enter"}, "", "[F1] Select"});
         return steps;
       },
       [](SetupKill& k) {
         ProfileRecord r;
         ASSERT_TRUE(StoredProfile(k.program, k.profiles[0], r));
         EXPECT_EQ(r.disableAt, "07");
         EXPECT_EQ(TrimRight(r.Drop(1).newProfile), TrimRight(k.profiles[1]));
       }},
      {"a copy",
       [](SetupKill& k) {
         std::string problem;
         ASSERT_TRUE(demo::AddProfiles(k.program, {demo::Profile{k.profiles[0], 9, 0, {}}}, problem))
             << problem;
       },
       [&](SetupKill& k) {
         return std::vector<Step>{{{"Down", "Down", "Enter"}, k.profiles[0], ""},
                                  {{"F2"}, "[F2] Not Available", ""},
                                  {{"Down", "Enter"}, "Copy profile setting", ""},
                                  {{"y"}, "[F2] Duplicate", "Copy profile setting"}};
       },
       [](SetupKill& k) {
         ProfileRecord r;
         ASSERT_TRUE(StoredProfile(k.program, k.profiles[1], r));
         EXPECT_EQ(r.deleteAt, "09");
       }},
      {"a configuration save", none,
       [&](SetupKill&) {
         return std::vector<Step>{{{"End", "Up", "Enter"}, "COMPLETE WILDCAT PATH", ""},
                                  {{"End", "Enter"}, "RESET IF USER DID NOT DROP CARRIER", ""},
                                  {{"M-c", "4", "5", "Enter"}, " 45", ""},
                                  {{"Escape"}, "", "COMPLETE WILDCAT PATH"}};
       },
       [](SetupKill& k) {
         ConfigRecord c;
         ASSERT_TRUE(ReadConfig(k.program, c));
         EXPECT_TRUE(ConfigValid(c));
         EXPECT_EQ(c.resetDays, " 45");
       }},
  };
  for (const Case& c : cases) {
    for (const int signal : {SIGKILL, SIGHUP}) {
      SCOPED_TRACE(c.what + (signal == SIGKILL ? ", SIGKILL" : ", SIGHUP"));
      Prepare();
      c.arrange(*this);
      RunAndKill(c.steps(*this), signal);
      EXPECT_EQ(Disagreement(program), "");
      c.check(*this);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, SetupKill, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Network" : "SingleUser"; });

}  // namespace
}  // namespace tal
