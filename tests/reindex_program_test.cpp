// `TALSETUP REINDEX` as a scheduler runs it: the installed program in a
// temporary program directory beside a simulated Wildcat installation, no
// terminal, its exit status and its lines on stderr; a run while a monitor
// on another node handles a drop; and runs killed (SIGKILL) at known points
// of their work, the files they leave read with Perl's XBase, then recovered
// the way the unfinished-run text says.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/config.h"
#include "data/records.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"
#include "tools/demo/demo_board.h"
#include "tools/simbbs/simbbs.h"

namespace {

using namespace tal;

constexpr int kCallers = 200;  // 6,600 bytes of records: seven copy blocks

const std::string kInterop = std::string(TAL_SOURCE_DIR) + "/tests/interop/";
// The names the run builds the new files under.
const std::vector<std::string> kNewFiles = {"DROPUSER.N$D", "DROPUSER.N$X", "DRPCOUNT.N$X"};

// Starts argv[0] directly with extra environment, all output to /dev/null.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& cwd, const std::string& output = "/dev/null") {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
  if (::chdir(cwd.c_str()) != 0) ::_exit(127);
  const int null = ::open("/dev/null", O_RDONLY);
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(null, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

int WaitExit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
}

class ReindexProgram : public testing::Test {
 protected:
  void SetUp() override { Install(program); }
  void Install(const std::string& dirName) {
    std::filesystem::create_directories(dirName);
    ASSERT_TRUE(testkit::InstallProgramDir(dirName));
    if (!std::filesystem::exists(wildcat)) {
      ASSERT_TRUE(simbbs::CreateInstallation(wildcat).ok());
    }
    demo::BoardSettings settings;
    settings.wildcatDir = wildcat;
    settings.resetDays = 30;
    std::string problem;
    ASSERT_TRUE(demo::WriteDemoBoard(dirName, settings, problem)) << problem;
  }
  void NetworkMode(const std::string& dirName) {
    ConfigRecord config;
    ASSERT_TRUE(ReadConfig(dirName, config));
    config.networkMode = "Y";
    ASSERT_TRUE(WriteConfig(dirName, config));
  }
  // kCallers records: every seventh deleted, every fifth 40 days old (past
  // the 30 days), the others 0-30 days old with counts 1-99. Both indexes
  // hold the keys of the live records, as the monitors leave them.
  static void Seed(const std::string& dirName) {
    Table table;
    Index names, counts;
    ASSERT_EQ(TableOpen(table, dirName + "DROPUSER.DBF", kOpenSingle), kDbOk);
    ASSERT_EQ(IndexOpen(names, dirName + "DROPUSER.NDX", kOpenSingle), kDbOk);
    ASSERT_EQ(IndexOpen(counts, dirName + "DRPCOUNT.NDX", kOpenSingle), kDbOk);
    const long today = DateToNum(DateText());
    for (int i = 0; i < kCallers; ++i) {
      DropRecord r{i % 7 == 3 ? kDeletedFlag : kLiveFlag,
                   DropRecord::NameKeyOf("CALLER " + std::to_string(i * 7919 % 1000)),
                   DropRecord::LastDropField(today - (i % 5 == 0 ? 40 : i % 31)),
                   DropRecord::DropCountField(i % 99 + 1)};
      std::int32_t n = 0;
      ASSERT_EQ(RecordWrite(table, n, r.Compose()), kDbOk);
      if (r.Deleted()) continue;
      ASSERT_EQ(IndexAddKey(names, r.NameKey(), n), kDbOk);
      ASSERT_EQ(IndexAddKey(counts, r.CountKey(), n), kDbOk);
    }
    ASSERT_EQ(TableClose(table, kCloseStrict), kDbOk);
    ASSERT_EQ(IndexClose(names), kDbOk);
    ASSERT_EQ(IndexClose(counts), kDbOk);
  }
  // Read with Perl's XBase, not the system's own layer: every live record of
  // DROPUSER.DBF has its name key in DROPUSER.NDX and its count and name key
  // in DRPCOUNT.NDX, each pointing to its record number, and neither index
  // holds any other key.
  static void ExpectIndexesAgree(const std::string& dirName) {
    auto read = [](const std::string& script, const std::string& file) {
      const testkit::RunResult r = testkit::Run({"/usr/bin/perl", kInterop + script, file});
      EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
      std::vector<std::string> lines = testkit::Lines(r.out);
      if (!lines.empty()) lines.erase(lines.begin());  // the header line
      return lines;
    };
    std::vector<std::string> names, counts;
    const std::vector<std::string> records = read("read_dbf.pl", dirName + "DROPUSER.DBF");
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::vector<std::string> field;  // deletion flag, USERNAME, LASTDROP, DROPCTR
      std::istringstream line(records[i]);
      for (std::string f; std::getline(line, f, '\t');) field.push_back(f);
      ASSERT_EQ(field.size(), 4u) << records[i];
      if (field[0] != "0") continue;
      const std::string number = "\t" + std::to_string(i + 1);
      names.push_back(DropRecord::NameKeyOf(field[1]) + number);
      counts.push_back((field[3] + "  ").substr(0, 2) + DropRecord::NameKeyOf(field[1]) + number);
    }
    EXPECT_GT(names.size(), 0u);
    std::sort(names.begin(), names.end());
    std::sort(counts.begin(), counts.end());
    std::vector<std::string> nameKeys = read("read_ndx.pl", dirName + "DROPUSER.NDX");
    std::vector<std::string> countKeys = read("read_ndx.pl", dirName + "DRPCOUNT.NDX");
    std::sort(nameKeys.begin(), nameKeys.end());
    std::sort(countKeys.begin(), countKeys.end());
    EXPECT_EQ(nameKeys, names);
    EXPECT_EQ(countKeys, counts);
  }
  testkit::RunResult Reindex(const std::string& dirName, const std::string& word = "REINDEX") {
    testkit::RunOptions options;
    options.cwd = dir.path();
    return testkit::Run({dirName + "TALSETUP", word}, options);
  }
  static std::string Files(const std::string& dirName) {
    return testkit::ReadFile(dirName + "DROPUSER.DBF") + "|" +
           testkit::ReadFile(dirName + "DROPUSER.NDX") + "|" +
           testkit::ReadFile(dirName + "DRPCOUNT.NDX");
  }

