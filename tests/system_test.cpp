// Program starts, the program's identity, dates, ticks and scrambling.
#include "dos/dates.h"
#include "dos/system.h"

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/files.h"
#include "tests/testkit/testkit.h"

namespace {

using testkit::ReadFile;
using testkit::TempDir;
using testkit::WriteFile;

// Formats the current error number with its text, as in "53 File not found", so one comparison
// checks both.
std::string Error() {
  return std::to_string(tal::DosErrorCode()) + " " + tal::ErrorText(tal::DosErrorCode());
}

// Writes an executable shell script.
void WriteScript(const std::string& path, const std::string& body, mode_t mode = 0755) {
  // The shebang lets /bin/sh run the file whatever its .EXE name. The mode parameter lets a test
  // write a script without execute permission (0644).
  ASSERT_TRUE(WriteFile(path, "#!/bin/sh\n" + body + "\n"));
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// RunProgram returns the exit status of a child that exits, and 256 plus the signal number of one
// that is killed; kill -TERM gives 256 + 15 = 271.
TEST(RunProgram, ExitCodesAndSignals) {
  TempDir dir;
  const struct {
    std::string body;
    int result;
  } cases[] = {
      {"exit 0", 0},
      {"exit 2", 2},
      {"exit 255", 255},
      {"kill -TERM $$", 256 + 15},
      {"kill -KILL $$", 256 + 9},
  };
  for (const auto& c : cases) {
    WriteScript(dir / "KEMBRIX3.EXE", c.body);
    // The error number is set before each run so the check below proves that a run which starts
    // resets it to 0 instead of leaving the old value.
    tal::SetDosError(53);
    EXPECT_EQ(tal::RunProgram(dir / "KEMBRIX3.EXE", "/1 " + dir.path()), c.result) << c.body;
    EXPECT_EQ(tal::DosErrorCode(), 0) << c.body;
  }
}

TEST(RunProgram, TailSplitsAtBlanksAndNoShellSeesIt) {
  TempDir dir;
  // The script writes each argument it receives in brackets, one per line, into ARGS next to
  // itself, so the test sees exactly how the tail was split.
  WriteScript(dir / "kembrix2.exe", "for a in \"$@\"; do echo \"[$a]\"; done > \"$(dirname \"$0\")/ARGS\"");
  // Found without regard to case; the tail's words arrive as they stand,
  // shell characters included.
  EXPECT_EQ(tal::RunProgram(dir / "KEMBRIX2.EXE", "  /A  /home/bbs/wc/ 3 $(touch X);*"), 0);
  // Leading and doubled blanks disappear, and "$(touch X);*" arrives as two plain words. The
  // absent X below shows that no shell expanded them.
  EXPECT_EQ(ReadFile(dir / "ARGS"), "[/A]\n[/home/bbs/wc/]\n[3]\n[$(touch]\n[X);*]\n");
  EXPECT_FALSE(testkit::Exists(dir / "X"));

  // The vector form passes each element as one argument, so the blank inside "/my bbs/wc/" does
  // not split it.
  EXPECT_EQ(tal::RunProgram(dir / "KEMBRIX2.EXE", std::vector<std::string>{"/A", "/my bbs/wc/"}),
            0);
  EXPECT_EQ(ReadFile(dir / "ARGS"), "[/A]\n[/my bbs/wc/]\n");
}

// Each case pairs the returned value with the error number and text left behind; the two differ,
// for example 2 is returned with 53. A directory and a file without execute permission both give 5
// and "75 Access denied".
TEST(RunProgram, ProgramsThatCannotStart) {
  TempDir dir;
  WriteScript(dir / "NOEXEC.EXE", "exit 0", 0644);
  ASSERT_EQ(::mkdir((dir / "DIR.EXE").c_str(), 0755), 0);
  const struct {
    std::string program;
    int result;
    std::string error;
  } cases[] = {
      {dir / "MISSING.EXE", 2, "53 File not found"},
      {dir / "NODIR/KEMBRIX3.EXE", 3, "76 Path not found"},
      {dir / "NOEXEC.EXE", 5, "75 Access denied"},
      {dir / "DIR.EXE", 5, "75 Access denied"},
      {"", 19, "64 Bad filename"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tal::RunProgram(c.program, ""), c.result) << c.program;
    EXPECT_EQ(Error(), c.error) << c.program;
  }
}

// The test ignores SIGINT and the child then sends SIGINT to itself. The result is 256 + SIGINT
// only if RunProgram restored the default handling in the child. The old handler is restored
// before the check so the ignore does not reach later tests.
TEST(RunProgram, ChildStartsWithDefaultSignals) {
  TempDir dir;
  WriteScript(dir / "VIEWER.EXE", "kill -INT $$; exit 0");
  // A program that ignores interrupts while its window is up must not pass
  // that on: the viewer is ended by the interrupt as usual.
  const auto previous = std::signal(SIGINT, SIG_IGN);
  const int result = tal::RunProgram(dir / "VIEWER.EXE", "");
  std::signal(SIGINT, previous);
  EXPECT_EQ(result, 256 + SIGINT);
}

// Unlike RunProgram, RunShell hands the line to a shell, so the redirection and the ; run, and the
// line's exit 3 becomes the result.
TEST(RunShell, RunsTheLineThroughTheShell) {
  TempDir dir;
  EXPECT_EQ(tal::RunShell("echo made > '" + dir.path() + "OUT'; exit 3"), 3);
  EXPECT_EQ(ReadFile(dir / "OUT"), "made\n");
}

// ExeName is the absolute path of this test binary. ProgramDir is that path up to and including
// its last slash.
TEST(ProgramIdentity, ExeNameAndProgramDir) {
  const std::string exe = tal::ExeName();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.front(), '/');
  EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "system_test");
  EXPECT_EQ(tal::ProgramDir(), exe.substr(0, exe.rfind('/') + 1));
}

