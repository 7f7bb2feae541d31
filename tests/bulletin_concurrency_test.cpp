// TALBOARD in network mode while other processes update the drop table the
// way the monitor does (write locks over the table and both indexes, the old
// count key out, the record rewritten, the new key in). Every bulletin
// written meanwhile must be whole: no error, P full pages, ranks in sequence,
// every caller once and the counts in order as they stood at one moment, and
// the run must end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dbase/dbase.h"
#include "dos/dates.h"
#include "tests/bulletin_fixture.h"
#include "tests/testkit/testkit.h"

namespace {

using bulletin_fixture::Board;
using bulletin_fixture::Drop;

constexpr size_t kPageBytes = 1696;
constexpr int kCallers = 120;

// One updating process: raises random callers' counts until the stop file
// appears, then writes how many updates it made to doneFile. Returns the exit
// status for the child.
int UpdateUntilStopped(const std::string& program, const std::string& stopFile,
                       const std::string& doneFile, unsigned seed) {
  tal::Table table;
  tal::Index byName, byCount;
  if (tal::TableOpen(table, program + "DROPUSER.DBF", tal::kOpenShared) != 0 ||
      tal::IndexOpen(byName, program + "DROPUSER.NDX", tal::kOpenShared) != 0 ||
      tal::IndexOpen(byCount, program + "DRPCOUNT.NDX", tal::kOpenShared) != 0) {
    return 2;
  }
  std::mt19937 random(seed);
  long updates = 0;
  const long today = tal::DateToNum(tal::DateText());
  while (!testkit::Exists(stopFile)) {
    const std::int32_t number = static_cast<std::int32_t>(random() % kCallers) + 1;
    tal::LockScope lock;
    if (lock.Hold(table, &byName, &byCount) != 0) return 3;
    std::string record;
    if (tal::RecordRead(table, number, record) != 0) return 4;
    const std::string name = record.substr(1, 25);
    const int count = std::stoi(record.substr(31, 2));
    if (tal::IndexDeleteKey(byCount, record.substr(31, 2) + name, number) != 0) return 5;
    char newCount[16];
    std::snprintf(newCount, sizeof newCount, "%02d", count % 99 + 1);
    std::string day = std::to_string(today);
    day.insert(0, 5 - std::min<size_t>(5, day.size()), ' ');
    record = " " + name + day + newCount;
    std::int32_t at = number;
    if (tal::RecordWrite(table, at, record) != 0) return 6;
    if (tal::IndexAddKey(byCount, std::string(newCount) + name, number) != 0) return 7;
    lock.Release();
    ++updates;
  }
  testkit::WriteFile(doneFile, std::to_string(updates));
  if (tal::IndexClose(byCount) != 0 || tal::IndexClose(byName) != 0 ||
      tal::TableClose(table, tal::kCloseStrict) != 0) {
    return 8;
  }
  return 0;
}

TEST(BulletinConcurrency, BulletinsStayWholeWhileTheMonitorsUpdate) {
  testkit::TempDir dir;
  const std::string program = dir / "prog/";
  const std::string wildcat = dir / "wc/";
  ASSERT_TRUE(testkit::InstallProgramDir(program));
  std::filesystem::create_directories(wildcat);
  Board board;
  board.network = true;
  board.pagesField = "3  ";
  std::string problem;
  ASSERT_TRUE(bulletin_fixture::WriteBoard(program, wildcat, board, problem)) << problem;
  const long today = tal::DateToNum(tal::DateText());
  std::vector<Drop> drops;
  for (int i = 0; i < kCallers; ++i) {
    char count[16];
    std::snprintf(count, sizeof count, "%02d", i % 50 + 1);
    drops.push_back({"CALLER " + std::to_string(i), count, today});
  }
  ASSERT_TRUE(bulletin_fixture::AddDrops(program, drops, problem)) << problem;

  const std::string stopFile = dir / "STOP";
  std::vector<pid_t> writers;
  for (unsigned w = 0; w < 2; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      _exit(UpdateUntilStopped(program, stopFile, stopFile + std::to_string(w), 7 + w));
    }
    writers.push_back(pid);
  }

  const std::string bulletinPath = bulletin_fixture::BulletinPath(wildcat, board);
  for (int run = 0; run < 25; ++run) {
    const testkit::RunResult r = testkit::Run({program + "TALBOARD", "MOZIBURN"});
    EXPECT_EQ(0, r.exitCode) << "run " << run;
    EXPECT_EQ("", r.out) << "run " << run;
    const std::string bulletin = testkit::ReadFile(bulletinPath);
    ASSERT_EQ(3 * kPageBytes, bulletin.size()) << "run " << run;
    // The ranks run on, and the bulletin is one moment's table: no caller
    // twice, and no count above one listed before it.
    int rank = 0;
    std::set<std::string> names;
    std::string above = "99";
    for (int page = 0; page < 3; ++page) {
      for (int row = 0; row < 10; ++row) {
        const std::string field = bulletin.substr(page * kPageBytes + 458 + row * 97 + 16, 62);
        char expected[16];
        std::snprintf(expected, sizeof expected, "%02d)", ++rank);
        EXPECT_EQ(expected, field.substr(0, 3)) << "run " << run;
        const std::string count = field.substr(8, 2);
        EXPECT_NE("  ", count) << "run " << run;
        EXPECT_LE(count, above) << "run " << run << " rank " << rank;
        above = count;
        EXPECT_TRUE(names.insert(field.substr(19, 25)).second)
            << "run " << run << " lists " << field.substr(19, 25) << " twice";
      }
    }
  }

  testkit::WriteFile(stopFile, "");
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
  }
  // The writers did work while the bulletins were made.
  for (unsigned w = 0; w < 2; ++w) {
    EXPECT_GT(std::stol("0" + testkit::ReadFile(stopFile + std::to_string(w))), 0) << w;
  }
}

}  // namespace