  testkit::TempDir dir;
  const std::string program = dir / "prog/";
  const std::string wildcat = dir / "wildcat/";
};

TEST_F(ReindexProgram, ExitStatusAndLinesOnStderr) {
  Seed(program);
  for (const std::string word : {"reindex", "ReIndex"}) {
    const testkit::RunResult r = Reindex(program, word);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "Re-indexing.... please wait\nData file was successfully re-indexed.\n");
    EXPECT_EQ(r.out, "");
  }
  const std::string after = Files(program);

  ASSERT_TRUE(testkit::WriteFile(program + "DROPUSER.BAK", "left over"));
  testkit::RunResult r = Reindex(program);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "If the previous re-index was not successful, you must  rename DROPUSER.BAK to "
            "DROPUSER.DBF in the Drop User   directory and run this option again.  Otherwise "
            "delete DROPUSER.BAK.  Press any key to continue.\n");
  EXPECT_EQ(Files(program), after);

  // Without DROPUSER.ORG no new table can be made: the live files stay.
  std::filesystem::remove(program + "DROPUSER.BAK");
  std::filesystem::remove(program + "DROPUSER.ORG");
  r = Reindex(program);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "RE-INDEX - File not found\n");
  EXPECT_TRUE(testkit::Exists(program + "DROPUSER.BAK"));
  EXPECT_EQ(Files(program), after);

  std::filesystem::remove(program + "TALLIVOS.CFG");
  r = Reindex(program);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("TALLIVOS.CFG"), std::string::npos) << r.err;
}

// A drop handled by the monitor on node 2 while the re-index runs in network
// mode: the monitor waits for the table's lock, and its count lands in the
// rebuilt table with both keys.
TEST_F(ReindexProgram, ScheduledRunWhileAMonitorHandlesADropOnAnotherNode) {
  NetworkMode(program);
  Seed(program);
  const pid_t reindex = Spawn({program + "TALSETUP", "REINDEX"}, {"TAL_REINDEX_STOP=record:10"},
                              dir.path());
  int status = 0;
  ASSERT_EQ(::waitpid(reindex, &status, WUNTRACED), reindex);
  ASSERT_TRUE(WIFSTOPPED(status));

  ASSERT_TRUE(simbbs::SimulateCall(wildcat, 2, "ALICE WONG", {}).ok());
  const pid_t monitor = Spawn({program + "TALLIVOS"}, {"WCNODEID=2"}, dir.path(), dir / "monitor.out");
  // The monitor is blocked on the drop table's lock (the kernel shows it
  // sleeping in fcntl_setlk), or would have ended already.
  for (;;) {
    if (testkit::ReadFile("/proc/" + std::to_string(monitor) + "/wchan") == "fcntl_setlk") break;
    ASSERT_EQ(::waitpid(monitor, &status, WNOHANG), 0)
        << "the monitor did not wait: " << status << "\n" << testkit::ReadFile(dir / "monitor.out");
    ::usleep(2000);
  }
  ASSERT_EQ(::kill(reindex, SIGCONT), 0);
  EXPECT_EQ(WaitExit(reindex), 0);
  EXPECT_EQ(WaitExit(monitor), 0);

  Table table;
  Index names, counts;
  ASSERT_EQ(TableOpen(table, program + "DROPUSER.DBF", kOpenSingle), kDbOk);
  ASSERT_EQ(IndexOpen(names, program + "DROPUSER.NDX", kOpenSingle), kDbOk);
  ASSERT_EQ(IndexOpen(counts, program + "DRPCOUNT.NDX", kOpenSingle), kDbOk);
  std::int32_t n = 0;
  ASSERT_EQ(IndexLocate(names, DropRecord::NameKeyOf("ALICE WONG"), kLocateExact, n), kDbOk);
  EXPECT_EQ(n, table.RecordCount());
  std::int32_t m = 0;
  EXPECT_EQ(IndexLocate(counts, "01" + DropRecord::NameKeyOf("ALICE WONG"), kLocateExact, m), kDbOk);
  EXPECT_EQ(m, n);
  // One key per record in each index.
  std::int32_t keys = 0;
  for (int rc = IndexLocate(counts, "", kLocateFirst, m); rc == kDbOk;
       rc = IndexLocate(counts, "", kLocateNext, m)) {
    ++keys;
  }
  EXPECT_EQ(keys, table.RecordCount());
}

