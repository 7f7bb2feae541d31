#include "dos/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/doserrors.h"
#include "dos/dosnames.h"
#include "dos/filefaults.h"

namespace tal {
namespace {

// Handles 0-4 are the standard devices; files the layer opens get 5 or more.
constexpr int kFirstFileHandle = 5;
// A name longer than the system's path limit cannot be passed to it.
constexpr std::size_t kMaxNameLength = PATH_MAX - 1;
// FileCopy refuses buffers of this length or less.
constexpr int kMinCopyBuffer = 64;
constexpr char kCtrlZ = 26;

// An owned file descriptor, closed when the object goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports the errno of a failed close (0 when it worked).
  int Close() {
    int err = 0;
    if (fd_ >= 0 && ::close(fd_) != 0) err = errno;
    fd_ = -1;
    return err;
  }
  void Reset() { Close(); }

 private:
  int fd_;
};

void Clear() { SetDosError(0); }

void Fail(int condition) { SetCondition(condition); }

void FailErrno(int err, const std::string& path = "") { SetCondition(ConditionForErrno(err, path)); }

// Checks a name argument: empty, NUL bytes or beyond the system's limit fail
// with "Bad filename".
bool NameUsable(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength || name.find('\0') != std::string::npos) {
    Fail(kCondBadName);
    return false;
  }
  return true;
}

// Reads until n bytes came, the file ended, or a failure (err set).
std::size_t ReadFully(int fd, char* data, std::size_t n, int& err) {
  err = 0;
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd, data + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Writes until n bytes went, nothing more fits, or a failure (err set).
std::size_t WriteFully(int fd, const char* data, std::size_t n, int& err) {
  err = 0;
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = ::write(fd, data + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  }
  return done;
}

// The condition for a write that stopped after `written` bytes: a write that
// got some bytes out, or ran out of room, is the short-write condition.
int ShortWriteCondition(std::size_t written, int err) {
  if (written > 0 || err == 0) return kCondShortWrite;
  return ConditionForErrno(err);
}

// Moves fd to a handle number of 5 or more, so that the standard device
// numbers never name one of the layer's files.
int LiftHandle(int fd) {
  if (fd >= kFirstFileHandle) return fd;
  Descriptor low(fd);
  return ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstFileHandle);
}

// Opens an existing file for the layer; -1 with the error number set. DOS
// does not open directories as files, so neither does the layer.
int OpenExisting(const std::string& name, int flags) {
  const std::string path = ResolveName(name);
  if (faults::Fires(FileOperation::kOpen, path)) return -1;
  Descriptor fd(::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    FailErrno(errno, path);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    FailErrno(errno);
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    Fail(kCondAccessDenied);
    return -1;
  }
  const int handle = LiftHandle(fd.Release());
  if (handle < 0) {
    FailErrno(errno);
    return -1;
  }
  return handle;
}

// Opens a file for the caller to keep, noting its name for planned faults.
int OpenHandle(const std::string& name, int flags) {
  const int handle = OpenExisting(name, flags);
  if (handle >= 0) faults::RememberHandle(handle, ResolveName(name));
  return handle;
}

// Creates or truncates path for writing. A refused create is looked at the
// way DOS did: no such file means the directory could take no entry, an
// existing read-only file is a read-only conflict.
int CreateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd >= 0) {
    const int handle = LiftHandle(fd);
    if (handle < 0) FailErrno(errno);
    return handle;
  }
  const int err = errno;
  if (err == EACCES || err == EPERM || err == EISDIR) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      Fail(kCondCreateNoFile);
    } else if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
      Fail(kCondReadOnly);
    } else {
      Fail(kCondAccessDenied);
    }
    return -1;
  }
  FailErrno(err, path);
  return -1;
}

// Where the directory listing operations stand after a search.
struct SearchResult {
  bool ok = false;  // false: the error number is set already
  std::vector<std::string> names;
  std::string directory;
};

// Lists the regular files matching pattern. A missing or unreadable directory
// fails; finding nothing is left to the caller.
SearchResult Search(const std::string& pattern) {
  SearchResult result;
  if (!NameUsable(pattern)) return result;
  const PatternParts split = SplitPattern(pattern);
  if (faults::Fires(FileOperation::kSearch, split.directory + split.pattern)) return result;
  MatchList list = ListMatches(split);
  if (list.error != 0) {
    Fail(list.error == ENOENT || list.error == ENOTDIR ? kCondPathNotFound
                                                       : ConditionForErrno(list.error));
    return result;
  }
  result.ok = true;
  result.names = std::move(list.names);
  result.directory = split.directory;
  return result;
}

}  // namespace

