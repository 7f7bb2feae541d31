// libFuzzer target: opening and using tables and indexes made of arbitrary
// bytes. The first byte chooses a table (bit 0 clear) or an index (bit 0
// set), in the single-user mode (bit 1 clear) or the shared mode (bit 1
// set); the rest is the file. Any crash, sanitizer report, or a walk longer than the file can
// hold entries is a fault.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "dbase/dbase.h"

namespace {

// The input as a file that the layer opens by name, without touching disk.
class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) {
    fd_ = memfd_create("fuzz", 0);
    if (fd_ < 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = write(fd_, data + done, size - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { close(fd_); }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

void UseTable(const std::string& path, int mode) {
  tal::Table table;
  if (tal::TableOpen(table, path, mode) != tal::kDbOk) return;
  const std::int32_t count = table.RecordCount();
  std::string record;
  for (std::int32_t n = 0; n <= count + 1 && n < 64; ++n) {
    const int rc = tal::RecordRead(table, n, record);
    if (rc == tal::kDbOk && record.size() != static_cast<std::size_t>(table.RecordLength())) std::abort();
    if (rc == tal::kDbOk && (n < 1 || n > count)) std::abort();
  }
  if (count > 0 && tal::RecordRead(table, count, record) == tal::kDbOk) {
    std::int32_t n = count;
    tal::RecordWrite(table, n, record);
    n = 0;
    if (tal::RecordWrite(table, n, record) == tal::kDbOk && n != count + 1) std::abort();
  }
  if (tal::TableClose(table, tal::kCloseStrict) != tal::kDbOk) tal::TableClose(table, tal::kCloseAbandon);
}

void UseIndex(const std::string& path, std::size_t size, int mode) {
  tal::Index index;
  if (tal::IndexOpen(index, path, mode) != tal::kDbOk) return;
  // No index of this size holds more entries than this.
  const std::size_t most = (size / 512 + 1) * 64;
  std::int32_t record = 0;
  for (auto [start, step] : {std::pair{tal::kLocateFirst, tal::kLocateNext},
                             std::pair{tal::kLocateLast, tal::kLocatePrevious}}) {
    std::size_t steps = 0;
    int rc = tal::IndexLocate(index, "", start, record);
    while (rc == tal::kDbOk) {
      if (++steps > most) std::abort();
      if (index.CurrentKey().size() != static_cast<std::size_t>(index.KeyLength())) std::abort();
      rc = tal::IndexLocate(index, "", step, record);
    }
  }
  for (const char* key : {"", "A", "M", "ZZZZ"}) tal::IndexLocate(index, key, tal::kLocateExact, record);
  if (tal::IndexAddKey(index, "FUZZ", 3) == tal::kDbOk) {
    tal::IndexDeleteKey(index, "FUZZ", 3);
    tal::IndexAddKey(index, "A", 1);
  }
  tal::IndexClose(index);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  MemoryFile file(data + 1, size - 1);
  const int mode = (data[0] & 2) != 0 ? tal::kOpenShared : tal::kOpenSingle;
  if ((data[0] & 1) == 0) {
    UseTable(file.path(), mode);
  } else {
    UseIndex(file.path(), size - 1, mode);
  }
  return 0;
}
