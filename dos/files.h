// File and directory operations of the console and file layer.
//
// Every file and directory operation clears the layer's error number when it
// starts and sets it to a number of the error table when it fails, so a caller
// tests DosErrorFlag() (or the handle -1) right after the call and reports
// with ErrorText(DosErrorCode()). Nothing here ever ends the program.
//
// Names follow the DOS rules of the board on a Linux file system: "/" is the
// path separator; a name is taken exactly when such an entry exists, else the
// single entry of that directory whose name matches without regard to case
// (each path element is resolved that way). Wildcard patterns use DOS
// 8.3 matching ("?" one character, "*" the rest of the base name or of the
// extension, letters compared without case) and match regular files only.
//
// Flags are -1 for true and 0 for false. Handles are file descriptors of 5 or
// more; 0-4 are the standard devices, -1 marks a failed open.
#pragma once

#include <string>
#include <vector>

namespace tal {

// Error numbers of the layer (the ones the programs test by number).
inline constexpr int kErrBadFileNumber = 52;
inline constexpr int kErrFileNotFound = 53;
inline constexpr int kErrDiskFull = 61;
inline constexpr int kErrInputPastEnd = 62;
inline constexpr int kErrBadFilename = 64;
inline constexpr int kErrAccessDenied = 75;
inline constexpr int kErrPathNotFound = 76;
inline constexpr int kErrInvalidParameter = 82;
inline constexpr int kErrBufferTooSmall = 83;
inline constexpr int kErrUndefined = 127;

// The access and share modes of FileOpenShared, by the numbers DOS gives
// them. The share modes are accepted; Linux does not enforce them.
inline constexpr int kAccessRead = 0;
inline constexpr int kAccessWrite = 1;
inline constexpr int kAccessReadWrite = 2;
inline constexpr int kShareCompatibility = 0;
inline constexpr int kDenyAll = 1;
inline constexpr int kDenyWrite = 2;
inline constexpr int kDenyRead = 3;
inline constexpr int kDenyNone = 4;

// Opens an existing file for reading and writing; handle -1 on failure.
void FileOpen(const std::string& name, int& handle);
// Opens with one of the access modes and one of the share modes above. Any
// other number: "Invalid parameter". handle -1 on failure.
void FileOpenShared(const std::string& name, int access, int share, int& handle);
// Closes handle; handles 0-4 are refused with "Bad file number".
void FileClose(int handle);

// Owns one handle of the layer. A handle still open when the guard goes is
// closed then, and an error number already set stays as it was: the failure
// that made the caller give up keeps its number for the caller's message
// (with none set, the close's own result is left). Close() closes at once
// when the close's own result matters.
class FileHandle {
 public:
  FileHandle() = default;
  // FileOpen: an existing file for reading and writing.
  explicit FileHandle(const std::string& name);
  // FileOpenShared.
  FileHandle(const std::string& name, int access, int share);
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // False when the open failed (the error number tells why).
  bool IsOpen() const { return handle_ != -1; }
  // The layer's handle, -1 when none is held.
  int handle() const { return handle_; }
  // FileClose now: the error number is the close's own, and true when it
  // is 0. Without a handle there is nothing to close: true, and the error
  // number is left alone.
  bool Close();

 private:
  void CloseKeepingError();

  int handle_ = -1;
};
// Creates the file, or truncates an existing one, and closes it again.
void FileCreate(const std::string& name);
// Reads buffer.size() bytes into buffer. Bytes read are stored from the start
// of buffer even when fewer came ("Input past end"); the rest is unchanged.
// An empty buffer fails with "Buffer too small".
void FileGet(int handle, std::string& buffer);
// Writes the whole of buffer; empty fails with "Buffer too small", a short
// write with "Disk is full".
void FilePut(int handle, const std::string& buffer);
// Moves to offset bytes from the start; handle 0 fails with "Bad file number".
void FileSeek(int handle, long offset);
// Cuts the file at the current position: the bytes after it are gone (as a
// DOS write of zero bytes does). Handle 0 fails with "Bad file number".
void FileTruncate(int handle);
// Length of the open file, position unchanged; -1 on failure.
long FileLength(int handle);
// -1 at end of file, else 0 (-1 also on failure).
int FileEof(int handle);
// The next line, without its CR LF and without a Ctrl-Z that ends it.
// A line must be shorter than bufferLength: a longer one gives its first
// bufferLength bytes and "Buffer too small". At the end of the file the
// result is "" with "Input past end"; bufferLength < 1 gives "Buffer too small".
std::string FileLineInput(int handle, int bufferLength);
// The same with the buffer's length as the limit.
std::string FileLineInput(int handle, const std::string& buffer);
// -1 when at least one regular file matches pattern (wildcards allowed), else 0.
// A miss on a plain name leaves the error number 0; a miss on a wildcard
// pattern sets "File not found".
int FileExists(const std::string& pattern);
// Number of regular files matching pattern; no match gives 0 and no error.
int FileCount(const std::string& pattern);
// Size of the first matching file (in name order); -1 on failure.
long FileSize(const std::string& pattern);
// Deletes one file.
void FileDelete(const std::string& name);
// Writes the file's data and size through to the disk (fsync), so that it
// is there after a power cut from now on.
void FileSync(const std::string& name);
// Gives the file oldName the name newName, replacing a file of that name in
// one step (both in one directory tree of one file system; a file across
// file systems is "Rename across disks"); the directory is synced after, so
// the new name survives a power cut. This is how every file of the system is
// replaced (a table rebuilt, the configuration, a saved text): the new file
// takes over the owner, group and mode of the one it replaces, so that a
// step run as root leaves the board's user able to open it as before (an
// owner that cannot be given, without root, stays the caller's).
void FileRename(const std::string& oldName, const std::string& newName);
// Copies source onto target through a buffer of bufferLength bytes (more than
// 64). status: 0 buffer refused, 1 source could not be opened, 2 target step
// reached; a successful copy ends with status 2 and error number 0. A copy
// that fails while writing leaves no target behind. Target gets source's
// modification time.
void FileCopy(const std::string& source, const std::string& target, int bufferLength,
              int& status);
// The same with the buffer's length as bufferLength.
void FileCopy(const std::string& source, const std::string& target, const std::string& buffer,
              int& status);
// names[0] holds the pattern; names[1], names[2], ... receive the
// matching file names (no path, in name order), each padded with blanks to
// the element's former length. Each receiving element must exist and be at
// least 12 characters long, else "Buffer too small" and the listing stops
// (the caller sizes the array from FileCount and fills it with 12 blanks).
// No match at all: "File not found".
void ReadDirectory(std::vector<std::string>& names);
// Makes path the current directory.
void ChangeDir(const std::string& path);
// The current directory as an absolute path (it starts with "/"); the drive
// argument is accepted for compatibility and ignored. "" on failure.
std::string CurrentDir(const std::string& drive = "");
// -1 when name is a well-formed path and file name by the DOS rules, with "/"
// as the element separator; else 0. No file system access; error untouched.
int ValidFileName(const std::string& name);

// Error operations.
int DosErrorFlag();          // -1 when the error number is not 0
int DosErrorCode();          // the error number
void SetDosError(int number);
std::string ErrorText(int number);  // the table's text, else "Undefined error"

}  // namespace tal
