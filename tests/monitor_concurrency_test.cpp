// Monitors on several nodes handling drops of the same caller at the same
// moment, in network mode: no drop may be lost and both indexes must stay
// exact.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <string>
#include <vector>

#include "tests/monitor_fixture.h"

extern char** environ;

namespace tal {
namespace {

using namespace monitortest;

// Marks the end of each monitor's user look-up with a file READY.<pid> in
// the Wildcat directory, so the test knows when every monitor has reached
// the drop update.
void MarkTheLookUp(const std::string& wc) {
  std::filesystem::rename(wc + "KEMBRIX3.EXE", wc + "REAL3.EXE");
  ASSERT_TRUE(testkit::WriteFile(wc + "KEMBRIX3.EXE",
                                 "#!/bin/sh\n"
                                 "d=$(dirname \"$0\")\n"
                                 "\"$d/REAL3.EXE\" \"$@\"\n"
                                 "rc=$?\n"
                                 "[ \"$1\" = \"/1\" ] && : > \"$d/READY.$$\"\n"
                                 "exit $rc\n"));
  chmod((wc + "KEMBRIX3.EXE").c_str(), 0755);
}

size_t ReadyCount(const std::string& wc) {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(wc)) {
    if (entry.path().filename().string().rfind("READY.", 0) == 0) ++n;
  }
  return n;
}

// Starts TALLIVOS on each node at once and makes every one of them stop
// inside its drop update, between reading the caller's record and writing
// it back: each monitor's standard output is a pipe with room for exactly
// the first status line, so the monitor blocks on its next status line, the
// drop count it has just worked out. Once every monitor has finished its
// look-up and had time to reach that point, the pipes are drained and all
// of them go on at once. Monitors that did not hold the caller's record for
// the whole update would all have read the same old count by then. Returns
// the exit statuses.
std::vector<int> RunAtOnce(const std::string& prog, const std::vector<int>& nodes,
                           const std::string& cwd, const std::string& wc) {
  const std::string firstLine = "Tallivos detect user drop carrier\n";
  std::vector<pid_t> pids;
  std::vector<int> outputs;
  std::string program = prog + "TALLIVOS";
  for (int node : nodes) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    int capacity = fcntl(fds[1], F_SETPIPE_SZ, 4096);
    EXPECT_GE(capacity, 4096);
    std::string fill(static_cast<size_t>(capacity) - firstLine.size(), 'f');
    EXPECT_EQ(write(fds[1], fill.data(), fill.size()), static_cast<ssize_t>(fill.size()));

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("WCNODEID=", 0) != 0) env.emplace_back(*e);
    }
    env.push_back("WCNODEID=" + std::to_string(node));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    EXPECT_EQ(rc, 0) << "node " << node;
    if (rc == 0) {
      pids.push_back(pid);
      outputs.push_back(fds[0]);
    } else {
      close(fds[0]);
    }
  }

  for (int i = 0; i < 2000 && ReadyCount(wc) < pids.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ReadyCount(wc), pids.size());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // Drain every pipe to its end.
  std::vector<pollfd> open;
  for (int fd : outputs) open.push_back({fd, POLLIN, 0});
  char buffer[8192];
  while (!open.empty()) {
    if (poll(open.data(), open.size(), 20000) <= 0) break;
    for (size_t i = 0; i < open.size();) {
      if (open[i].revents != 0 && read(open[i].fd, buffer, sizeof buffer) <= 0) {
        close(open[i].fd);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
  for (const pollfd& p : open) close(p.fd);

  std::vector<int> statuses;
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status));
  }
  return statuses;
}

class MonitorConcurrencyTest : public MonitorFixture {};

TEST_F(MonitorConcurrencyTest, EightNodesCountTheSameCallerOnce) {
  ConfigRecord config = Config();
  config.networkMode = "Y";
  SetConfig(config);
  AddDropRecord("BOB MARTIN", Today(), 3);
  AddDropRecord("ALICE WONG", Today(), 5);
  std::vector<int> nodes = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int node : nodes) Call(node, "ALICE WONG");

  testkit::TempDir cwd;
  MarkTheLookUp(wc());
  std::vector<int> statuses = RunAtOnce(prog(), nodes, cwd.path(), wc());
  EXPECT_EQ(statuses, std::vector<int>(nodes.size(), 0));

  DropState s = DropRecords();
  std::string alice = PadRight("ALICE WONG", 25);
  std::string bob = PadRight("BOB MARTIN", 25);
  EXPECT_EQ(s.records, Lines({" " + bob + Day5(Today()) + "03", " " + alice + Day5(Today()) + "13"}));
  EXPECT_EQ(s.names, (Keys{{alice, 2}, {bob, 1}}));
  EXPECT_EQ(s.counts, (Keys{{"03" + bob, 1}, {"13" + alice, 2}}));
  // Every node logged its own count: 6 to 13, each once.
  std::vector<std::string> counts;
  for (int node : nodes) {
    for (const std::string& line : RunLog("TALLIVOS.00" + std::to_string(node))) {
      if (line.rfind("      This is the ", 0) == 0) counts.push_back(line.substr(18, 2));
    }
  }
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, Lines({"10", "11", "12", "13", "6'", "7'", "8'", "9'"}));
}

TEST_F(MonitorConcurrencyTest, EightNodesWithEightNewCallers) {
  ConfigRecord config = Config();
  config.networkMode = "Y";
  SetConfig(config);
  std::vector<std::string> names = {"ALICE WONG", "BOB MARTIN", "CAROL DIAZ", "DAVE O'BRIEN",
                                    "GREG HOLT", "HANNA BERG", "IVAN PETROV", "FREDERICK WILLIAMSON-BOYD"};
  std::vector<int> nodes;
  for (size_t i = 0; i < names.size(); ++i) {
    nodes.push_back(static_cast<int>(i) + 1);
    Call(nodes.back(), names[i]);
  }
  testkit::TempDir cwd;
  MarkTheLookUp(wc());
  RunAtOnce(prog(), nodes, cwd.path(), wc());

  DropState s = DropRecords();
  ASSERT_EQ(s.records.size(), names.size());
  ASSERT_EQ(s.names.size(), names.size());
  ASSERT_EQ(s.counts.size(), names.size());
  // Each key points at the record that holds its name, with count 01.
  for (const auto& [key, number] : s.names) {
    ASSERT_GE(number, 1);
    ASSERT_LE(number, static_cast<int>(s.records.size()));
    EXPECT_EQ(s.records[static_cast<size_t>(number - 1)].substr(1, 25), key);
    EXPECT_EQ(s.records[static_cast<size_t>(number - 1)].substr(31, 2), "01");
  }
  for (const auto& [key, number] : s.counts) {
    EXPECT_EQ(key.substr(0, 2), "01");
    EXPECT_EQ(s.records[static_cast<size_t>(number - 1)].substr(1, 25), key.substr(2));
  }
}

}  // namespace
}  // namespace tal
