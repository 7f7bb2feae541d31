// The file and directory operations against a real file system: results,
// error numbers and texts, DOS names and wildcards.
#include "dos/files.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/doserrors.h"
#include "dos/dosnames.h"
#include "dos/filefaults.h"
#include "dos/system.h"
#include "tests/testkit/testkit.h"

namespace {

using testkit::ReadFile;
using testkit::TempDir;
using testkit::WriteFile;

// The error number and its text, as the programs show them.
std::string Error() {
  // Reads the layer's current error number twice, so it describes the most recent operation; error
  // 0 reads "Undefined error", hence kNoError.
  return std::to_string(tal::DosErrorCode()) + " " + tal::ErrorText(tal::DosErrorCode());
}
const std::string kNoError = "0 Undefined error";

// Runs body in a child process once setup has succeeded there, and returns
// body's text; "" when the child could not start or setup failed. Whatever
// setup changes ends with the child.
std::string InChild(const std::function<bool()>& setup, const std::function<std::string()>& body) {
  int pipeFds[2];
  // The child writes body's text into the pipe and the parent reads it, because nothing the child
  // changes reaches this process.
  if (::pipe(pipeFds) != 0) return "";
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // A failed fork closes both pipe ends and reports the same "" as a failed setup.
    return "";
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    // A setup that fails exits without writing, so the parent reads ""; a body that returns ""
    // cannot be told apart from this.
    if (!setup()) ::_exit(0);
    const std::string text = body();
    // _exit skips atexit handlers and stdio flushing, so the child never runs the test framework's
    // shutdown a second time.
    const ssize_t ignored = ::write(pipeFds[1], text.data(), text.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return text;
}

// Runs body with its own mount namespace, where a tmpfs mounted with flags
// and options sits on dir. Returns body's text, or "" when the namespace or
// mount is not allowed here.
std::string InPrivateTmpfs(const std::string& dir, unsigned long flags, const char* options,
                           const std::function<std::string()>& body) {
  return InChild(
      [&] {
        // The new mount namespace needs privilege. Making "/" recursively private keeps the tmpfs
        // from spreading to the parent's namespace. Any failing step returns false, so the caller
        // gets "".
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", dir.c_str(), "tmpfs", flags, options) == 0;
      },
      body);
}

// Runs body without the capabilities that let root past permission bits, so
// that a file or directory the test made read-only refuses writes whoever
// runs the tests. Lowering one's own effective set is always allowed.
std::string WithoutPermissionOverride(const std::function<std::string()>& body) {
  return InChild(
      [] {
        // Version 3 with pid 0 addresses the calling thread, and data holds the two 32-bit words
        // of each capability set.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) != 0) return false;
        for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
          // CAP_TO_INDEX picks the word and CAP_TO_MASK the bit. Only the effective set is
          // lowered; permitted and inheritable stay as they were.
          data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        }
        return ::syscall(SYS_capset, &header, data) == 0;
      },
      body);
}

// A directory under dir that can take no new entry: its write permission is
// gone, and WithoutPermissionOverride makes that hold for root too.
std::string FullDirectory(const TempDir& dir) {
  const std::string full = dir / "FULL";
  // mkdir's mode is reduced by the umask, so chmod sets 0555 exactly. Either failure returns "",
  // which callers assert against.
  if (::mkdir(full.c_str(), 0555) != 0 || ::chmod(full.c_str(), 0555) != 0) return "";
  return full;
}

// Any number outside the table reads "Undefined error": 0, 1, 127, 300 and negatives. 309 (53 +
// 256) also shows that numbers are not reduced to one byte.
TEST(LayerErrorText, TableAndFallback) {
  const struct {
    int number;
    const char* text;
  } cases[] = {
      {7, "Out of memory"},          {14, "Out of string space"},
      {25, "Device fault"},          {27, "Out of paper"},
      {52, "Bad file number"},       {53, "File not found"},
      {57, "Device I/O error"},      {58, "File already exists"},
      {61, "Disk is full"},          {62, "Input past end"},
      {64, "Bad filename"},          {67, "Directory is full"},
      {68, "Device unavailable"},    {70, "Write protect violation"},
      {71, "Drive not ready"},       {72, "Disk media error"},
      {73, "Network not installed"}, {74, "Rename across disks"},
      {75, "Access denied"},         {76, "Path not found"},
      {77, "Invalid drive spec"},    {78, "Too many handles"},
      {79, "Bad FAT image"},         {80, "Invalid time data"},
      {81, "Invalid date data"},     {82, "Invalid parameter"},
      {83, "Buffer too small"},      {84, "Current directory renamed"},
      {85, "Locking conflict"},      {86, "Sharing conflict"},
      {87, "Read-only conflict"},    {100, "Insufficient number of elements"},
      {0, "Undefined error"},        {1, "Undefined error"},
      {127, "Undefined error"},      {300, "Undefined error"},
      {-53, "Undefined error"},      {53 + 256, "Undefined error"},
  };
  for (const auto& c : cases) EXPECT_EQ(tal::ErrorText(c.number), c.text) << c.number;
}

TEST(LayerErrorState, FlagFollowsNumberAndDosVersionClearsIt) {
  // The flag is -1 whenever the number is non-zero and 0 when it is zero.
  tal::SetDosError(76);
  EXPECT_EQ(tal::DosErrorFlag(), -1);
  EXPECT_EQ(tal::DosErrorCode(), 76);
  tal::SetDosError(0);
  EXPECT_EQ(tal::DosErrorFlag(), 0);
  // The number is set just before the DosVersion call, so the check after it shows that DosVersion
  // clears it.
  tal::SetDosError(53);
  EXPECT_EQ(tal::DosVersion(), 330);
  EXPECT_EQ(tal::DosErrorCode(), 0);
}

TEST(LayerErrorState, ConditionCodesBeyondTheTable) {
  // Conditions the table does not list, from 33 upward here, all become 127, which reads
  // "Undefined error".
  EXPECT_EQ(tal::ErrorNumberForCondition(0), 0);
  EXPECT_EQ(tal::ErrorNumberForCondition(18), 53);  // no more files reads as not found
  EXPECT_EQ(tal::ErrorNumberForCondition(16), 75);  // removing the current directory
  EXPECT_EQ(tal::ErrorNumberForCondition(33), 127);
  EXPECT_EQ(tal::ErrorNumberForCondition(34), 127);
  EXPECT_EQ(tal::ErrorNumberForCondition(1000), 127);
}

// Every file operation starts by clearing the error number.
TEST(LayerErrorState, ClearedByEachFileOperation) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "A.TXT", "abc"));
  // A stale non-zero number is planted before each call, so the kNoError checks prove the call
  // reset it. FileExists reports a match as -1.
  tal::SetDosError(61);
  EXPECT_EQ(tal::FileExists(dir / "A.TXT"), -1);
  EXPECT_EQ(Error(), kNoError);
  tal::SetDosError(61);
  tal::FileCreate(dir / "B.TXT");
  EXPECT_EQ(Error(), kNoError);
}