void FileOpen(const std::string& name, int& handle) {
  Clear();
  handle = -1;
  if (!NameUsable(name)) return;
  handle = OpenHandle(name, O_RDWR);
}

void FileOpenShared(const std::string& name, int access, int share, int& handle) {
  Clear();
  handle = -1;
  if (!NameUsable(name)) return;
  if (access < 0 || access > 2 || share < 0 || share > 4) {
    Fail(kCondBadParameter);
    return;
  }
  // The sharing modes have no Linux counterpart for plain files: every open
  // behaves as "deny none", which is the mode the programs use for files
  // that several nodes share.
  static constexpr int kAccessFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  handle = OpenHandle(name, kAccessFlags[access]);
}

void FileClose(int handle) {
  Clear();
  if (handle < kFirstFileHandle) {
    Fail(kCondBadHandle);
    return;
  }
  const std::string name = faults::HandleName(handle);
  faults::ForgetHandle(handle);
  const int result = ::close(handle);
  const int err = errno;
  if (faults::Fires(FileOperation::kClose, name)) return;
  if (result != 0 && err != EINTR) FailErrno(err);
}

FileHandle::FileHandle(const std::string& name) { FileOpen(name, handle_); }

FileHandle::FileHandle(const std::string& name, int access, int share) {
  FileOpenShared(name, access, share, handle_);
}

FileHandle::~FileHandle() { CloseKeepingError(); }

FileHandle::FileHandle(FileHandle&& other) noexcept : handle_(other.handle_) {
  other.handle_ = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    CloseKeepingError();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

bool FileHandle::Close() {
  if (handle_ == -1) return true;
  const int handle = handle_;
  handle_ = -1;
  FileClose(handle);
  return DosErrorFlag() == 0;
}

void FileHandle::CloseKeepingError() {
  if (handle_ == -1) return;
  const int earlier = DosErrorCode();
  Close();
  if (earlier != 0) SetDosError(earlier);
}

void FileCreate(const std::string& name) {
  Clear();
  if (!NameUsable(name)) return;
  const std::string path = ResolveName(name);
  if (faults::Fires(FileOperation::kCreate, path)) return;
  Descriptor fd(CreateFile(path));
  if (fd.get() < 0) return;
  if (const int err = fd.Close(); err != 0) FailErrno(err);
}

void FileGet(int handle, std::string& buffer) {
  Clear();
  if (buffer.empty()) {
    Fail(kCondBufferTooSmall);
    return;
  }
  if (faults::Fires(FileOperation::kGet, faults::HandleName(handle))) return;
  int err = 0;
  const std::size_t got = ReadFully(handle, buffer.data(), buffer.size(), err);
  if (err != 0) {
    FailErrno(err);
  } else if (got < buffer.size()) {
    Fail(kCondShortRead);
  }
}

void FilePut(int handle, const std::string& buffer) {
  Clear();
  if (buffer.empty()) {
    Fail(kCondBufferTooSmall);
    return;
  }
  if (faults::Fires(FileOperation::kPut, faults::HandleName(handle))) return;
  int err = 0;
  const std::size_t put = WriteFully(handle, buffer.data(), buffer.size(), err);
  if (put < buffer.size()) Fail(ShortWriteCondition(put, err));
}

void FileSeek(int handle, long offset) {
  Clear();
  if (handle == 0) {
    Fail(kCondBadHandle);
    return;
  }
  if (faults::Fires(FileOperation::kSeek, faults::HandleName(handle))) return;
  if (::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) FailErrno(errno);
}

void FileTruncate(int handle) {
  Clear();
  if (handle == 0) {
    Fail(kCondBadHandle);
    return;
  }
  if (faults::Fires(FileOperation::kTruncate, faults::HandleName(handle))) return;
  const off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(handle, position) != 0) FailErrno(errno);
}

long FileLength(int handle) {
  Clear();
  if (faults::Fires(FileOperation::kLength, faults::HandleName(handle))) return -1;
  struct stat st {};
  if (::fstat(handle, &st) != 0) {
    FailErrno(errno);
    return -1;
  }
  return static_cast<long>(st.st_size);
}

int FileEof(int handle) {
  Clear();
  if (faults::Fires(FileOperation::kEof, faults::HandleName(handle))) return -1;
  struct stat st {};
  if (::fstat(handle, &st) != 0) {
    FailErrno(errno);
    return -1;
  }
  const off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position < 0) {
    FailErrno(errno);
    return -1;
  }
  return position >= st.st_size ? -1 : 0;
}

