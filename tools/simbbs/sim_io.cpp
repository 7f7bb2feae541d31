/*
 * Wraps POSIX file calls for the simulation: whole-file reads, whole-file replacement by rename,
 * appends under a lock, and writes at an offset. It also has the length-prefixed field helpers and
 * the string utilities used to build and parse fixed-layout records. The writers return an error
 * text built from errno, or "" on success, and retry calls that a signal interrupts. Fd closes its
 * descriptor on every return path.
 */
#include "tools/simbbs/sim_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace tal::simbbs::io {
namespace {

// An open file descriptor, closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the close's own failure.
  bool Close() {
    // Clearing fd_ before the close keeps the destructor from closing the same descriptor a second
    // time.
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// This must run before any other call that can change errno, which is why the callers build the
// error text before unlink.
std::string Failure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that makes no progress would loop forever, so it is reported as a full device, which
    // gives Failure a meaningful reason to print.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadWhole(const std::string& path) {
  // A missing file and an unreadable file both give nullopt.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::string WriteWhole(const std::string& path, const std::string& bytes, bool executable) {
  // The process id in the temporary name keeps writers in different processes off each other's
  // temporary files. The rename then swaps the whole file in at once, so a reader sees either the
  // old bytes or the new ones.
  std::string temp = path + ".new" + std::to_string(::getpid());
  {
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, executable ? 0755 : 0644));
    if (fd.get() < 0) return Failure("cannot create", temp);
    // Close is checked because some write errors are reported only when the file is closed. On
    // failure the half-written temporary file is removed and the target stays untouched.
    if (!WriteAll(fd.get(), bytes.data(), bytes.size()) || !fd.Close()) {
      std::string error = Failure("cannot write", temp);
      ::unlink(temp.c_str());
      return error;
    }
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    std::string error = Failure("cannot rename onto", path);
    ::unlink(temp.c_str());
    return error;
  }
  return "";
}

std::string AppendLocked(const std::string& path, const std::string& bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (fd.get() < 0) return Failure("cannot open", path);
  // The exclusive lock lasts until Close releases it, so the whole append happens under the lock;
  // O_APPEND puts every write at the current end.
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return Failure("cannot lock", path);
  }
  if (!WriteAll(fd.get(), bytes.data(), bytes.size())) return Failure("cannot write", path);
  if (!fd.Close()) return Failure("cannot close", path);
  return "";
}

std::string Patch(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  // Rejects an offset whose end would not fit the signed file offset type.
  if (offset > static_cast<std::uint64_t>(LLONG_MAX) - bytes.size()) return "offset too large for " + path;
  // Without O_TRUNC, the bytes outside the patched range are kept.
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) return Failure("cannot open", path);
  // pwrite past the end leaves a hole that reads as zeros.
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd.get(), bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure("cannot write", path);
    }
    done += static_cast<std::size_t>(n);
  }
  if (!fd.Close()) return Failure("cannot close", path);
  return "";
}

void PutCounted(std::string& block, std::size_t offset, std::string_view text) {
  // For example, "ABC" at offset 10 sets byte 10 to 3 and bytes 11 to 13 to the letters; the block
  // keeps its size.
  block[offset] = static_cast<char>(static_cast<unsigned char>(text.size()));
  block.replace(offset + 1, text.size(), text);
}

std::string GetCounted(std::string_view block, std::size_t offset, std::size_t capacity) {
  if (offset >= block.size()) return "";
  std::size_t length = static_cast<unsigned char>(block[offset]);
  if (length > capacity) length = capacity;
  // substr stops at the block's end, so a damaged length never reads past it.
  return std::string(block.substr(offset + 1, length));
}

// For example, "A\r\nB" gives two lines, "A\r\n" gives one and an empty text gives none; a lone LF
// stays inside its line.
std::vector<std::string> SplitCrLf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string Trim(std::string_view text) {
  // Tabs, CR and LF are kept.
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  std::size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string WithSlash(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + "/";
}

std::string MakeDirs(const std::string& path) {
  std::error_code ec;
  // A directory that already exists is not an error.
  std::filesystem::create_directories(path, ec);
  if (ec) return "cannot create directory " + path + ": " + ec.message();
  return "";
}

std::string SelfDir() {
  std::error_code ec;
  // /proc/self/exe exists on Linux; on failure the result is "", which InstallStandIns skips.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  return WithSlash(self.parent_path().string());
}

std::string CurrentDir() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return "";
  return WithSlash(cwd.string());
}

}  // namespace tal::simbbs::io