TEST(FileOpen, FailuresMapToTheLayersTexts) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "PLAIN", "x"));
  ASSERT_EQ(::mkdir((dir / "SUB").c_str(), 0755), 0);
  const struct {
    std::string name;
    std::string error;
  } cases[] = {
      {dir / "MISSING.TXT", "53 File not found"},
      {dir / "NODIR/MISSING.TXT", "76 Path not found"},
      {dir / "PLAIN/X.TXT", "76 Path not found"},  // an element that is a file
      {dir / "SUB", "75 Access denied"},           // a directory is not a file
      {"", "64 Bad filename"},
      {std::string("A\0B", 3), "64 Bad filename"},
      {std::string(5000, 'A'), "64 Bad filename"},
  };
  for (const auto& c : cases) {
    // The handle starts at 99 so the test can see that every failed open writes -1 into it.
    int handle = 99;
    tal::FileOpen(c.name, handle);
    // The messages are cut to 80 characters because one name is 5000 long.
    EXPECT_EQ(handle, -1) << c.name.substr(0, 80);
    EXPECT_EQ(Error(), c.error) << c.name.substr(0, 80);
  }
}

TEST(FileOpen, WriteAccessToAReadOnlyFileIsDenied) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "RO.TXT", "abc"));
  ASSERT_EQ(::chmod((dir / "RO.TXT").c_str(), 0444), 0);
  // FileOpen is called without an access mode and still refuses a 0444 file, so it asks for write
  // access. The call runs without the permission override so the refusal holds even under root.
  const std::string got = WithoutPermissionOverride([&] {
    int handle = 0;
    tal::FileOpen(dir / "RO.TXT", handle);
    return "handle " + std::to_string(handle) + ", " + Error();
  });
  EXPECT_EQ(got, "handle -1, 75 Access denied");
}

TEST(FileOpenShared, ModesOutOfRangeAreInvalidParameters) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "A.TXT", "abc"));
  const struct {
    int access, share;
  } bad[] = {{3, 4}, {-1, 0}, {0, 5}, {2, -1}};
  for (const auto& c : bad) {
    int handle = 99;
    tal::FileOpenShared(dir / "A.TXT", c.access, c.share, handle);
    EXPECT_EQ(handle, -1) << c.access << "," << c.share;
    EXPECT_EQ(Error(), "82 Invalid parameter") << c.access << "," << c.share;
  }
  int handle = -1;
  tal::FileOpenShared(dir / "A.TXT", tal::kAccessRead, tal::kDenyNone, handle);
  // A good open returns a number of 5 or more, above the standard devices.
  EXPECT_GE(handle, 5);
  EXPECT_EQ(Error(), kNoError);
  tal::FileClose(handle);
}

TEST(FileOpenShared, ReadOnlyAccessRefusesWrites) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "A.TXT", "abc"));
  int handle = -1;
  tal::FileOpenShared(dir / "A.TXT", tal::kAccessRead, tal::kDenyNone, handle);
  // A write through a handle opened for reading fails as a bad file number, and the file keeps its
  // three bytes.
  tal::FilePut(handle, "xyz");
  EXPECT_EQ(Error(), "52 Bad file number");
  tal::FileClose(handle);
  EXPECT_EQ(ReadFile(dir / "A.TXT"), "abc");
}

TEST(FileClose, StandardDevicesAndClosedHandlesAreBadFileNumbers) {
  // Handles 0 to 4 are refused like a handle that was never opened, and -1 is refused too.
  for (int handle : {0, 1, 2, 3, 4, -1}) {
    tal::FileClose(handle);
    EXPECT_EQ(Error(), "52 Bad file number") << handle;
  }
  // Standard output is still usable after the refused close.
  EXPECT_NE(::fcntl(1, F_GETFD), -1);

  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "A.TXT", "abc"));
  int handle = -1;
  tal::FileOpen(dir / "A.TXT", handle);
  tal::FileClose(handle);
  EXPECT_EQ(Error(), kNoError);
  // A second close of the same number is refused, so a handle is never closed twice.
  tal::FileClose(handle);
  EXPECT_EQ(Error(), "52 Bad file number");
}

// The guard closes what it holds exactly once, and a close on the way out
// never replaces the number of the failure being reported.
TEST(FileHandle, ClosesOnceKeepingAnEarlierError) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "A.TXT", "abc"));
  const struct {
    const char* name;
    int earlier;      // error number set before the guard goes
    int closeFault;   // planned close failure, 0 none
    std::string after;
  } cases[] = {
      {"plain close", 0, 0, kNoError},
      {"earlier error stays", 62, 0, "62 Input past end"},
      {"earlier error beats the close's", 57, 52, "57 Device I/O error"},
      {"the close's own error when none was set", 0, 61, "61 Disk is full"},
  };
  for (const auto& c : cases) {
    int held = -1;
    {
      // The guard lives only in this block, so its destructor runs at the closing brace, after the
      // planned fault and the earlier error are in place.
      tal::FileHandle file(dir / "A.TXT", tal::kAccessRead, tal::kDenyNone);
      ASSERT_TRUE(file.IsOpen()) << c.name;
      held = file.handle();
      if (c.closeFault != 0) tal::PlanFileFault({tal::FileOperation::kClose, "", 0, c.closeFault});
      tal::SetDosError(c.earlier);
    }
    // A non-zero earlier number always wins; the close's own number shows only when none was set.
    EXPECT_EQ(Error(), c.after) << c.name;
    tal::ClearFileFault();
    tal::FileClose(held);
    // The fault is cleared first so this close really reaches the file system. A refusal here
    // proves the guard closed the handle even when the planned fault made its close report an
    // error.
    EXPECT_EQ(Error(), "52 Bad file number") << c.name << ": the handle is still open";
  }
}

