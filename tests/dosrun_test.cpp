// dosrun, the runner of the board's DOS utilities: how it hands arguments,
// places and exit codes across to DOS, and the built runner under a headless
// DOSBox with small DOS programs written here byte by byte, so that nothing
// of the board's vendor is needed.
#include "tools/dosrun/dosrun.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/testkit/testkit.h"

namespace tal::dosrun {
namespace {

// ---------------------------------------------------------------------------
// DOS programs (.COM: loaded at offset 100h of their segment, the command
// tail's length at 80h and its text from 81h).

// MOV AX,4C00h+code; INT 21h: ends with the exit code.
std::string ExitProgram(int code) {
  return std::string("\xB8") + static_cast<char>(code) + "\x4C\xCD\x21";
}

// Creates file (a DOS name, in the current directory), writes the command
// tail and CR LF into it, closes it and ends with 0; 9 when the create fails.
std::string WriterProgram(const std::string& file) {
  const std::string code(
      "\xB4\x3C"          // 0100 MOV AH,3Ch        create
      "\x31\xC9"          // 0102 XOR CX,CX         normal attributes
      "\xBA\x34\x01"      // 0104 MOV DX,0134h      the name
      "\xCD\x21"          // 0107 INT 21h
      "\x72\x22"          // 0109 JC 012Dh
      "\x89\xC3"          // 010B MOV BX,AX         the handle
      "\xB4\x40"          // 010D MOV AH,40h        write
      "\x31\xC9"          // 010F XOR CX,CX
      "\x8A\x0E\x80\x00"  // 0111 MOV CL,[0080h]    the tail's length
      "\xBA\x81\x00"      // 0115 MOV DX,0081h      the tail
      "\xCD\x21"          // 0118 INT 21h
      "\xB4\x40"          // 011A MOV AH,40h
      "\xB9\x02\x00"      // 011C MOV CX,2
      "\xBA\x32\x01"      // 011F MOV DX,0132h      CR LF
      "\xCD\x21"          // 0122 INT 21h
      "\xB4\x3E"          // 0124 MOV AH,3Eh        close
      "\xCD\x21"          // 0126 INT 21h
      "\xB8\x00\x4C"      // 0128 MOV AX,4C00h
      "\xCD\x21"          // 012B INT 21h
      "\xB8\x09\x4C"      // 012D MOV AX,4C09h
      "\xCD\x21"          // 0130 INT 21h
      "\x0D\x0A",         // 0132 CR LF
      0x34);
  return code + file + std::string(1, '\0');  // 0134 the name
}

TEST(DosRunCode, WriterProgramKeepsItsLayout) {
  // The offsets in the code above point at the CR LF and the name.
  EXPECT_EQ(WriterProgram("X").substr(0x32, 3), "\r\nX");
}

// ---------------------------------------------------------------------------
// The pieces, without DOSBox.

TEST(DosRunArguments, WildcatPlacesBecomeDriveC) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> dos;
  } cases[] = {
      {{"/1", "/home/bbs/wc/"}, {"/1", "C:\\"}},
      {{"/1", "/home/bbs/wc"}, {"/1", "C:\\"}},
      {{"/A", "/home/bbs/wc/", "0"}, {"/A", "C:\\", "0"}},
      {{"/home/bbs/wc/WCWORK/NODE1/X.TXT"}, {"C:\\WCWORK\\NODE1\\X.TXT"}},
      // Only the directory itself: a sibling that shares its first letters
      // is handed over as it stands.
      {{"/home/bbs/wcx"}, {"/home/bbs/wcx"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> out;
    std::string error;
    ASSERT_TRUE(DosArguments(c.args, "/home/bbs/wc/", out, error)) << error;
    EXPECT_EQ(out, c.dos);
  }
}

TEST(DosRunArguments, WhatADosCommandLineWouldActOnIsRefused) {
  for (const std::string& arg :
       {std::string("a b"), std::string("x>y"), std::string("<in"), std::string("a|b"),
        std::string("%PATH%"), std::string("\"q\""), std::string("tab\there"),
        std::string("\xC3\xA9"), std::string("")}) {
    std::vector<std::string> out;
    std::string error;
    EXPECT_FALSE(DosArguments({"/1", arg}, "/wc/", out, error)) << arg;
    EXPECT_NE(error.find("cannot be handed"), std::string::npos) << error;
  }
  // DOS's tail holds 126 characters, each argument with its blank.
  std::vector<std::string> out;
  std::string error;
  EXPECT_TRUE(DosArguments({std::string(125, 'x')}, "/wc/", out, error));
  EXPECT_FALSE(DosArguments({std::string(126, 'x')}, "/wc/", out, error));
}

TEST(DosRunPlaces, InsideTheBoardOnCElseOnE) {
  struct Case {
    std::string cwd;
    char drive;
    std::string path;
  } cases[] = {
      {"/bbs/wc/", 'C', "\\"},
      {"/bbs/wc/WCWORK/NODE1/", 'C', "\\WCWORK\\NODE1"},
      {"/bbs/wc/wcwork/node12/", 'C', "\\WCWORK\\NODE12"},
      {"/home/sysop/", 'E', "\\"},
      {"/bbs/wcx/", 'E', "\\"},
      // A name DOS cannot spell: the place is mounted as it is.
      {"/bbs/wc/long directory/", 'E', "\\"},
      {"/bbs/wc/TOOLONGNAME/", 'E', "\\"},
  };
  for (const Case& c : cases) {
    const DosPlace place = StartPlace(c.cwd, "/bbs/wc/");
    EXPECT_EQ(place.drive, c.drive) << c.cwd;
    EXPECT_EQ(place.path, c.path) << c.cwd;
  }
}

TEST(DosRunNames, EightDotThree) {
  for (const char* good : {"KEMBRIX3.EXE", "kembrix3.exe", "A", "NODE1", "A-B_C.C~M", "12345678.123"}) {
    EXPECT_TRUE(IsDosName(good)) << good;
  }
  for (const char* bad : {"", ".EXE", "KEMBRIX3.", "TOOLONGNA.EXE", "A.EXEC", "A.B.C", "A B", "A+B"}) {
    EXPECT_FALSE(IsDosName(bad)) << bad;
  }
}

TEST(DosRunBatch, RunsTheProgramThenWritesTheExactLevel) {
  const std::string bat = BatchFile({'C', "\\WCWORK\\NODE1"}, "kembrix3.exe", {"/1", "C:\\"});
  std::string plain = bat;
  std::erase(plain, '\r');
  // Every line ends in CR LF.
  EXPECT_EQ(plain.size() + static_cast<std::size_t>(std::count(bat.begin(), bat.end(), '\n')),
            bat.size());
  const std::vector<std::string> lines = testkit::Lines(plain);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "@ECHO OFF");
  EXPECT_EQ(lines[1], "C:");
  EXPECT_EQ(lines[2], "CD \\WCWORK\\NODE1");
  EXPECT_EQ(lines[3], "D:\\KEMBRIX3.EXE /1 C:\\");
  EXPECT_EQ(lines[4], "IF ERRORLEVEL 255 GOTO C255");
  EXPECT_NE(bat.find("IF ERRORLEVEL 1 GOTO C1\r\nECHO RC 0 >F:\\RC.TXT\r\nEXIT\r\n"),
            std::string::npos);
  EXPECT_NE(bat.find(":C3\r\nECHO RC 3 >F:\\RC.TXT\r\nEXIT\r\n"), std::string::npos);
  EXPECT_NE(bat.find(":C255\r\nECHO RC 255 >F:\\RC.TXT\r\nEXIT\r\n"), std::string::npos);
}

TEST(DosRunExitFile, ReadsTheLevel) {
  EXPECT_EQ(ParseExitCode("RC 0 \r\n"), 0);
  EXPECT_EQ(ParseExitCode("RC 3 \r\n"), 3);
  EXPECT_EQ(ParseExitCode("RC 255"), 255);
  for (const char* bad : {"", "RC \r\n", "RC 256\r\n", "RC x\r\n", "3\r\n"}) {
    EXPECT_FALSE(ParseExitCode(bad).has_value()) << bad;
  }
}

TEST(DosRunSettings, NamesValuesAndErrors) {
  Settings s;
  std::string error;
  ASSERT_TRUE(ParseSettings("# the board\n\n wildcat = /home/bbs/wc \nDOSBOX=/opt/dosbox\r\n"
                            "timeout = 30\nkembrix3.exe = /home/bbs/dos/KEMBRIX3.EXE\n",
                            s, error))
      << error;
  EXPECT_EQ(s.wildcat, "/home/bbs/wc/");
  EXPECT_EQ(s.dosbox, "/opt/dosbox");
  EXPECT_EQ(s.timeoutSeconds, 30);
  EXPECT_EQ(s.programs.at("KEMBRIX3.EXE"), "/home/bbs/dos/KEMBRIX3.EXE");
  for (const char* bad : {"wildcat\n", "= x\n", "dosbox =\n", "timeout = 0\n", "timeout = 9x\n"}) {
    Settings t;
    EXPECT_FALSE(ParseSettings(bad, t, error)) << bad;
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  }
}

// ---------------------------------------------------------------------------
// The built runner.

class DosRunProgram : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::create_directories(wc_ / "WCWORK/NODE1"));
    ASSERT_TRUE(std::filesystem::create_directories(wc_ / "DOS"));
    ASSERT_TRUE(testkit::WriteFile(wc_ / "DOS/EXIT0.COM", ExitProgram(0)));
    ASSERT_TRUE(testkit::WriteFile(wc_ / "DOS/EXIT3.COM", ExitProgram(3)));
    ASSERT_TRUE(testkit::WriteFile(wc_ / "DOS/WRITER.COM", WriterProgram("KEMBRIX3.TXT")));
  }

  testkit::RunResult Run(const std::vector<std::string>& argv, const std::string& cwd,
                         const std::string& settings = "") {
    testkit::RunOptions options;
    options.cwd = cwd;
    if (!settings.empty()) {
      EXPECT_TRUE(testkit::WriteFile(other_ / "DOSRUN.CFG", settings));
      options.env["DOSRUN_CONFIG"] = other_ / "DOSRUN.CFG";
    }
    return testkit::Run(argv, options);
  }

  static std::string Runner() { return testkit::BuiltProgram("dosrun"); }

  testkit::TempDir wc_;
  testkit::TempDir other_;
};

