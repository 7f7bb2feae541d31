// The scheduler and log-rotation files of dist/: the systemd service and
// timer as the install writes them pass `systemd-analyze verify` (and the
// check does catch a broken unit), and the logrotate file rotates Tallivos's
// own logs and never the board's ACTIVITY.nnn or a table.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/testkit.h"

namespace {

using testkit::Lines;
using testkit::ReadFile;
using testkit::RunResult;
using testkit::TempDir;
using testkit::WriteFile;

const std::string kFill = std::string(TAL_SOURCE_DIR) + "/dist/fill.cmake";

// The tool's path when it can be run (PATH, then the system folders that a
// root shell has and a CI runner's PATH may lack), else "".
std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(std::string(path != nullptr ? path : "") +
                            ":/usr/sbin:/usr/bin:/sbin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// The folder without its trailing "/", as the files of dist/ write it.
std::string Bare(const std::string& dir) { return dir.substr(0, dir.size() - 1); }

// Fills the templates of dist/ into out/ as the install does, for the given
// folders and user.
void Fill(const std::string& programDir, const std::string& wildcatDir, const std::string& user,
          const std::string& out) {
  RunResult r = testkit::Run({TAL_CMAKE, "-DTAL_PROGRAM_DIR=" + programDir, "-DTAL_WILDCAT_DIR=" + wildcatDir,
                     "-DTAL_BBS_USER=" + user, "-DTAL_DIST_OUT=" + out, "-P", kFill});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
}

// What `systemd-analyze verify` finds wrong with the units: "" when nothing.
// An unknown key or section is only a warning to it (exit status 0), so any
// line that names one of the units counts as well.
std::string VerifyProblems(const std::string& tool, const std::string& folder) {
  const std::vector<std::string> units = {"tallivos-reindex.service", "tallivos-reindex.timer"};
  std::vector<std::string> argv = {tool, "verify", "--man=no"};
  for (const std::string& unit : units) argv.push_back(folder + unit);
  RunResult r = testkit::Run(argv);
  const std::string said = r.out + r.err;
  if (r.exitCode != 0) return "exit status " + std::to_string(r.exitCode) + ": " + said;
  for (const std::string& line : Lines(said)) {
    for (const std::string& unit : units) {
      if (line.find(unit) != std::string::npos) return line;
    }
  }
  return "";
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

TEST(SystemdUnits, AsInstalledPassVerify) {
  const std::string tool = FindTool("systemd-analyze");
  if (tool.empty()) {
    GTEST_SKIP() << "systemd-analyze is missing (Debian package systemd, scripts/deps.sh): "
                    "the units are not checked";
  }
  TempDir dir;
  ASSERT_TRUE(testkit::InstallProgramDir(dir.path()));
  const std::string programDir = Bare(dir.path());
  const std::string units = dir / "dist/systemd/";
  const std::string service = ReadFile(units + "tallivos-reindex.service");
  EXPECT_NE(service.find("\nExecStart=" + programDir + "/TALSETUP REINDEX\n"), std::string::npos)
      << service;
  EXPECT_NE(service.find("\nReadWritePaths=" + programDir + "\n"), std::string::npos) << service;
  EXPECT_NE(service.find("\nUser=" TAL_DIST_USER "\n"), std::string::npos) << service;
  // verify also checks that ExecStart names an executable: the installed TALSETUP.
  EXPECT_EQ(VerifyProblems(tool, units), "");

  // The cron file's job: the user field before the command, and the line end
  // that cron needs after the last line.
  const std::string cron = ReadFile(dir / "dist/cron/tallivos");
  ASSERT_FALSE(cron.empty());
  EXPECT_EQ(cron.back(), '\n');
  int jobs = 0;
  for (const std::string& line : Lines(cron)) {
    if (line.empty() || line[0] == '#' || line.find('=') < line.find(' ')) continue;
    ++jobs;
    std::istringstream fields(line);
    std::vector<std::string> field(8);
    for (std::string& f : field) fields >> f;
    EXPECT_EQ(field[5], TAL_DIST_USER) << line;
    EXPECT_EQ(field[6], programDir + "/TALSETUP") << line;
    EXPECT_EQ(field[7], "REINDEX") << line;
  }
  EXPECT_EQ(jobs, 1) << cron;
}

TEST(SystemdUnits, VerifyCatchesABrokenUnit) {
  const std::string tool = FindTool("systemd-analyze");
  if (tool.empty()) {
    GTEST_SKIP() << "systemd-analyze is missing (Debian package systemd, scripts/deps.sh): "
                    "the units are not checked";
  }
  TempDir dir;
  const std::string talsetup = dir / "TALSETUP";
  ASSERT_TRUE(WriteFile(talsetup, "#!/bin/sh\nexit 0\n"));
  ASSERT_EQ(::chmod(talsetup.c_str(), 0755), 0);
  Fill(Bare(dir.path()), "/home/bbs/wc", "root", dir / "dist");
  const std::string units = dir / "dist/systemd/";
  const std::string servicePath = units + "tallivos-reindex.service";
  const std::string good = ReadFile(servicePath);
  ASSERT_EQ(VerifyProblems(tool, units), "");

  // A mistyped key: systemd would ignore the line and run unconfined.
  std::string typo = good;
  Replace(typo, "\nPrivateTmp=yes\n", "\nPrivatTmp=yes\n");
  ASSERT_TRUE(WriteFile(servicePath, typo));
  EXPECT_NE(VerifyProblems(tool, units).find("PrivatTmp"), std::string::npos);

  // A program directory without TALSETUP.
  ASSERT_TRUE(WriteFile(servicePath, good));
  ASSERT_EQ(::unlink(talsetup.c_str()), 0);
  EXPECT_NE(VerifyProblems(tool, units), "");
}

TEST(Logrotate, RotatesTheTallivosLogsOnly) {
  const std::string tool = FindTool("logrotate");
  if (tool.empty()) {
    GTEST_SKIP() << "logrotate is missing (Debian package logrotate, scripts/deps.sh): "
                    "the rotation file is not checked";
  }
  if (::geteuid() != 0) {
    GTEST_SKIP() << "not root: logrotate's su line needs root, the rotation file is not checked";
  }
  TempDir dir;
  const std::string wildcat = dir / "wc/";
  const std::string program = dir / "wc/TALLIVOS/";
  ASSERT_EQ(::mkdir(wildcat.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(program.c_str(), 0755), 0);
  Fill(Bare(program), Bare(wildcat), "root", dir / "dist");
  const std::string config = dir / "dist/logrotate/tallivos";
  const std::string state = dir / "logrotate.state";

  const std::vector<std::string> logs = {wildcat + "TALLIVOS.001", wildcat + "TALLIVOS.002",
                                         wildcat + "TALLIVOS.OUT", program + "REINDEX.LOG"};
  // The board's logs, and files of the same stem that are no logs.
  const std::vector<std::string> others = {
      wildcat + "ACTIVITY.001", wildcat + "ACTIVITY.002", wildcat + "TALLIVOS.CFG",
      program + "TALLIVOS.CFG", program + "TALLIVOS.DBF", program + "TALLIVOS.NDX"};
  for (const std::string& file : logs) ASSERT_TRUE(WriteFile(file, "line of " + file + "\r\n"));
  for (const std::string& file : others) ASSERT_TRUE(WriteFile(file, "bytes of " + file + "\r\n"));

  RunResult debug = testkit::Run({tool, "--debug", "--force", "--state", state, config});
  const std::string said = debug.out + debug.err;
  ASSERT_EQ(debug.exitCode, 0) << said;
  for (const std::string& file : logs) {
    EXPECT_NE(said.find("renaming " + file + " to " + file + ".1\n"), std::string::npos)
        << file << "\n" << said;
  }
  for (const char* name : {"ACTIVITY", "TALLIVOS.CFG", "TALLIVOS.DBF", "TALLIVOS.NDX"}) {
    EXPECT_EQ(said.find(name), std::string::npos) << name << "\n" << said;
  }

  // The rotation itself: the log renamed, a new empty one in its place.
  RunResult real = testkit::Run({tool, "--force", "--state", state, config});
  ASSERT_EQ(real.exitCode, 0) << real.out << real.err;
  for (const std::string& file : logs) {
    EXPECT_EQ(ReadFile(file + ".1"), "line of " + file + "\r\n") << file;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_size, 0) << file;
    EXPECT_EQ(st.st_mode & 07777, 0644u) << file;
  }
  for (const std::string& file : others) {
    EXPECT_EQ(ReadFile(file), "bytes of " + file + "\r\n") << file;
    EXPECT_FALSE(testkit::Exists(file + ".1")) << file;
  }
}

}  // namespace