TEST(FileHandle, ExplicitCloseReportsAndIsNotRepeated) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "A.TXT", "abc"));
  tal::FileHandle first(dir / "A.TXT");
  ASSERT_TRUE(first.IsOpen());
  tal::PlanFileFault({tal::FileOperation::kClose, "", 0, 57});
  tal::SetDosError(62);
  // Unlike the destructor, an explicit Close reports its own failure: 57 replaces the 62 set
  // before it, and the guard stops holding the handle.
  EXPECT_FALSE(first.Close());
  EXPECT_EQ(Error(), "57 Device I/O error");
  EXPECT_FALSE(first.IsOpen());
  // The next open may get the same number: the first guard must not close it.
  tal::FileHandle second(dir / "A.TXT");
  ASSERT_TRUE(second.IsOpen());
  // The first guard holds nothing, so Close returns true and leaves alone the handle the second
  // guard may have been given under the same number. Assigning an empty guard below leaves it
  // alone too.
  EXPECT_TRUE(first.Close());
  first = tal::FileHandle();
  // A length of 3 proves the second handle is still open after both acts on the first guard.
  EXPECT_EQ(tal::FileLength(second.handle()), 3);
  EXPECT_TRUE(second.Close());
  EXPECT_EQ(Error(), kNoError);
}

TEST(FileHandle, FailedOpenHoldsNothingAndMovesHandOver) {
  TempDir dir;
  tal::FileHandle missing(dir / "NONE.TXT", tal::kAccessRead, tal::kDenyNone);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(Error(), "53 File not found");
  // Closing a guard that holds nothing succeeds and keeps the open's error number.
  EXPECT_TRUE(missing.Close());
  EXPECT_EQ(Error(), "53 File not found") << "nothing to close leaves the number alone";

  ASSERT_TRUE(WriteFile(dir / "A.TXT", "abc"));
  ASSERT_TRUE(WriteFile(dir / "B.TXT", "bc"));
  tal::FileHandle a(dir / "A.TXT");
  const int aHandle = a.handle();
  tal::FileHandle moved(std::move(a));
  // A moved-from guard holds nothing, so only the new guard will close that handle.
  EXPECT_FALSE(a.IsOpen());
  EXPECT_EQ(moved.handle(), aHandle);
  // Assigning another file closes the one held.
  moved = tal::FileHandle(dir / "B.TXT");
  EXPECT_EQ(tal::FileLength(moved.handle()), 2);
  // The new handle differs from the old one, so the refused close below can only mean the
  // assignment closed the old file.
  EXPECT_NE(moved.handle(), aHandle);
  tal::FileClose(aHandle);
  EXPECT_EQ(Error(), "52 Bad file number");
}

TEST(FileOpen, HandlesNeverTakeStandardDeviceNumbers) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "A.TXT", "abc"));
  // Free 3 and 4 if this process happens to hold them, so open() would
  // hand them out.
  std::vector<int> handles;
  // The four handles stay open until all are taken, so each open gets a fresh number; the loop
  // holds the test to the limit of 5 or more each time.
  for (int i = 0; i < 4; ++i) {
    int handle = -1;
    tal::FileOpen(dir / "A.TXT", handle);
    EXPECT_GE(handle, 5);
    handles.push_back(handle);
  }
  for (int handle : handles) tal::FileClose(handle);
}

// Reading, writing and moving about in one file.
TEST(FileGetPut, WholeStringsShortReadsAndPositions) {
  TempDir dir;
  tal::FileCreate(dir / "DATA.BIN");
  ASSERT_EQ(Error(), kNoError);
  int handle = -1;
  tal::FileOpen(dir / "DATA.BIN", handle);
  ASSERT_GE(handle, 5);
  // Twelve bytes, including a NUL, show that FilePut writes the whole string rather than stopping
  // at a zero byte.
  tal::FilePut(handle, std::string("0123456789\0z", 12));
  EXPECT_EQ(Error(), kNoError);
  EXPECT_EQ(tal::FileLength(handle), 12);
  // With the position at the end after the write, FileEof reports -1.
  EXPECT_EQ(tal::FileEof(handle), -1);

  // Positions count bytes from 0, so position 2 reads "2345".
  tal::FileSeek(handle, 2);
  EXPECT_EQ(tal::FileLength(handle), 12);  // length leaves the position alone
  EXPECT_EQ(tal::FileEof(handle), 0);
  std::string buffer(4, ' ');
  tal::FileGet(handle, buffer);
  EXPECT_EQ(buffer, "2345");
  EXPECT_EQ(Error(), kNoError);

  // Near the end: the bytes that came are stored, and it is still an error.
  tal::FileSeek(handle, 9);
  buffer = "abcdef";
  // From position 9 only the three bytes "9", NUL and "z" remain. They fill the front of the
  // six-byte buffer, "def" stays as it was, and the short read still sets 62.
  tal::FileGet(handle, buffer);
  EXPECT_EQ(buffer, std::string("9\0zdef", 6));
  EXPECT_EQ(Error(), "62 Input past end");
  EXPECT_EQ(tal::FileEof(handle), -1);

  // Cut where the position stands; the bytes after it are gone.
  tal::FileSeek(handle, 4);
  // Truncation cuts at the position: a 12-byte file with position 4 becomes 4 bytes. The write
  // after it appends "45" at position 4, giving "012345".
  tal::FileTruncate(handle);
  EXPECT_EQ(Error(), kNoError);
  EXPECT_EQ(tal::FileLength(handle), 4);
  EXPECT_EQ(tal::FileEof(handle), -1);
  tal::FilePut(handle, "45");
  tal::FileSeek(handle, 0);
  buffer = "......";
  tal::FileGet(handle, buffer);
  EXPECT_EQ(buffer, "012345");
  tal::FileTruncate(0);
  EXPECT_EQ(Error(), "52 Bad file number");

  std::string empty;
  tal::FileGet(handle, empty);
  // A zero-length buffer or string is refused with 83 before any byte moves.
  EXPECT_EQ(Error(), "83 Buffer too small");
  tal::FilePut(handle, "");
  EXPECT_EQ(Error(), "83 Buffer too small");
  tal::FileSeek(0, 0);
  EXPECT_EQ(Error(), "52 Bad file number");
  tal::FileClose(handle);

  // After the close every query fails as a bad handle: FileLength and FileEof both return -1 and
  // set 52.
  EXPECT_EQ(tal::FileLength(handle), -1);
  EXPECT_EQ(Error(), "52 Bad file number");
  EXPECT_EQ(tal::FileEof(handle), -1);
  EXPECT_EQ(Error(), "52 Bad file number");
  tal::FileTruncate(handle);
  EXPECT_EQ(Error(), "52 Bad file number");
}