// Failures the runner finds before DOSBox starts, and a DOSBox that cannot.
TEST_F(DosRunProgram, SaysWhyItCannotRun) {
  struct Case {
    std::string name;
    std::vector<std::string> argv;
    std::string settings;
    int status;
    std::string says;
  } cases[] = {
      {"no program", {Runner()}, "", kExitSettings, "usage: dosrun"},
      {"missing program", {Runner(), wc_ / "DOS/NONE.COM"}, "", kExitNoProgram, "no such DOS program"},
      {"not a DOS name", {Runner(), wc_ / "DOS/long name.com"}, "", kExitSettings,
       "not a DOS program name"},
      {"bad argument", {Runner(), wc_ / "DOS/EXIT0.COM", "100%"}, "", kExitSettings,
       "cannot be handed"},
      {"bad settings", {Runner(), wc_ / "DOS/EXIT0.COM"}, "timeout = never\n", kExitSettings,
       "DOSRUN.CFG: line 1"},
      {"no DOSBox", {Runner(), wc_ / "DOS/EXIT0.COM"}, "dosbox = " + (wc_ / "nodosbox") + "\n",
       kExitDosbox, "DOSBox could not be started: " + (wc_ / "nodosbox") + ": No such file"},
  };
  ASSERT_TRUE(testkit::WriteFile(wc_ / "DOS/long name.com", ExitProgram(0)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testkit::RunResult r = Run(c.argv, wc_.path(), c.settings);
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_NE(r.err.find("dosrun: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// A stand-in for DOSBox that leaves its mark instead of running anything:
// flock's status on DOSRUN.LCK while it runs (1: the lock is held, as it must
// be), and "RC 0" where the runner reads the exit code.
class DosRunLock : public DosRunProgram {
 protected:
  void SetUp() override {
    DosRunProgram::SetUp();
    ASSERT_TRUE(testkit::WriteFile(
        other_ / "dosbox",
        "#!/bin/sh\n"
        "flock -n '" + Lock() + "' true\n"
        "echo $? >'" + Mark() + "'\n"
        "conf=$2\n"
        "echo RC 0 >\"${conf%dosbox.conf}f/RC.TXT\"\n"));
    std::filesystem::permissions(other_ / "dosbox", std::filesystem::perms::owner_all);
  }

  testkit::RunResult RunStandIn(const std::vector<std::string>& prefix = {}) {
    std::vector<std::string> argv = prefix;
    argv.push_back(Runner());
    argv.push_back(wc_ / "DOS/EXIT0.COM");
    return Run(argv, wc_.path(),
               "wildcat = " + wc_.path() + "\ndosbox = " + (other_ / "dosbox") + "\n");
  }

  std::string Lock() const { return wc_ / "DOSRUN.LCK"; }
  std::string Mark() const { return other_ / "MARK"; }
};

// A lock file the runner cannot have is an error, and the utility does not
// run: the sysop reads which file and why.
TEST_F(DosRunLock, ALockFileItCannotHaveStopsTheRun) {
  // Root passes every permission check; run without the two capabilities
  // that let it, it is refused like the board's user.
  std::vector<std::string> asBoardUser;
  if (::geteuid() == 0) {
    asBoardUser = {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
  }
  namespace fs = std::filesystem;
  struct Case {
    std::string name;
    std::function<void()> make;
    std::vector<std::string> prefix;
    std::string reason;
  } cases[] = {
      {"a directory", [&] { fs::create_directory(Lock()); }, {}, "Is a directory"},
      {"a link into a file", [&] { fs::create_symlink(wc_ / "DOS/EXIT0.COM/DOSRUN.LCK", Lock()); },
       {}, "Not a directory"},
      {"a file the user may not open", [&] {
         testkit::WriteFile(Lock(), "");
         fs::permissions(Lock(), fs::perms::none);
       }, asBoardUser, "Permission denied"},
      {"none, in a directory the user may not write", [&] {
         fs::permissions(wc_.path(), fs::perms::owner_read | fs::perms::owner_exec);
       }, asBoardUser, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const testkit::RunResult r = RunStandIn(c.prefix);
    EXPECT_EQ(r.exitCode, kExitDosbox) << r.err;
    EXPECT_EQ(r.err, "dosrun: cannot lock " + Lock() + ": " + c.reason + "\n");
    EXPECT_FALSE(testkit::Exists(Mark()));
    fs::permissions(wc_.path(), fs::perms::owner_all);
    fs::remove(Lock());
    fs::remove(Mark());
  }
  // The same run with a lock file it can have: the stand-in runs under the lock.
  ASSERT_TRUE(testkit::WriteFile(Lock(), ""));
  const testkit::RunResult r = RunStandIn();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testkit::ReadFile(Mark()), "1\n");
}

// Another node's run holding the lock is no error: the runner waits for it,
// then runs. The holder lets go once the kernel lists the runner as waiting.
TEST_F(DosRunLock, WaitsForTheLockAnotherRunHolds) {
  const int fd = ::open(Lock().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";

  std::atomic<bool> done = false;
  testkit::RunResult r;
  std::thread run([&] {
    r = RunStandIn();
    done = true;
  });
  bool waiting = false;
  // Bounded, so that a /proc/locks that names the file otherwise fails the
  // test instead of hanging it (the lock is let go below either way).
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!waiting && !done && std::chrono::steady_clock::now() < giveUp) {
    for (const std::string& line : testkit::Lines(testkit::ReadFile("/proc/locks"))) {
      if (line.find("-> FLOCK") != std::string::npos && line.find(inode) != std::string::npos) {
        waiting = true;
      }
    }
    std::this_thread::yield();
  }
  EXPECT_FALSE(testkit::Exists(Mark()));
  ::close(fd);
  run.join();
  EXPECT_TRUE(waiting) << "the runner did not wait for the lock";
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testkit::ReadFile(Mark()), "1\n");
}

// The runner needs a DOSBox that starts without a display or a sound card.
// Where it cannot, these tests say so and skip: the sysop's guide names the
// check to make by hand ("Checking DOSBox by hand").
class DosRunUnderDosbox : public DosRunProgram {
 protected:
  void SetUp() override {
    DosRunProgram::SetUp();
    if (!testkit::Exists("/usr/bin/dosbox")) {
      GTEST_SKIP() << "DOSBox is not installed (bash scripts/deps.sh installs it)";
    }
    static const std::string why = Probe();
    if (!why.empty()) {
      GTEST_SKIP() << "DOSBox cannot start headless on this machine: " << why
                   << "\nSee docs/sysop-guide.md, \"Checking DOSBox by hand\".";
    }
  }

  // "" when DOSBox starts with the dummy video and audio drivers and leaves
  // again by itself.
  static std::string Probe() {
    testkit::TempDir dir;
    testkit::WriteFile(dir / "probe.conf", "[mixer]\nnosound=true\n[autoexec]\nexit\n");
    testkit::RunOptions options;
    options.env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"HOME", dir.path()}};
    const testkit::RunResult r =
        testkit::Run({"timeout", "20", "/usr/bin/dosbox", "-conf", dir / "probe.conf"}, options);
    if (r.exitCode == 0) return "";
    return "status " + std::to_string(r.exitCode) + ": " + r.out + r.err;
  }
};

TEST_F(DosRunUnderDosbox, ExitCodesComeBack) {
  for (const auto& [program, code] : {std::pair{"EXIT0.COM", 0}, std::pair{"EXIT3.COM", 3}}) {
    const testkit::RunResult r = Run({Runner(), wc_ / "DOS/" + program, "/1", wc_.path()},
                                     wc_ / "WCWORK/NODE1");
    EXPECT_EQ(r.exitCode, code) << program << "\n" << r.err;
    EXPECT_EQ(r.err, "");
  }
}

// In place of KEMBRIX3.EXE in the Wildcat directory, started as the monitor
// starts it: from the node's work area, the file appears there, written by
// the DOS program with the Wildcat directory handed over as C:\.
TEST_F(DosRunUnderDosbox, InPlaceOfTheUtilityTheFileAppearsWhereTheMonitorReadsIt) {
  std::filesystem::copy_file(Runner(), wc_ / "KEMBRIX3.EXE");
  ASSERT_TRUE(testkit::WriteFile(wc_ / "DOSRUN.CFG",
                                 "# beside the runner\nKEMBRIX3.EXE = " + (wc_ / "DOS/WRITER.COM") +
                                     "\n"));
  const testkit::RunResult r =
      Run({wc_ / "KEMBRIX3.EXE", "/1", wc_.path()}, wc_ / "WCWORK/NODE1");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testkit::ReadFile(wc_ / "WCWORK/NODE1/KEMBRIX3.TXT"), " /1 C:\\\r\n");
  // Nothing of the run stays behind but the lock file.
  EXPECT_FALSE(testkit::Exists(wc_ / "KEMBRIX3.TXT"));
  EXPECT_TRUE(testkit::Exists(wc_ / "DOSRUN.LCK"));
}

// TALSETUP's look-up runs in whatever directory the sysop started it from:
// that directory becomes E: and the file appears in it.
TEST_F(DosRunUnderDosbox, OutsideTheBoardTheCurrentDirectoryIsDriveE) {
  testkit::TempDir elsewhere;
  const testkit::RunResult r =
      Run({Runner(), wc_ / "DOS/WRITER.COM", "/1", wc_.path()}, elsewhere.path(),
          "wildcat = " + wc_.path() + "\n");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testkit::ReadFile(elsewhere / "KEMBRIX3.TXT"), " /1 C:\\\r\n");
}

}  // namespace
}  // namespace tal::dosrun
