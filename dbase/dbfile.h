// The files of the dBASE layer: a descriptor with whole reads and writes at
// an offset, and the POSIX advisory locks of the shared mode.
//
// The locks are open-file-description locks (F_OFD_SETLKW) over the whole
// file: they belong to the open file, not to the process, so two handles of
// one process on the same file exclude each other like two processes do, and
// closing one descriptor never drops the locks held through another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tal {

// Test hook: while set, every write and truncation of a DbFile fails, so the
// tests can follow the layer's error paths (close levels, failed flushes).
void SetWriteFailureForTests(bool fail);

class DbFile {
 public:
  DbFile() = default;
  ~DbFile();
  DbFile(DbFile&& other) noexcept;
  DbFile& operator=(DbFile&& other) noexcept;
  DbFile(const DbFile&) = delete;
  DbFile& operator=(const DbFile&) = delete;

  // Opens for reading and writing, or for reading alone when writing is not
  // permitted. Returns a layer status (kDbFileNotFound, kDbCannotOpen).
  int Open(const std::string& path);
  // Opens the file for reading and writing, creating it when missing. It is
  // not truncated here: a caller in shared mode truncates under its lock.
  int Create(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  bool Writable() const { return writable_; }
  // Closes the descriptor; kDbWriteError when the system reports a failure.
  int Close();

  // Whole reads and writes; kDbReadError / kDbWriteError otherwise (a read
  // past the end of the file is a short read and therefore an error).
  int ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;
  int WriteAt(std::uint64_t offset, const void* buffer, std::size_t size);
  // Bytes readable at offset (short at the end of the file), or -1.
  long long ReadSome(std::uint64_t offset, void* buffer, std::size_t size) const;
  int Size(std::uint64_t& size) const;
  int Truncate(std::uint64_t size);
  // Device and inode, the order in which several locks are taken.
  std::uint64_t Identity() const;

  // Whole-file advisory lock: shared (read) or exclusive (write); waits.
  // kDbCannotLock when the file system does not support locks. On a file
  // system that is not one of this machine's own (a network file system,
  // FUSE), once it has the lock the file's pages cached on this machine are
  // dropped, and from the first lock on Size asks the file system's server;
  // Unlock first writes what was written under the lock through to the
  // server: what another machine wrote under its lock is what the holder
  // reads.
  int Lock(bool exclusive);
  void Unlock();

 private:
  int fd_ = -1;
  bool writable_ = false;
  bool shared_ = false;  // locked at least once: the file is shared
  bool remote_ = false;  // and not on a local file system (found at the first lock)
  bool written_ = false; // written since the lock was taken
};

}  // namespace tal