TEST(FilePut, FullDeviceIsDiskFull) {
  int handle = -1;
  // Every write to /dev/full fails with no space left, which the layer reports as 61.
  tal::FileOpenShared("/dev/full", tal::kAccessWrite, tal::kDenyNone, handle);
  ASSERT_GE(handle, 5);
  tal::FilePut(handle, "some bytes");
  EXPECT_EQ(Error(), "61 Disk is full");
  tal::FileClose(handle);
}

// Reads every line of content with FileLineInput and a buffer of length
// `buffer`, and describes each result as "line|error number".
std::vector<std::string> ReadLines(const std::string& content, int buffer) {
  TempDir dir;
  // WriteFile's result is not checked; a file that was not written would show up as failed reads.
  WriteFile(dir / "LINES.TXT", content);
  int handle = -1;
  tal::FileOpenShared(dir / "LINES.TXT", tal::kAccessRead, tal::kDenyNone, handle);
  std::vector<std::string> got;
  for (int i = 0; i < 10; ++i) {
    const std::string line = tal::FileLineInput(handle, buffer);
    got.push_back(line + "|" + std::to_string(tal::DosErrorCode()));
    // The loop stops after the first result with an error, so every expected list ends at the
    // first non-zero number; ten reads is the most any case needs.
    if (tal::DosErrorFlag() != 0) break;
  }
  tal::FileClose(handle);
  return got;
}

TEST(FileLineInput, LinesAndBufferLimits) {
  using Lines = std::vector<std::string>;
  const struct {
    std::string content;
    int buffer;
    Lines expected;
  } cases[] = {
      {"ABC\r\nDEF\r\n", 10, {"ABC|0", "DEF|0", "|62"}},
      {"", 10, {"|62"}},
      {"ABCDEFGHIJKLMNO\r\n", 10, {"ABCDEFGHIJ|83"}},  // 15 characters, 10-byte buffer
      {"ABCDEFGHIJ\r\n", 10, {"ABCDEFGHIJ|83"}},       // a line must be shorter than the buffer
      {"ABCDEFGHI\r\nX", 10, {"ABCDEFGHI|0", "X|0", "|62"}},  // CR is the buffer's last byte
      {"tail without end", 40, {"tail without end|0", "|62"}},
      {"\r\n\r\nX\r\n", 10, {"|0", "|0", "X|0", "|62"}},
      {"A\x1a\r\nB\r\n\x1a", 10, {"A|0", "B|0", "|0", "|62"}},  // Ctrl-Z ends lines unseen
      {"A\rB\r\n", 10, {"A|0", "B|0", "|62"}},  // a lone CR swallows no byte
      {"X\r\n", 0, {"|83"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadLines(c.content, c.buffer), c.expected)
        << "content \"" << c.content << "\", buffer " << c.buffer;
  }
}

TEST(FileLineInput, BufferStringSetsTheLimit) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "L.TXT", "12345\r\n"));
  int handle = -1;
  tal::FileOpen(dir / "L.TXT", handle);
  // The length of the string sets the limit, so a five-character line with a five-space buffer
  // comes back whole but sets 83.
  EXPECT_EQ(tal::FileLineInput(handle, std::string(5, ' ')), "12345");
  EXPECT_EQ(Error(), "83 Buffer too small");
  tal::FileClose(handle);
}

TEST(FileCreate, CreatesTruncatesAndReportsRefusals) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "OLD.TXT", "old contents"));
  tal::FileCreate(dir / "OLD.TXT");
  EXPECT_EQ(Error(), kNoError);
  EXPECT_EQ(ReadFile(dir / "OLD.TXT"), "");
  tal::FileCreate(dir / "NEW.TXT");
  EXPECT_TRUE(testkit::Exists(dir / "NEW.TXT"));
  // A file of the same name in another case is the same DOS file.
  ASSERT_TRUE(WriteFile(dir / "tallivos.cfg", "old"));
  tal::FileCreate(dir / "TALLIVOS.CFG");
  // FileCreate empties the existing lower-case file rather than making a second file in upper
  // case.
  EXPECT_EQ(ReadFile(dir / "tallivos.cfg"), "");
  EXPECT_FALSE(testkit::Exists(dir / "TALLIVOS.CFG"));

  tal::FileCreate(dir / "NODIR/NEW.TXT");
  EXPECT_EQ(Error(), "76 Path not found");
  ASSERT_EQ(::mkdir((dir / "SUB").c_str(), 0755), 0);
  tal::FileCreate(dir / "SUB");
  EXPECT_EQ(Error(), "75 Access denied");
  // A refused create of a file that does not exist is a directory that could
  // take no entry.
  const std::string full = FullDirectory(dir);
  ASSERT_NE(full, "");
  // The directory refuses the new entry even under root, because the override is off. A refused
  // create of a missing file is reported as 67, and nothing is left behind.
  EXPECT_EQ(WithoutPermissionOverride([&] {
              tal::FileCreate(full + "/TALLIVOS.NEW");
              return Error();
            }),
            "67 Directory is full");
  EXPECT_FALSE(testkit::Exists(full + "/TALLIVOS.NEW"));
}

