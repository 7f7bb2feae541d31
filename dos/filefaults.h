// Planned failures of the file layer, for tests.
//
// A test plans one fault; the next matching operation of the layer fails as
// if the system had refused it, with the planned error number and the
// operation's usual failure result (handle -1, length -1, an empty line and
// so on). The callers' "Error reading ..." and "Error writing ..." paths can
// so be driven against real files without breaking a disk. The fault fires
// once and is then gone. Programs plan no faults, except a stop named in a
// test hook of their own (TALSETUP REINDEX, setup/reindex.h).
#pragma once

#include <string>

namespace tal {

enum class FileOperation {
  kAny,
  kOpen,       // FileOpen, FileOpenShared
  kCreate,     // FileCreate
  kGet,        // FileGet
  kPut,        // FilePut
  kLineInput,  // FileLineInput
  kSeek,       // FileSeek
  kTruncate,   // FileTruncate
  kLength,     // FileLength
  kEof,        // FileEof
  kClose,      // FileClose (the file is closed all the same)
  kDelete,     // FileDelete
  kCopy,       // FileCopy, at its first write (status 2, no target left)
  kSearch,     // FileExists, FileCount, FileSize, ReadDirectory
  kChangeDir,  // ChangeDir
};

struct FileFault {
  FileOperation operation = FileOperation::kAny;
  // Part of the file's name, letters compared without case; "" = any file.
  // Handle operations match the name the handle was opened with; a copy
  // matches its target.
  std::string nameContains;
  int skip = 0;        // matching operations that still succeed first
  int errorNumber = 61;  // the layer's error number to fail with ("Disk is full")
  // Instead of failing, the process stops itself (SIGSTOP) at the operation
  // and, when continued, the operation goes on as usual: a test that kills
  // a program at a known point of its work waits for the stop, then kills.
  bool stopInstead = false;
};

// Plans fault, replacing any fault still pending.
void PlanFileFault(const FileFault& fault);
// Drops a pending fault.
void ClearFileFault();

// For the file layer itself.
namespace faults {
// True when the pending fault matches; it is then used up and the error
// number is set.
bool Fires(FileOperation operation, const std::string& name);
// The names the layer's open handles were opened with.
void RememberHandle(int handle, const std::string& name);
void ForgetHandle(int handle);
std::string HandleName(int handle);
}  // namespace faults

}  // namespace tal
