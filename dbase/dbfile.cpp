#include "dbase/dbfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <utility>

#include "dbase/dbase.h"

namespace tal {

namespace {

std::atomic<bool> gFailWrites{false};

// Whether fd's file lies on a file system of this machine's own disks or
// memory, where every process sees the same pages: the kernel's page cache
// is the file. Any other (a network file system, FUSE, one not known here)
// is treated as shared between machines.
bool OnLocalFileSystem(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0x858458F6UL:  // ramfs
    case 0x794C7630UL:  // overlayfs
    case 0xF2F52010UL:  // f2fs
    case 0x3153464AUL:  // jfs
    case 0x52654973UL:  // reiserfs
    case 0x2FC12FC1UL:  // zfs
      return true;
    default:
      return false;
  }
}

int OpenStatus(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kDbFileNotFound;
    default:
      return kDbCannotOpen;
  }
}

}  // namespace

void SetWriteFailureForTests(bool fail) { gFailWrites = fail; }

DbFile::~DbFile() {
  if (fd_ >= 0) ::close(fd_);
}

DbFile::DbFile(DbFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      writable_(other.writable_),
      shared_(other.shared_),
      remote_(other.remote_),
      written_(other.written_) {}

DbFile& DbFile::operator=(DbFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    writable_ = other.writable_;
    shared_ = other.shared_;
    remote_ = other.remote_;
    written_ = other.written_;
  }
  return *this;
}

int DbFile::Open(const std::string& path) {
  if (fd_ >= 0) return kDbAlreadyOpen;
  // Reading a record must not also write the file's access time: without
  // O_NOATIME every read of a table updates its inode. Only the file's owner
  // may ask for that (EPERM otherwise), so the open is tried again without.
  const auto openAs = [&path](int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), flags | O_CLOEXEC);
    return fd;
  };
  fd_ = openAs(O_RDWR);
  writable_ = fd_ >= 0;
  if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd_ = openAs(O_RDONLY);
  }
  if (fd_ < 0) return OpenStatus(errno);
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return kDbCannotOpen;
  }
  return kDbOk;
}

int DbFile::Create(const std::string& path) {
  if (fd_ >= 0) return kDbAlreadyOpen;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return OpenStatus(errno);
  writable_ = true;
  return kDbOk;
}

int DbFile::Close() {
  if (fd_ < 0) return kDbOk;
  const int rc = ::close(std::exchange(fd_, -1));
  return rc == 0 ? kDbOk : kDbWriteError;
}

int DbFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
  const long long got = ReadSome(offset, buffer, size);
  return got == static_cast<long long>(size) ? kDbOk : kDbReadError;
}

long long DbFile::ReadSome(std::uint64_t offset, void* buffer, std::size_t size) const {
  if (fd_ < 0) return -1;
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

int DbFile::WriteAt(std::uint64_t offset, const void* buffer, std::size_t size) {
  if (fd_ < 0 || !writable_ || gFailWrites) return kDbWriteError;
  written_ = true;
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, in + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return kDbWriteError;
    }
    if (n == 0) return kDbWriteError;
    done += static_cast<std::size_t>(n);
  }
  return kDbOk;
}

int DbFile::Size(std::uint64_t& size) const {
  if (fd_ < 0) return kDbReadError;
  if (shared_ && remote_) {
    // A network file system's client keeps a file's attributes for a while
    // (MooseFS's mfsmount a second): the size another machine's process
    // has just grown the file to must be asked of the server.
    struct statx sx {};
    if (::statx(fd_, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &sx) == 0 &&
        (sx.stx_mask & STATX_SIZE) != 0) {
      size = sx.stx_size;
      return kDbOk;
    }
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return kDbReadError;
  size = static_cast<std::uint64_t>(st.st_size);
  return kDbOk;
}

int DbFile::Truncate(std::uint64_t size) {
  if (fd_ < 0 || !writable_ || gFailWrites) return kDbWriteError;
  written_ = true;
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? kDbOk : kDbWriteError;
}

std::uint64_t DbFile::Identity() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return (static_cast<std::uint64_t>(st.st_dev) << 40) ^ static_cast<std::uint64_t>(st.st_ino);
}

int DbFile::Lock(bool exclusive) {
  if (fd_ < 0) return kDbNotOpen;
  struct flock fl {};
  // A read-only descriptor cannot hold a write lock; it never writes anyway.
  fl.l_type = static_cast<short>((exclusive && writable_) ? F_WRLCK : F_RDLCK);
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  fl.l_pid = 0;
  while (::fcntl(fd_, F_OFD_SETLKW, &fl) != 0) {
    if (errno == EINTR) continue;
    if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS) {
      return kDbCannotLock;
    }
    return kDbLockFailed;
  }
  // Holding the lock must mean seeing the other holders' last writes. On a
  // network file system the pages this machine read before may be older
  // than what another machine wrote under its lock since: the client
  // checks them against the server only now and then. Dropping the file's
  // cached pages makes every read after the lock come from the server.
  // Only the shared mode locks, and a local disk, whose page cache every
  // process shares, needs none of it.
  if (!shared_) remote_ = !OnLocalFileSystem(fd_);
  shared_ = true;
  written_ = false;
  if (remote_) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
  return kDbOk;
}

void DbFile::Unlock() {
  if (fd_ < 0) return;
  // On a network file system what was written under the lock may still wait
  // in this machine's cache (the client writes back when it likes): it must
  // reach the server before another machine can take the lock and read.
  if (remote_ && written_) ::fdatasync(fd_);
  written_ = false;
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  fl.l_pid = 0;
  while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
  }
}

}  // namespace tal