TEST(FileCreate, ReadOnlyFileSystemIsReadOnlyConflict) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "RO").c_str(), 0755), 0);
  // A read-only tmpfs makes creation fail on the file system rather than on permissions, which is
  // reported as 87.
  const std::string got = InPrivateTmpfs(dir / "RO", MS_RDONLY, "size=64k", [&] {
    tal::FileCreate(dir / "RO/NEW.TXT");
    return Error();
  });
  // An empty result means the namespace or mount was refused, not a wrong error.
  if (got.empty()) GTEST_SKIP() << "no private tmpfs mounts here";
  EXPECT_EQ(got, "87 Read-only conflict");
}

TEST(FileOpen, RunningOutOfHandlesIsTooManyHandles) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "A.TXT", "abc"));
  // In a child, so the lowered limit ends with it.
  const pid_t child = ::fork();
  if (child == 0) {
    // A limit of 32 descriptors is reached within the 64 opens, because none of them is closed.
    rlimit limit{32, 32};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    for (int i = 0; i < 64; ++i) {
      int handle = -1;
      tal::FileOpen(dir / "A.TXT", handle);
      // Exit 0 when the first failed open reports 78, 1 for any other number, and 2 below when the
      // limit was never hit.
      if (handle == -1) ::_exit(tal::DosErrorCode() == 78 ? 0 : 1);
    }
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong error number, 2: the limit never hit";
}

TEST(FileDelete, DeletesOneFileWhateverItsCase) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "kembrix3.nam", "x"));
  // The upper-case name finds the lower-case file.
  tal::FileDelete(dir / "KEMBRIX3.NAM");
  EXPECT_EQ(Error(), kNoError);
  EXPECT_FALSE(testkit::Exists(dir / "kembrix3.nam"));
  // A second delete finds nothing and reports 53; a missing directory element reports 76 instead.
  tal::FileDelete(dir / "KEMBRIX3.NAM");
  EXPECT_EQ(Error(), "53 File not found");
  tal::FileDelete(dir / "NODIR/KEMBRIX3.NAM");
  EXPECT_EQ(Error(), "76 Path not found");
}

TEST(FileSyncRename, SyncsAndRenamesOverAnExistingFile) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "dropuser.$$$", "new"));
  ASSERT_TRUE(WriteFile(dir / "DROPUSER.BAK", "old"));
  // FileSync finds the file under a name that differs only in case.
  tal::FileSync(dir / "DROPUSER.$$$");
  EXPECT_EQ(Error(), kNoError);
  // The old name is found whatever its case; the new one replaces the file
  // of that name.
  tal::FileRename(dir / "DROPUSER.$$$", dir / "DROPUSER.BAK");
  EXPECT_EQ(Error(), kNoError);
  EXPECT_EQ(ReadFile(dir / "DROPUSER.BAK"), "new");
  EXPECT_FALSE(testkit::Exists(dir / "dropuser.$$$"));
  tal::FileSync(dir / "DROPUSER.$$$");
  EXPECT_EQ(Error(), "53 File not found");
  tal::FileRename(dir / "DROPUSER.$$$", dir / "DROPUSER.BAK");
  EXPECT_EQ(Error(), "53 File not found");
  // A rename into a directory that does not exist fails with 76 and leaves the source where it
  // was.
  tal::FileRename(dir / "DROPUSER.BAK", dir / "NODIR/DROPUSER.BAK");
  EXPECT_EQ(Error(), "76 Path not found");
  EXPECT_EQ(ReadFile(dir / "DROPUSER.BAK"), "new");
}

// A file that replaces another takes over its owner, group and mode: a
// table rebuilt or a configuration saved by root stays the board's user's.
TEST(FileSyncRename, TheReplacementKeepsTheReplacedFilesOwnerAndMode) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "DROPUSER.N$D", "new"));
  ASSERT_TRUE(WriteFile(dir / "DROPUSER.DBF", "old"));
  ASSERT_EQ(::chmod((dir / "DROPUSER.N$D").c_str(), 0600), 0);
  ASSERT_EQ(::chmod((dir / "DROPUSER.DBF").c_str(), 0664), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    // Only root can give the file another owner, so the owner and group are checked only then; the
    // two ids just need to differ from the test's own.
    ASSERT_EQ(::chown((dir / "DROPUSER.DBF").c_str(), 4321, 4322), 0);
  }
  tal::FileRename(dir / "DROPUSER.N$D", dir / "DROPUSER.DBF");
  EXPECT_EQ(Error(), kNoError);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "DROPUSER.DBF").c_str(), &st), 0);
  // The replaced file's 0664 survives, not the 0600 of the file that took its place.
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  EXPECT_EQ(ReadFile(dir / "DROPUSER.DBF"), "new");
}

// A planned stop halts the process at the operation; continued, the
// operation goes on and succeeds.
TEST(FileFaults, PlannedStopHaltsTheCopyAndItGoesOn) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "SOURCE.TXT", std::string(3000, 's')));
  const pid_t child = ::fork();
  if (child == 0) {
    tal::FileFault fault;
    fault.operation = tal::FileOperation::kCopy;
    // With 3000 bytes and a 1024-byte buffer the copy writes three blocks. Skip 1 lets the first
    // block through and stops the process before the second.
    fault.skip = 1;
    fault.stopInstead = true;
    tal::PlanFileFault(fault);
    int status = 0;
    tal::FileCopy(dir / "SOURCE.TXT", dir / "TARGET.TXT", 1024, status);
    ::_exit(status == 2 && tal::DosErrorCode() == 0 ? 0 : 1);
  }
  int status = 0;
  // WUNTRACED makes waitpid also return when the child stops, not only when it exits.
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  // Stopped before its second block was written.
  EXPECT_EQ(ReadFile(dir / "TARGET.TXT").size(), 1024u);
  ::kill(child, SIGCONT);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(dir / "TARGET.TXT"), std::string(3000, 's'));
}