std::string FileLineInput(int handle, int bufferLength) {
  Clear();
  if (bufferLength < 1) {
    Fail(kCondBufferTooSmall);
    return {};
  }
  if (faults::Fires(FileOperation::kLineInput, faults::HandleName(handle))) return {};
  const off_t start = ::lseek(handle, 0, SEEK_CUR);
  if (start < 0) {
    FailErrno(errno);
    return {};
  }
  std::string bytes(static_cast<std::size_t>(bufferLength), '\0');
  int err = 0;
  const std::size_t got = ReadFully(handle, bytes.data(), bytes.size(), err);
  if (err != 0) {
    FailErrno(err);
    return {};
  }
  if (got == 0) {
    Fail(kCondShortRead);
    return {};
  }
  bytes.resize(got);
  std::string line;
  if (const auto cr = bytes.find('\r'); cr != std::string::npos) {
    line = bytes.substr(0, cr);
    // The next line starts after the CR and the LF that follows it. A CR
    // without an LF loses no byte of the next line.
    off_t next = start + static_cast<off_t>(cr) + 1;
    char after = 0;
    if (cr + 1 < got) {
      after = bytes[cr + 1];
    } else if (::pread(handle, &after, 1, next) != 1) {
      after = 0;
    }
    if (after == '\n') ++next;
    if (::lseek(handle, next, SEEK_SET) < 0) {
      FailErrno(errno);
      return {};
    }
  } else {
    line = std::move(bytes);
    if (got == static_cast<std::size_t>(bufferLength)) Fail(kCondBufferTooSmall);
  }
  if (!line.empty() && line.back() == kCtrlZ) line.pop_back();
  return line;
}

std::string FileLineInput(int handle, const std::string& buffer) {
  return FileLineInput(handle, static_cast<int>(std::min<std::size_t>(buffer.size(), INT_MAX)));
}

int FileExists(const std::string& pattern) {
  Clear();
  const SearchResult found = Search(pattern);
  if (!found.ok) return 0;
  if (found.names.empty()) {
    // DOS reports a missed plain name as "file not found", which the layer
    // lets pass, and a missed pattern as "no more files", which it keeps.
    if (HasWildcards(SplitPattern(pattern).pattern)) Fail(kCondNoMoreFiles);
    return 0;
  }
  return -1;
}

int FileCount(const std::string& pattern) {
  Clear();
  const SearchResult found = Search(pattern);
  return found.ok ? static_cast<int>(found.names.size()) : 0;
}

long FileSize(const std::string& pattern) {
  Clear();
  const SearchResult found = Search(pattern);
  if (!found.ok) return -1;
  if (found.names.empty()) {
    Fail(HasWildcards(SplitPattern(pattern).pattern) ? kCondNoMoreFiles : kCondFileNotFound);
    return -1;
  }
  struct stat st {};
  const std::string path = found.directory + found.names.front();
  if (::stat(path.c_str(), &st) != 0) {
    FailErrno(errno, path);
    return -1;
  }
  return static_cast<long>(st.st_size);
}

void FileDelete(const std::string& name) {
  Clear();
  if (!NameUsable(name)) return;
  const std::string path = ResolveName(name);
  if (faults::Fires(FileOperation::kDelete, path)) return;
  if (::unlink(path.c_str()) != 0) FailErrno(errno, path);
}

void FileSync(const std::string& name) {
  Clear();
  if (!NameUsable(name)) return;
  Descriptor fd(OpenExisting(name, O_RDONLY));
  if (fd.get() < 0) return;
  if (::fsync(fd.get()) != 0) FailErrno(errno);
}

void FileRename(const std::string& oldName, const std::string& newName) {
  Clear();
  if (!NameUsable(oldName) || !NameUsable(newName)) return;
  const std::string from = ResolveName(oldName);
  const std::string to = ResolveName(newName);
  struct stat replaced {};
  if (::stat(to.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
    // Best effort: a user who is not root can give no other owner, and the
    // replacement is still the file the caller meant to write.
    if (::chown(from.c_str(), replaced.st_uid, replaced.st_gid) != 0) {
      (void)::chown(from.c_str(), static_cast<uid_t>(-1), replaced.st_gid);
    }
    (void)::chmod(from.c_str(), replaced.st_mode & 07777);
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    // A missing element is reported of the name it is missing from.
    const int err = errno;
    FailErrno(err, ::access(from.c_str(), F_OK) == 0 ? to : from);
    return;
  }
  // The entry itself is in the directory: sync it too, or a power cut can
  // bring back the old name.
  const std::size_t slash = to.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : to.substr(0, slash + 1);
  Descriptor d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() >= 0) ::fsync(d.get());
}

