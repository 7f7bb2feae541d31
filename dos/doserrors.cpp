#include "dos/doserrors.h"

#include <cerrno>
#include <span>
#include <sys/stat.h>

#include "dos/files.h"

namespace tal {
namespace {

int errorNumber = 0;

struct ErrorEntry {
  int number;
  const char* text;
};

// Error number to text. Numbers absent from the table read "Undefined error".
constexpr ErrorEntry kErrorTexts[] = {
    {7, "Out of memory"},
    {14, "Out of string space"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file number"},
    {53, "File not found"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {61, "Disk is full"},
    {62, "Input past end"},
    {64, "Bad filename"},
    {67, "Directory is full"},
    {68, "Device unavailable"},
    {70, "Write protect violation"},
    {71, "Drive not ready"},
    {72, "Disk media error"},
    {73, "Network not installed"},
    {74, "Rename across disks"},
    {75, "Access denied"},
    {76, "Path not found"},
    {77, "Invalid drive spec"},
    {78, "Too many handles"},
    {79, "Bad FAT image"},
    {80, "Invalid time data"},
    {81, "Invalid date data"},
    {82, "Invalid parameter"},
    {83, "Buffer too small"},
    {84, "Current directory renamed"},
    {85, "Locking conflict"},
    {86, "Sharing conflict"},
    {87, "Read-only conflict"},
    {100, "Insufficient number of elements"},
};
constexpr const char* kUndefinedText = "Undefined error";

// Condition code (index) to error number. 127 is the undefined error.
constexpr int kConditionNumbers[34] = {
    0,                                      // 0 no error
    127,                                    // 1 invalid function
    53,                                     // 2 file not found
    76,                                     // 3 path not found
    78,                                     // 4 too many open files
    75,                                     // 5 access denied
    52,                                     // 6 invalid handle
    127, 127, 127, 127, 127, 127, 127, 127, // 7-14 other DOS errors
    77,                                     // 15 invalid drive
    75,                                     // 16 removing the current directory
    74,                                     // 17 not same device
    53,                                     // 18 no more files
    64,                                     // 19 empty or overlong name
    58,                                     // 20 file already exists
    61,                                     // 21 short write
    67,                                     // 22 create failed, no such file
    62,                                     // 23 short read
    80,                                     // 24 invalid time
    81,                                     // 25 invalid date
    82,                                     // 26 mode out of range
    83,                                     // 27 buffer empty or too short
    84,                                     // 28 current directory renamed
    73,                                     // 29 network not installed
    85,                                     // 30 lock violation
    86,                                     // 31 sharing violation
    87,                                     // 32 create on a read-only file
    127,                                    // 33 anything else
};

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory part of path, "." when it has none.
std::string DirectoryOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

}  // namespace

int ErrorNumberForCondition(int condition) {
  if (condition < 0) return 127;
  if (condition > 33) condition = 33;
  return kConditionNumbers[condition];
}

void SetCondition(int condition) { errorNumber = ErrorNumberForCondition(condition); }

int ConditionForErrno(int err, const std::string& path) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      if (!path.empty() && !IsDirectory(DirectoryOf(path))) return kCondPathNotFound;
      return kCondFileNotFound;
    case ENOTDIR:
      return kCondPathNotFound;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:  // DOS refuses to open or remove a directory as a file
      return kCondAccessDenied;
    case EBADF:
      return kCondBadHandle;
    case EXDEV:
      return 17;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kCondShortWrite;
    case EROFS:
      return kCondReadOnly;
    default:
      return kCondUndefined;
  }
}

int DosErrorFlag() { return errorNumber != 0 ? -1 : 0; }

int DosErrorCode() { return errorNumber; }

void SetDosError(int number) { errorNumber = number; }

std::string ErrorText(int number) {
  for (const ErrorEntry& entry : std::span(kErrorTexts)) {
    if (entry.number == number) return entry.text;
  }
  return kUndefinedText;
}

}  // namespace tal