// A directory of the kind the picker and the action engine search.
class WildcardListing : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Alpha.HDR", "beta.hdr", "GAMMA.CMT", "noext", "long.name.txt"}) {
      // Each file holds seven "x" plus its own name, so a size is 7 plus the name's length:
      // Alpha.HDR gives 16, noext 12 and long.name.txt 20.
      ASSERT_TRUE(WriteFile(dir / name, std::string(7, 'x') + name));
    }
    ASSERT_EQ(::mkdir((dir / "Sub.HDR").c_str(), 0755), 0);  // directories never match
    ASSERT_EQ(::mkdir((dir / "wcwork").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "wcwork/node1").c_str(), 0755), 0);
    // The directories and this file are in lower case so the upper-case patterns below test
    // case-blind path elements.
    ASSERT_TRUE(WriteFile(dir / "wcwork/node1/kembrix3.txt", "abc"));
  }
  TempDir dir;
};

TEST_F(WildcardListing, ExistsCountAndSize) {
  const struct {
    std::string pattern;
    int exists;
    std::string existsError;
    int count;
    long size;
    std::string sizeError;
  } cases[] = {
      {"Alpha.HDR", -1, kNoError, 1, 16, kNoError},
      {"ALPHA.HDR", -1, kNoError, 1, 16, kNoError},  // case ignored when no exact name
      {"*.HDR", -1, kNoError, 2, 16, kNoError},      // first match in name order
      {"*.*", -1, kNoError, 5, 16, kNoError},
      {"?????.HDR", -1, kNoError, 2, 16, kNoError},  // "?" also matches nothing at the end
      {"*", -1, kNoError, 1, 12, kNoError},  // names without an extension only
      {"*.TXT", -1, kNoError, 1, 20, kNoError},
      {"Sub.HDR", 0, kNoError, 0, -1, "53 File not found"},
      {"MISSING.TXT", 0, kNoError, 0, -1, "53 File not found"},
      {"*.XYZ", 0, "53 File not found", 0, -1, "53 File not found"},
      {"NODIR/A.TXT", 0, "76 Path not found", 0, -1, "76 Path not found"},
      {"NODIR/*.*", 0, "76 Path not found", 0, -1, "76 Path not found"},
      {"WCWORK/NODE1/KEMBRIX3.TXT", -1, kNoError, 1, 3, kNoError},
      {"WCWORK/NODE1/*.TXT", -1, kNoError, 1, 3, kNoError},
  };
  for (const auto& c : cases) {
    const std::string pattern = dir / c.pattern;
    EXPECT_EQ(tal::FileExists(pattern), c.exists) << c.pattern;
    EXPECT_EQ(Error(), c.existsError) << c.pattern;
    EXPECT_EQ(tal::FileCount(pattern), c.count) << c.pattern;
    EXPECT_EQ(tal::FileSize(pattern), c.size) << c.pattern;
    EXPECT_EQ(Error(), c.sizeError) << c.pattern;
  }
  EXPECT_EQ(tal::FileExists(""), 0);
  EXPECT_EQ(Error(), "64 Bad filename");
}

TEST_F(WildcardListing, ANameThatMatchesTwoEntriesWithoutCaseMatchesNone) {
  ASSERT_TRUE(WriteFile(dir / "x.txt", "a"));
  ASSERT_TRUE(WriteFile(dir / "X.TXT", "b"));
  // "X.txt" has no exact entry and matches two entries when case is ignored, so it matches none.
  EXPECT_EQ(tal::FileExists(dir / "X.txt"), 0);
  EXPECT_EQ(tal::FileExists(dir / "x.txt"), -1);
  int handle = 0;
  tal::FileOpen(dir / "X.txt", handle);
  EXPECT_EQ(Error(), "53 File not found");
}

TEST_F(WildcardListing, ReadDirectoryFillsPaddedElements) {
  // Element 0 holds the pattern and each later element is a slot whose length the caller chose.
  std::vector<std::string> names = {dir / "*.hdr", std::string(12, ' '), std::string(12, ' '),
                                    std::string(12, ' ')};
  tal::ReadDirectory(names);
  EXPECT_EQ(Error(), kNoError);
  // Names are written left-aligned and padded with blanks to the slot's length; slots beyond the
  // matches stay blank.
  EXPECT_EQ(names[1], "Alpha.HDR   ");
  EXPECT_EQ(names[2], "beta.hdr    ");
  EXPECT_EQ(names[3], std::string(12, ' '));

  // A long Linux name is kept whole.
  names = {dir / "*.txt", std::string(12, ' ')};
  tal::ReadDirectory(names);
  // The 13-character name is stored in full even though the slot held 12 characters.
  EXPECT_EQ(names[1], "long.name.txt");

  names = {dir / "*.XYZ", std::string(12, ' ')};
  tal::ReadDirectory(names);
  EXPECT_EQ(Error(), "53 File not found");
  // No match sets 53 and leaves the slots untouched.
  EXPECT_EQ(names[1], std::string(12, ' '));
}