void FileCopy(const std::string& source, const std::string& target, int bufferLength,
              int& status) {
  Clear();
  status = 0;
  if (bufferLength <= kMinCopyBuffer) {
    Fail(kCondBufferTooSmall);
    return;
  }
  status = 1;
  if (!NameUsable(source)) return;
  Descriptor in(OpenExisting(source, O_RDONLY));
  if (in.get() < 0) return;
  struct stat sourceStat {};
  if (::fstat(in.get(), &sourceStat) != 0) {
    FailErrno(errno);
    return;
  }

  status = 2;
  if (!NameUsable(target)) return;
  const std::string targetPath = ResolveName(target);
  // Creating the source as its own target would truncate it before a byte
  // is read: refuse, as DOS file sharing refused a second open.
  if (struct stat targetStat {}; ::stat(targetPath.c_str(), &targetStat) == 0 &&
                                 targetStat.st_dev == sourceStat.st_dev &&
                                 targetStat.st_ino == sourceStat.st_ino) {
    Fail(kCondAccessDenied);
    return;
  }
  Descriptor out(CreateFile(targetPath));
  if (out.get() < 0) return;
  struct stat createdStat {};
  // Only a regular file is removed after a failed copy; a device named as
  // the target (say /dev/null) stays.
  const bool removable = ::fstat(out.get(), &createdStat) == 0 && S_ISREG(createdStat.st_mode);

  std::string buffer(static_cast<std::size_t>(bufferLength), '\0');
  int condition = 0;
  for (;;) {
    int err = 0;
    const std::size_t got = ReadFully(in.get(), buffer.data(), buffer.size(), err);
    if (err != 0) {
      condition = ConditionForErrno(err);
      break;
    }
    if (got == 0) break;
    if (faults::Fires(FileOperation::kCopy, targetPath)) {
      condition = -1;  // the error number is set already
      break;
    }
    const std::size_t put = WriteFully(out.get(), buffer.data(), got, err);
    if (put < got) {
      condition = ShortWriteCondition(put, err);
      break;
    }
  }
  if (condition == 0) {
    const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    ::futimens(out.get(), times);
  }
  if (const int err = out.Close(); err != 0 && condition == 0) {
    condition = err == ENOSPC || err == EDQUOT ? kCondShortWrite : ConditionForErrno(err);
  }
  if (condition != 0) {
    // No partial copy stays behind, whatever stopped the copy.
    if (removable) ::unlink(targetPath.c_str());
    if (condition > 0) Fail(condition);
  }
}

void FileCopy(const std::string& source, const std::string& target, const std::string& buffer,
              int& status) {
  FileCopy(source, target, static_cast<int>(std::min<std::size_t>(buffer.size(), INT_MAX)),
           status);
}

void ReadDirectory(std::vector<std::string>& names) {
  Clear();
  if (names.empty()) {
    Fail(kCondBadName);
    return;
  }
  const SearchResult found = Search(names[0]);
  if (!found.ok) return;
  if (found.names.empty()) {
    Fail(kCondNoMoreFiles);
    return;
  }
  constexpr std::size_t kMinElement = 12;
  for (std::size_t i = 0; i < found.names.size(); ++i) {
    const std::size_t slot = i + 1;
    if (slot >= names.size() || names[slot].size() < kMinElement) {
      Fail(kCondBufferTooSmall);
      return;
    }
    std::string entry = found.names[i];
    if (entry.size() < names[slot].size()) entry.resize(names[slot].size(), ' ');
    names[slot] = std::move(entry);
  }
}

void ChangeDir(const std::string& path) {
  Clear();
  if (!NameUsable(path)) return;
  const std::string resolved = ResolveName(path);
  if (faults::Fires(FileOperation::kChangeDir, resolved)) return;
  if (::chdir(resolved.c_str()) != 0) {
    const int err = errno;
    Fail(err == ENOENT ? kCondPathNotFound : ConditionForErrno(err));
  }
}

std::string CurrentDir(const std::string& /*drive*/) {
  Clear();
  std::string dir(PATH_MAX, '\0');
  if (::getcwd(dir.data(), dir.size()) == nullptr) {
    FailErrno(errno);
    return {};
  }
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

}  // namespace tal