// The arguments after the program name are joined with single blanks. Leading blanks and arguments
// that hold only blanks are dropped, and only a-z are upper-cased, so the byte \xe4 passes through
// unchanged.
TEST(ProgramIdentity, CommandTail) {
  const struct {
    std::vector<const char*> argv;
    std::string tail;
  } cases[] = {
      {{"TALSETUP"}, ""},
      {{"TALBOARD", "moziburn"}, "MOZIBURN"},
      {{"TALSETUP", "  m", "x\xe4y"}, "M X\xe4Y"},  // only a-z change
      {{"TALSETUP", " ", "a"}, "A"},
  };
  for (const auto& c : cases) {
    tal::SetProgramArguments(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(tal::CommandTail(), c.tail) << c.argv.size();
  }
  // With no arguments at all the tail is empty. This also leaves an empty tail for the tests that
  // follow.
  tal::SetProgramArguments(0, nullptr);
  EXPECT_EQ(tal::CommandTail(), "");
}

TEST(ProgramIdentity, EnvValue) {
  ::setenv("WCNODEID", "12", 1);
  EXPECT_EQ(tal::EnvValue("WCNODEID"), "12");
  ::unsetenv("WCNODEID");
  EXPECT_EQ(tal::EnvValue("WCNODEID"), "");
  EXPECT_EQ(tal::EnvValue(""), "");
}

// Day 1 is 01-01-1980. Two-digit years, / or . separators and six bare digits are accepted, and
// "90" reads as 1990. Example: 03-01-1980 is 31 + 29 + 1 = 61. Anything rejected gives -32768,
// including a single-digit field, a trailing blank or a year outside 1900–2065. The day is only
// checked to be 1–31, so 02-31-1990 is 3658 + 26 + 31 = 3715.
TEST(DayNumbers, DateToNum) {
  const struct {
    const char* text;
    int day;
  } cases[] = {
      {"01-01-1980", 1},
      {"12-31-1979", 0},
      {"03-01-1980", 61},
      {"02-29-1980", 60},
      {"01-01-1981", 367},
      {"01-05-90", 3658},
      {"01/05/1990", 3658},
      {"01.05.90", 3658},
      {"010590", 3658},
      {"01-05-1990", 3658},
      {"01-01-1900", -29219},
      {"11-17-2065", 31368},
      {"12-31-2065", 31412},
      {"02-31-1990", 3715},  // the day is not compared with the month's length
      {"13-01-1990", -32768},
      {"00-10-1990", -32768},
      {"01-00-1990", -32768},
      {"01-32-1990", -32768},
      {"01-01-2066", -32768},
      {"01-01-1899", -32768},
      {"01-05-9", -32768},
      {"01-05-199", -32768},
      {"01-05-90 ", -32768},
      {"1-5-90", -32768},
      {"", -32768},
      {"ab-cd-efgh", -32768},
  };
  for (const auto& c : cases) EXPECT_EQ(tal::DateToNum(c.text), c.day) << c.text;
}

// Numbers outside -29219..31368 give ten '%'. The calendar accepts 02-29-1900 (-29160), so numbers
// before -29159 do not match real dates.
TEST(DayNumbers, NumToDateBoundsAndExamples) {
  const struct {
    int day;
    const char* text;
  } cases[] = {
      {61, "03-01-1980"},         {1, "01-01-1980"},          {0, "12-31-1979"},
      {60, "02-29-1980"},         {-29219, "01-01-1900"},     {31368, "11-17-2065"},
      {-29220, "%%%%%%%%%%"},     {31369, "%%%%%%%%%%"},      {-32768, "%%%%%%%%%%"},
      {-29160, "02-29-1900"},     {-29159, "03-01-1900"},  // the board's calendar has this day
  };
  for (const auto& c : cases) EXPECT_EQ(tal::NumToDate(c.day), c.text) << c.day;
}

// Over the whole range: NumToDate inverts DateToNum, and from March 1900 on
// the day numbers follow the real calendar.
TEST(DayNumbers, AgreeWithTheCalendar) {
  using namespace std::chrono;
  // Day number n is the real date n - 1 days after 01-01-1980.
  const sys_days dayOne = year{1980} / January / 1;
  for (int n = -29219; n <= 31368; ++n) {
    const std::string text = tal::NumToDate(n);
    ASSERT_EQ(tal::DateToNum(text), n) << text;
    if (n < -29159) continue;
    const year_month_day date = dayOne + days{n - 1};
    const unsigned month = static_cast<unsigned>(date.month());
    const unsigned day = static_cast<unsigned>(date.day());
    const int y = static_cast<int>(date.year());
    const std::string expected = (month < 10 ? "0" : "") + std::to_string(month) + "-" +
                                 (day < 10 ? "0" : "") + std::to_string(day) + "-" +
                                 std::to_string(y);
    ASSERT_EQ(text, expected) << n;
    // DayOfWeek runs from 1 for Sunday to 7 for Saturday: chrono's c_encoding gives 0 for Sunday,
    // and one is added.
    ASSERT_EQ(tal::DayOfWeek(n), static_cast<int>(weekday(sys_days(date)).c_encoding()) + 1) << n;
  }
}

TEST(DayNumbers, DayOfWeek) {
  const struct {
    int day, weekday;
  } cases[] = {{0, 2}, {1, 3}, {-1, 1}, {-2, 7}, {5, 7}, {6, 1}, {-29159, 5}, {31368, 3}};
  for (const auto& c : cases) EXPECT_EQ(tal::DayOfWeek(c.day), c.weekday) << c.day;
}

TEST(DayNumbers, TodayAndNowTexts) {
  // The error number is set first so the last check shows that the date and time texts do not
  // touch it.
  tal::SetDosError(53);
  const std::string date = tal::DateText();
  const std::string time = tal::TimeText();
  EXPECT_TRUE(std::regex_match(date, std::regex("[01][0-9]-[0-3][0-9]-[0-9]{4}"))) << date;
  EXPECT_NE(tal::DateToNum(date), -32768) << date;
  EXPECT_TRUE(std::regex_match(time, std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"))) << time;
  EXPECT_EQ(tal::DosErrorCode(), 53);  // dates leave the error number alone
}

TEST(TimerTicks, CountSinceMidnightAndPauses) {
  const long ticks = tal::TickCount();
  EXPECT_GE(ticks, 0);
  // The bound is 86400 × 182065 / 10000 + 1 = 1573042 ticks.
  EXPECT_LE(ticks, 86400L * 182065 / 10000 + 1);
  tal::PauseTicks(0);
  tal::PauseTicks(-5);
  // A pause of n ticks lasts at least n - 1 ticks.
  const auto start = std::chrono::steady_clock::now();
  tal::PauseTicks(3);
  // Three ticks are checked against 2 × 54925 µs, the n - 1 bound.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(2 * 54925));
}

TEST(ScrambleRoutine, TwiceGivesTheDataBack) {
  const std::string key = "\x01\xf5\x7f\x80 Tallivos!";
  std::string data;
  // 500 bytes of i × 31 wrap through every byte value.
  for (int i = 0; i < 500; ++i) data += static_cast<char>(i * 31);
  std::string work = data;
  tal::Scramble(work, key);
  EXPECT_NE(work, data);
  tal::Scramble(work, key);
  EXPECT_EQ(work, data);
}

// With all-zero data each output byte is the key byte plus 17 in the first pass over the key and
// plus 34 in the second, mod 256. For example, 'A' (65) at index 6 gives 82 at position 6 and 99
// at position 18.
TEST(ScrambleRoutine, ZeroBytesShowTheWorkArea) {
  const std::string key = "\x01\xf5\x7f\x80\xef\xde" "ABCDEF";
  ASSERT_EQ(key.size(), 12u);
  std::string data(24, '\0');
  tal::Scramble(data, key);
  for (std::size_t i = 0; i < 24; ++i) {
    const int step = i < 12 ? 17 : 34;
    EXPECT_EQ(static_cast<unsigned char>(data[i]),
              (static_cast<unsigned char>(key[i % 12]) + step) % 256)
        << i;
  }
}

// An empty key and a 45-character key both leave the data as it was, while a 44-character key
// changes it.
TEST(ScrambleRoutine, KeyLengthLimits) {
  const std::string data = "configuration record";
  std::string work = data;
  tal::Scramble(work, "");
  EXPECT_EQ(work, data);
  tal::Scramble(work, std::string(45, 'k'));
  EXPECT_EQ(work, data);
  tal::Scramble(work, std::string(44, 'k'));
  EXPECT_NE(work, data);
}

}  // namespace