TEST_F(WildcardListing, ReadDirectoryStopsAtAShortOrMissingElement) {
  std::vector<std::string> names = {dir / "*.hdr", std::string(12, ' '), std::string(11, ' ')};
  tal::ReadDirectory(names);
  // The 11-character slot is too short for the second name, so it is left as it was and 83 is set.
  // The name already stored in the first slot remains.
  EXPECT_EQ(Error(), "83 Buffer too small");
  EXPECT_EQ(names[1], "Alpha.HDR   ");
  EXPECT_EQ(names[2], std::string(11, ' '));

  // More files than the caller counted: no element is written past the end.
  names = {dir / "*.hdr", std::string(12, ' ')};
  tal::ReadDirectory(names);
  EXPECT_EQ(Error(), "83 Buffer too small");
  // The vector is never grown to fit matches that have no slot.
  ASSERT_EQ(names.size(), 2u);
}

TEST(DosPattern, EightDotThreeMatching) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "ANY.TXT", true},
      {"*.*", "noext", true},
      {"*.*", ".profile", true},
      {"*", "noext", true},
      {"*", "a.txt", false},
      {"*.hdr", "DROP1.HDR", true},
      {"?????.HDR", "Alpha.HDR", true},
      {"????.HDR", "Alpha.HDR", false},
      {"ALPHA???.H??", "alpha.hd", true},  // "?" also matches the end of a part
      {"A*Z.TXT", "ABC.TXT", true},        // what follows "*" is ignored
      {"A?C.TXT", "AC.TXT", false},
      {"*.H?R", "X.HR", false},
      {"*.TXT", "X.TXTX", false},
      {"USER*.BBS", "USER0012.BBS", true},
      {"USER*.BBS", "USER0012.BBS.OLD", false},
      {"*.OLD", "USER0012.BBS.OLD", true},
  };
  for (const auto& c : cases) {
    // These cases follow 8.3 rules: text after "*" in a part is ignored, "?" may match the end of
    // a part, and the extension is what follows the last dot.
    EXPECT_EQ(tal::MatchDosPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST(FileCopy, CopiesContentsAndTime) {
  TempDir dir;
  std::string data;
  // Multiplying by 7 and casting to char gives bytes spread over every value, NUL included, so the
  // copy must move binary data.
  for (int i = 0; i < 3000; ++i) data += static_cast<char>(i * 7);
  ASSERT_TRUE(WriteFile(dir / "SOURCE.TXT", data));
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "SOURCE.TXT").c_str(), old, 0), 0);
  // The target starts at 5000 bytes, so the equal check proves it is cut to the source's 3000.
  ASSERT_TRUE(WriteFile(dir / "TARGET.TXT", std::string(5000, 'z')));

  int status = -1;
  // The source is named in lower case and found anyway. The buffer string's length, 1024, sets the
  // block size.
  tal::FileCopy(dir / "source.txt", dir / "TARGET.TXT", std::string(1024, ' '), status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Error(), kNoError);
  EXPECT_EQ(ReadFile(dir / "TARGET.TXT"), data);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "TARGET.TXT").c_str(), &st), 0);
  // The copy takes the source's modification time.
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

TEST(FileCopy, FailuresBeforeTheCopy) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "SOURCE.TXT", "data"));
  const std::string full = FullDirectory(dir);
  ASSERT_NE(full, "");
  const struct {
    std::string source, target;
    int buffer;
    int status;
    std::string error;
  } cases[] = {
      {dir / "SOURCE.TXT", dir / "T.TXT", 64, 0, "83 Buffer too small"},
      {dir / "MISSING.TXT", dir / "T.TXT", 1024, 1, "53 File not found"},
      {dir / "SOURCE.TXT", dir / "NODIR/T.TXT", 1024, 2, "76 Path not found"},
      {dir / "SOURCE.TXT", full + "/T.TXT", 1024, 2, "67 Directory is full"},
      // Onto itself: refused rather than truncating the source.
      {dir / "SOURCE.TXT", dir / "source.txt", 1024, 2, "75 Access denied"},
  };
  for (const auto& c : cases) {
    const std::string got = WithoutPermissionOverride([&] {
      int status = -1;
      tal::FileCopy(c.source, c.target, c.buffer, status);
      return "status " + std::to_string(status) + ", " + Error();
    });
    EXPECT_EQ(got, "status " + std::to_string(c.status) + ", " + c.error)
        << c.source << " -> " << c.target;
  }
  // None of the failures touches the source or leaves a target.
  EXPECT_EQ(ReadFile(dir / "SOURCE.TXT"), "data");
  EXPECT_FALSE(testkit::Exists(dir / "T.TXT"));
  EXPECT_FALSE(testkit::Exists(full + "/T.TXT"));
}

TEST(FileCopy, FullDiskLeavesNoTargetBehind) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "SOURCE.TXT", std::string(200000, 'd')));
  ASSERT_EQ(::mkdir((dir / "SMALL").c_str(), 0755), 0);
  // 200000 bytes cannot fit in a 64k tmpfs, so a write fails partway.
  const std::string got = InPrivateTmpfs(dir / "SMALL", 0, "size=64k", [&] {
    int status = -1;
    tal::FileCopy(dir / "SOURCE.TXT", dir / "SMALL/TARGET.TXT", 1024, status);
    return "status " + std::to_string(status) + ", " + Error() + ", target " +
           (testkit::Exists(dir / "SMALL/TARGET.TXT") ? "left" : "gone");
  });
  if (got.empty()) GTEST_SKIP() << "no private tmpfs mounts here";
  // The partly written target is removed after the disk-full error.
  EXPECT_EQ(got, "status 2, 61 Disk is full, target gone");
}