// With a terminal on stderr the record loop shows its progress on one line,
// which ends at the table's count before the closing message.
TEST_F(ReindexProgram, ProgressOnATerminal) {
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Seed(program);
  tmuxkit::Terminal t(tmuxkit::ReportingEnd(program + "TALSETUP", "REINDEX"));
  ASSERT_TRUE(t.ok());
  ASSERT_TRUE(t.WaitForText("END status=0")) << t.Tmux({"capture-pane", "-p"});
  const std::string pane = t.Tmux({"capture-pane", "-p"});
  EXPECT_NE(pane.find("Re-indexing.... please wait\n200 of 200 records read\n"
                      "Data file was successfully re-indexed.\nEND status=0"),
            std::string::npos)
      << pane;
}

// Killed at each point, the table and both indexes agree with each other as
// they are, with no re-index run: the old files untouched, or the new ones
// complete. Then recovered as the unfinished-run text says (DROPUSER.BAK,
// when there, renamed over DROPUSER.DBF; the re-index run again): the files
// are byte for byte those of a run never interrupted.
TEST_F(ReindexProgram, KilledAtEachPointAndRecoveredGivesBackEveryRecord) {
  const std::string reference = dir / "reference/";
  Install(reference);
  Seed(reference);
  ASSERT_EQ(Reindex(reference).exitCode, 0);
  const std::string expected = Files(reference);

  struct Point {
    const char* stop;
    bool network;
    bool backupLeft;  // DROPUSER.BAK there after the kill
    bool rebuilt;     // the live files the new ones, else as before the run
  };
  const std::vector<Point> points = {
      {"bak:0", false, false, false},     {"bak:3", false, false, false},
      {"bak:6", true, false, false},      {"org:0", false, true, false},
      {"org:0", true, true, false},       {"record:1", false, true, false},
      {"record:100", true, true, false},  {"record:200", false, true, false},
      {"install", false, true, false},    {"install", true, true, false},
      {"delete", false, true, true},      {"delete", true, true, true},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(std::string(p.stop) + (p.network ? " network" : ""));
    const std::string run = dir / (std::string("run ") + p.stop + (p.network ? " net/" : "/"));
    Install(run);
    if (p.network) NetworkMode(run);
    Seed(run);
    const std::string before = testkit::ReadFile(run + "DROPUSER.DBF");
    const std::string beforeFiles = Files(run);

    const pid_t pid =
        Spawn({run + "TALSETUP", "REINDEX"}, {std::string("TAL_REINDEX_STOP=") + p.stop}, dir.path());
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_EQ(WaitExit(pid), 256 + SIGKILL);

    ExpectIndexesAgree(run);
    EXPECT_EQ(Files(run), p.rebuilt ? expected : beforeFiles);
    EXPECT_EQ(testkit::Exists(run + "DROPUSER.BAK"), p.backupLeft);
    if (p.backupLeft) {
      // The backup is whole: every record that was on disk before the kill.
      EXPECT_EQ(testkit::ReadFile(run + "DROPUSER.BAK"), before);
      EXPECT_EQ(Reindex(run).exitCode, 1);
      std::filesystem::rename(run + "DROPUSER.BAK", run + "DROPUSER.DBF");
    } else {
      EXPECT_EQ(testkit::ReadFile(run + "DROPUSER.DBF"), before);
    }
    const testkit::RunResult again = Reindex(run);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(Files(run), expected);
    EXPECT_FALSE(testkit::Exists(run + "DROPUSER.BAK"));
    for (const std::string& name : kNewFiles) EXPECT_FALSE(testkit::Exists(run + name)) << name;
  }
}

}  // namespace