TEST(FileCopy, ADeviceTargetIsNeverRemoved) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "SOURCE.TXT", "data"));
  // A private node of the full device, so a fault here cannot touch /dev.
  if (::mknod((dir / "FULL").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make a device node here";
  }
  int status = -1;
  tal::FileCopy(dir / "SOURCE.TXT", dir / "FULL", 1024, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Error(), "61 Disk is full");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "FULL").c_str(), &st), 0);
  // After the failed write the node is still a character device, not removed or replaced.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(CurrentDirectory, ChangeAndReadTheCurrentDirectory) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "wcwork").c_str(), 0755), 0);
  const std::string before = tal::CurrentDir();
  ASSERT_EQ(before.substr(0, 1), "/");
  // The directory is named in upper case and found in lower case.
  tal::ChangeDir(dir / "WCWORK");
  EXPECT_EQ(Error(), kNoError);
  char real[4096];
  // The expected path goes through realpath, because the temporary directory may lie under a
  // symbolic link.
  ASSERT_NE(::realpath((dir / "wcwork").c_str(), real), nullptr);
  EXPECT_EQ(tal::CurrentDir("C"), std::string(real));
  tal::ChangeDir(dir / "NODIR");
  EXPECT_EQ(Error(), "76 Path not found");
  ASSERT_TRUE(WriteFile(dir / "PLAIN", "x"));
  tal::ChangeDir(dir / "PLAIN");
  EXPECT_EQ(Error(), "76 Path not found");
  // The old directory is restored so later tests see the same current directory.
  tal::ChangeDir(before);
  EXPECT_EQ(tal::CurrentDir(), before);
}

TEST(ValidFileName, DosRulesWithSlashAsSeparator) {
  const struct {
    std::string name;
    int valid;
  } cases[] = {
      {"TALLIVOS.CFG", -1},
      {"/home/bbs/wc", -1},
      {"/home/bbs/wc/", 0},  // a directory path ends without its separator
      {"C:/WILDCAT/BULLET1.BBS", -1},
      {"C:BULLET1.BBS", -1},
      {"AB:BULLET1", 0},  // colon after position 2
      {"1:BULLET1", 0},   // colon after something other than a letter
      {"C:", 0},
      {"A.B.C", 0},  // two dots in one element
      {"DIR.X/A.B", -1},
      {".HIDDEN", 0},
      {"DIR/.X", 0},
      {"C:.X", 0},
      {"DIR//X", 0},
      {"DIR\\X", 0},
      {"MY FILE", 0},
      {"A*.TXT", 0},
      {"A?.TXT", 0},
      {"A+B", 0},
      {"A=B", 0},
      {"A;B", 0},
      {"A,B", 0},
      {"A|B", 0},
      {"A<B", 0},
      {"A[B]", 0},
      {"A\"B", 0},
      {std::string("A\tB"), 0},
      {"\x80\x9a.TXT", -1},  // code page 437 letters are fine
      {"", 0},
      {std::string(64, 'A'), -1},
      {std::string(65, 'A'), 0},
  };
  // A number is planted before the checks so the test can show that ValidFileName leaves the error
  // state alone.
  tal::SetDosError(53);
  for (const auto& c : cases) EXPECT_EQ(tal::ValidFileName(c.name), c.valid) << c.name;
  EXPECT_EQ(tal::DosErrorCode(), 53);  // no file operation, error untouched
}

}  // namespace

namespace {

// Planned faults drive the callers' error paths on real files.
TEST(FileFaults, FireOnceOnTheMatchingOperationAndFile) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "ACTIVITY.001", "line one\r\nline two\r\n"));
  ASSERT_TRUE(WriteFile(dir / "OTHER.TXT", "x\r\n"));
  // The fault names "activity" in lower case and the file "ACTIVITY.001" in upper case, so
  // matching ignores case. Skip 1 lets one matching read through and fails the next.
  tal::PlanFileFault({tal::FileOperation::kLineInput, "activity", 1, 57});
  int other = -1;
  int log = -1;
  tal::FileOpenShared(dir / "OTHER.TXT", tal::kAccessRead, tal::kDenyNone, other);
  tal::FileOpenShared(dir / "ACTIVITY.001", tal::kAccessRead, tal::kDenyNone, log);
  EXPECT_EQ(tal::FileLineInput(other, 80), "x");  // another file
  EXPECT_EQ(tal::FileLineInput(log, 80), "line one");  // skipped once
  EXPECT_EQ(tal::FileLineInput(log, 80), "");
  EXPECT_EQ(Error(), "57 Device I/O error");
  // The fault fires only once, so the next read gets the line the failed read did not consume.
  EXPECT_EQ(tal::FileLineInput(log, 80), "line two");  // used up
  EXPECT_EQ(Error(), kNoError);
  tal::FileClose(other);
  tal::FileClose(log);

  // With skip 0 the fault fires on the first matching open.
  tal::PlanFileFault({tal::FileOperation::kOpen, "ACTIVITY", 0, 75});
  tal::FileOpen(dir / "ACTIVITY.001", log);
  EXPECT_EQ(log, -1);
  EXPECT_EQ(Error(), "75 Access denied");

  // An empty name makes the fault match any file.
  tal::PlanFileFault({tal::FileOperation::kClose, "", 0, 52});
  tal::FileOpen(dir / "ACTIVITY.001", log);
  tal::FileClose(log);
  EXPECT_EQ(Error(), "52 Bad file number");
  tal::FileClose(log);  // it was closed all the same
  EXPECT_EQ(Error(), "52 Bad file number");

  tal::PlanFileFault({tal::FileOperation::kSearch, "", 0, 76});
  // A search fault makes FileExists report no match with 76 even though the file exists.
  EXPECT_EQ(tal::FileExists(dir / "OTHER.TXT"), 0);
  EXPECT_EQ(Error(), "76 Path not found");
  tal::PlanFileFault({tal::FileOperation::kDelete, "", 0, 75});
  // Clearing the planned delete fault before it fires lets the delete go through.
  tal::ClearFileFault();
  tal::FileDelete(dir / "OTHER.TXT");
  EXPECT_EQ(Error(), kNoError);
}

TEST(FileFaults, AFailedCopyLeavesNoTarget) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir / "SOURCE.TXT", std::string(5000, 's')));
  // Five blocks of 1024 hold 5000 bytes. Skip 2 lets two blocks through and fails the third with
  // 61.
  tal::PlanFileFault({tal::FileOperation::kCopy, "target", 2, 61});
  int status = -1;
  tal::FileCopy(dir / "SOURCE.TXT", dir / "TARGET.TXT", 1024, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Error(), "61 Disk is full");
  EXPECT_FALSE(testkit::Exists(dir / "TARGET.TXT"));
}

}  // namespace
