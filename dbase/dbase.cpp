/*
 * Implements table and index handles over dBASE files, with every operation returning a kDb status
 * code. Table and Index each own a heap state (TableState, IndexState) that the free functions
 * reach through the Access structs; a null state means the handle is closed. In shared mode each
 * operation locks its file through a FileGuard only for that call, and rereads the record count or
 * refreshes the index tree so that changes made by other processes are seen. A LockScope instead
 * holds the locks of a table and up to two indexes across many calls. It marks each state's scope
 * so that FileGuard neither locks nor unlocks while the scope is held. Appends write the new count
 * into the header at once, and a non-abandoning close rewrites the date and count and places the
 * end-of-file mark.
 */
#include "dbase/dbase.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "dbase/bytes.h"
#include "dbase/dbf.h"
#include "dbase/dbfile.h"
#include "dbase/ndx.h"

namespace tal {

// ---- Texts -------------------------------------------------------------------

std::string TableErrorText(int status) {
  struct Text {
    int status;
    const char* text;
  };
  static constexpr std::array<Text, 27> kTexts = {{
      {kDbOk, "No error"},
      {kDbCannotLock, "File locking is not available"},
      {kDbFileNotFound, "File not found"},
      {kDbCannotOpen, "File cannot be opened"},
      {kDbReadError, "Error reading file"},
      {kDbWriteError, "Error writing file"},
      {kDbNotOpen, "File is not open"},
      {kDbAlreadyOpen, "File is already open"},
      {kDbBadArgument, "Invalid argument"},
      {kDbNotATable, "Not a dBASE table"},
      {kDbBadFieldDescriptor, "Bad field descriptor in table header"},
      {kDbTableSizeMismatch, "Record count does not match the table's size"},
      {kDbRecordOutOfRange, "Record number out of range"},
      {kDbRecordLengthMismatch, "Record length does not match the table"},
      {kDbTableFull, "Table is full"},
      {kDbNotAnIndex, "Not an index file"},
      {kDbKeyLengthUnfit, "Key length does not fit an index page"},
      {kDbUnsupportedKeyType, "Index key type not supported"},
      {kDbBadPagePointer, "Index page pointer past the end of the file"},
      {kDbIndexDamaged, "Index file is damaged"},
      {kDbKeyTooLong, "Key longer than the index key length"},
      {kDbBadKeyExpression, "Invalid key expression"},
      {kDbEndOfIndex, "End of index"},
      {kDbNoPosition, "No current key in index"},
      {kDbLockFailed, "File lock failed"},
      {kDbKeyNotFound, "Key not found in index"},
      {-1, nullptr},
  }};
  // The entries are searched in order. The last entry has no text and is never returned.
  for (const Text& t : kTexts) {
    if (t.text != nullptr && t.status == status) return t.text;
  }
  return "Unknown table error " + std::to_string(status);
}

// ---- State -------------------------------------------------------------------

// Which lock a LockScope holds on a handle's file.
enum class ScopeLock { kNone, kRead, kWrite };

struct TableState {
  DbFile file;
  dbf::Header header;
  bool shared = false;
  // This is set only by LockScope while it holds this file's lock. It is cleared again on release
  // or when a take is undone.
  ScopeLock scope = ScopeLock::kNone;
  bool written = false;     // records written since the open
  bool fileClosed = false;  // a level 1 close gave up on the file
};

struct IndexState {
  DbFile file;
  ndx::Tree tree;
  bool shared = false;
  ScopeLock scope = ScopeLock::kNone;
  // Holds the key of the last successful IndexLocate, which CurrentKey returns. A failed locate
  // leaves it unchanged.
  std::string currentKey;
};

// Gives the functions in this file the handle's state_ pointer.
struct TableAccess {
  static std::unique_ptr<TableState>& Of(Table& t) { return t.state_; }
};
struct IndexAccess {
  static std::unique_ptr<IndexState>& Of(Index& i) { return i.state_; }
};

Table::Table() = default;
Table::Table(Table&&) noexcept = default;
// Closes this handle's own file before taking the other handle's state, so an open table is not
// dropped without its header update. The close status is not reported.
Table& Table::operator=(Table&& other) noexcept {
  if (this != &other) {
    if (IsOpen()) TableClose(*this, kClosePersist);
    state_ = std::move(other.state_);
  }
  return *this;
}
Table::~Table() {
  // The abandon call runs only when the persist close fails, and it frees the state whatever that
  // failed close left behind.
  if (IsOpen() && TableClose(*this, kClosePersist) != kDbOk) TableClose(*this, kCloseAbandon);
}
bool Table::IsOpen() const { return state_ != nullptr; }
std::int32_t Table::RecordCount() const { return state_ ? state_->header.count : 0; }
int Table::RecordLength() const { return state_ ? state_->header.recordLength : 0; }

Index::Index() = default;
Index::Index(Index&&) noexcept = default;
Index& Index::operator=(Index&& other) noexcept {
  if (this != &other) {
    if (IsOpen()) IndexClose(*this);
    state_ = std::move(other.state_);
  }
  return *this;
}
Index::~Index() {
  if (IsOpen()) IndexClose(*this);
}
bool Index::IsOpen() const { return state_ != nullptr; }
// A closed handle returns a reference to a static empty string, so the reference stays valid.
const std::string& Index::KeyExpression() const {
  static const std::string kNone;
  return state_ ? state_->tree.expression() : kNone;
}
int Index::KeyLength() const { return state_ ? state_->tree.keyLength() : 0; }
const std::string& Index::CurrentKey() const {
  static const std::string kNone;
  return state_ ? state_->currentKey : kNone;
}
std::uint64_t Index::PagesTouched() const { return state_ ? state_->tree.pagesTouched() : 0; }

namespace {

// In shared mode, holds the file's lock for one operation (unless a
// LockScope already holds it) and releases it at the end.
// A change inside a scope that holds only a read lock is refused
// (kDbLockFailed).
class FileGuard {
 public:
  // A lock is taken only in shared mode with no scope lock held, because a scope's lock already
  // covers the call. For example, a shared handle inside a write scope that asks for exclusive
  // access takes no lock, gets status kDbOk, and runs under the scope's lock.
  FileGuard(DbFile& file, bool shared, ScopeLock scope, bool exclusive)
      : file_(file), active_(shared && scope == ScopeLock::kNone) {
    if (active_) status_ = file_.Lock(exclusive);
    if (exclusive && scope == ScopeLock::kRead) status_ = kDbLockFailed;
    // A failed guard must not unlock in its destructor, because it never took the lock.
    if (status_ != kDbOk) active_ = false;
  }
  ~FileGuard() {
    if (active_) file_.Unlock();
  }
  FileGuard(const FileGuard&) = delete;
  FileGuard& operator=(const FileGuard&) = delete;
  int status() const { return status_; }
  bool locked() const { return active_; }

 private:
  DbFile& file_;
  bool active_;
  int status_ = kDbOk;
};

// The record count as the file now says. Pre: the lock is held.
int RereadCount(TableState& t) {
  std::uint8_t prefix[dbf::kPrefixSize];
  if (int rc = t.file.ReadAt(0, prefix, sizeof prefix); rc != kDbOk) return rc;
  const std::uint32_t count = bytes::Get32(prefix + dbf::kCountOffset);
  // Rejects a count that cannot fit a signed 32-bit record number. It also rejects a count whose
  // records would run past the end of the file. Example: with headerLength 97, recordLength 10 and
  // count 3, the records end at 127, so a 126-byte file is a mismatch. A file of exactly 127
  // bytes, without its end-of-file mark, passes.
  if (count > 0x7FFFFFFFu) return kDbTableSizeMismatch;
  std::uint64_t size = 0;
  if (int rc = t.file.Size(size); rc != kDbOk) return rc;
  const std::uint64_t end = static_cast<std::uint64_t>(t.header.headerLength) +
                            static_cast<std::uint64_t>(count) * t.header.recordLength;
  if (size < end) return kDbTableSizeMismatch;
  t.header.count = static_cast<std::int32_t>(count);
  return kDbOk;
}

// Date and count into the header, and the end-of-file mark after the records.
int WriteHeaderAndMark(TableState& t, bool stopAtError) {
  int first = kDbOk;
  int year = 0, month = 0, day = 0;
  dbf::Today(year, month, day);
  std::uint8_t head[8];
  head[0] = dbf::kVersion;
  head[1] = static_cast<std::uint8_t>(year % 100);
  head[2] = static_cast<std::uint8_t>(month);
  head[3] = static_cast<std::uint8_t>(day);
  bytes::Put32(head + 4, static_cast<std::uint32_t>(t.header.count));
  std::uint8_t version = 0;
  // Keeps the version byte already in the file. dbf::kVersion is written only when that read fails
  // and the caller chose to go on.
  if (int rc = t.file.ReadAt(0, &version, 1); rc != kDbOk) {
    first = rc;
    if (stopAtError) return first;
  } else {
    head[0] = version;
  }
  if (int rc = t.file.WriteAt(0, head, sizeof head); rc != kDbOk) {
    if (first == kDbOk) first = rc;
    if (stopAtError) return first;
  }
  // Example: with headerLength 97, count 3 and recordLength 10, the mark goes at offset 127 and
  // the file is cut to 128 bytes. The truncation drops any bytes past the mark.
  const std::uint64_t end = static_cast<std::uint64_t>(t.header.headerLength) +
                            static_cast<std::uint64_t>(t.header.count) * t.header.recordLength;
  const std::uint8_t mark = dbf::kEndOfFile;
  if (int rc = t.file.WriteAt(end, &mark, 1); rc != kDbOk) {
    if (first == kDbOk) first = rc;
    if (stopAtError) return first;
  }
  if (int rc = t.file.Truncate(end + 1); rc != kDbOk && first == kDbOk) first = rc;
  return first;
}

// The header is as long as its length field says (up to 65535 with a
// writer's padding), but a real one holds a few descriptors: one read of the
// first kHeaderProbe bytes takes it whole, and only a longer header costs a
// second read. The open reads no records: reading the 64 KiB the field
// allows every time would make opening a large table dearer than a small one.
int ReadTableHeader(DbFile& file, std::uint64_t size, dbf::Header& header) {
  constexpr std::uint64_t kHeaderProbe = 1024;
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min(size, kHeaderProbe)));
  if (!head.empty()) {
    if (int rc = file.ReadAt(0, head.data(), head.size()); rc != kDbOk) return rc;
  }
  // The length field is read only when the probe covered both of its bytes. Otherwise ParseHeader
  // judges the short buffer as it is.
  if (head.size() > static_cast<std::size_t>(dbf::kHeaderLengthOffset) + 1) {
    const std::uint64_t length = bytes::Get16(head.data() + dbf::kHeaderLengthOffset);
    // The second read happens only when the field claims more than the probe holds and no more
    // than the file holds. Example: a 1500-byte header in a 10000-byte file is read as 1024 bytes,
    // then 476 more from offset 1024.
    if (length > head.size() && length <= size) {
      const std::size_t had = head.size();
      head.resize(static_cast<std::size_t>(length));
      if (int rc = file.ReadAt(had, head.data() + had, head.size() - had); rc != kDbOk) return rc;
    }
  }
  return dbf::ParseHeader(head, size, header);
}

bool ValidMode(int mode) { return mode == kLocateExact || mode == kLocateNext ||
                                  mode == kLocatePrevious || mode == kLocateLast ||
                                  mode == kLocateFirst || mode == kLocateSeek; }

// Shared mode: take the index lock and forget what was read before it.
int BeginIndexOperation(IndexState& s, FileGuard& guard) {
  if (guard.status() != kDbOk) return guard.status();
  // Refreshes only when this call took the lock. Inside a scope, Take has already refreshed the
  // tree.
  if (guard.locked()) return s.tree.Refresh();
  return kDbOk;
}

}  // namespace

// ---- Tables --------------------------------------------------------------------

int TableOpen(Table& table, const std::string& fileName, int openMode) {
  // An open handle is refused rather than reopened. The state is stored only after the header has
  // parsed, so a failed open leaves the handle closed.
  auto& state = TableAccess::Of(table);
  if (state) return kDbAlreadyOpen;
  auto t = std::make_unique<TableState>();
  t->shared = (openMode & kOpenShared) != 0;
  if (int rc = t->file.Open(fileName); rc != kDbOk) return rc;
  {
    FileGuard guard(t->file, t->shared, ScopeLock::kNone, false);
    if (guard.status() != kDbOk) return guard.status();
    std::uint64_t size = 0;
    if (int rc = t->file.Size(size); rc != kDbOk) return rc;
    if (int rc = ReadTableHeader(t->file, size, t->header); rc != kDbOk) return rc;
  }
  state = std::move(t);
  return kDbOk;
}

int RecordRead(Table& table, std::int32_t recordNumber, std::string& record) {
  auto& t = TableAccess::Of(table);
  if (!t || t->fileClosed) return kDbNotOpen;
  FileGuard guard(t->file, t->shared, t->scope, false);
  if (guard.status() != kDbOk) return guard.status();
  // Only a call that took its own lock rereads the count, so records appended by other processes
  // become readable. Inside a scope, Take has already reread it.
  if (guard.locked()) {
    if (int rc = RereadCount(*t); rc != kDbOk) return rc;
  }
  if (recordNumber < 1 || recordNumber > t->header.count) return kDbRecordOutOfRange;
  // Records are numbered from 1. Example: with headerLength 97 and recordLength 10, record 3
  // starts at 97 + 2 * 10 = 117.
  const std::uint64_t offset =
      static_cast<std::uint64_t>(t->header.headerLength) +
      static_cast<std::uint64_t>(recordNumber - 1) * t->header.recordLength;
  const std::size_t length = static_cast<std::size_t>(t->header.recordLength);
  // The record string changes only when the read succeeded. Short records
  // pass through a buffer on the stack, so a caller that reads into the same
  // string again and again allocates nothing.
  std::array<char, 512> small;
  if (length <= small.size()) {
    if (int rc = t->file.ReadAt(offset, small.data(), length); rc != kDbOk) return rc;
    record.assign(small.data(), length);
    return kDbOk;
  }
  std::string bytes(length, '\0');
  if (int rc = t->file.ReadAt(offset, bytes.data(), bytes.size()); rc != kDbOk) return rc;
  record = std::move(bytes);
  return kDbOk;
}

int RecordReadBlock(Table& table, std::int32_t first, std::int32_t count, std::string& records) {
  auto& t = TableAccess::Of(table);
  if (!t || t->fileClosed) return kDbNotOpen;
  FileGuard guard(t->file, t->shared, t->scope, false);
  if (guard.status() != kDbOk) return guard.status();
  if (guard.locked()) {
    if (int rc = RereadCount(*t); rc != kDbOk) return rc;
  }
  // The bound is written as count > total - (first - 1), so first + count cannot overflow.
  // Example: with 10 records and first 8, at most 3 records may be read. First 11 with count 0
  // passes, while first 12 with count 0 is refused.
  if (first < 1 || count < 0 || count > t->header.count - (first - 1)) return kDbRecordOutOfRange;
  const std::uint64_t length = static_cast<std::uint64_t>(t->header.recordLength);
  const std::uint64_t offset = static_cast<std::uint64_t>(t->header.headerLength) +
                               static_cast<std::uint64_t>(first - 1) * length;
  const std::uint64_t size = static_cast<std::uint64_t>(count) * length;
  if (size > records.max_size()) return kDbBadArgument;
  records.resize(static_cast<std::size_t>(size));
  // An empty block returns an empty string without touching the file.
  if (size == 0) return kDbOk;
  return t->file.ReadAt(offset, records.data(), records.size());
}

int RecordWrite(Table& table, std::int32_t& recordNumber, std::string_view record) {
  auto& t = TableAccess::Of(table);
  if (!t || t->fileClosed) return kDbNotOpen;
  // The record must be exactly one record long. Padding and cutting are left to the caller.
  if (record.size() != static_cast<std::size_t>(t->header.recordLength)) {
    return kDbRecordLengthMismatch;
  }
  if (!t->file.Writable()) return kDbWriteError;
  FileGuard guard(t->file, t->shared, t->scope, true);
  if (guard.status() != kDbOk) return guard.status();
  const bool shared = t->shared;
  // In shared mode every write rereads the count, even inside a scope. The append position and the
  // range check then follow the count as it stands on disk.
  if (shared) {
    if (int rc = RereadCount(*t); rc != kDbOk) return rc;
  }
  const std::int32_t count = t->header.count;
  const std::uint64_t base = static_cast<std::uint64_t>(t->header.headerLength);
  const std::uint64_t length = static_cast<std::uint64_t>(t->header.recordLength);
  // Record number 0, or one past the last record, appends. Example: with 5 records, 0 or 6 writes
  // record 6 and sets recordNumber to 6, while 7 is refused as out of range.
  if (recordNumber == 0 || recordNumber == count + 1) {
    if (count == 0x7FFFFFFF) return kDbTableFull;
    std::string bytes(record);
    // The record and the end-of-file mark after it go out in a single write.
    bytes.push_back(static_cast<char>(dbf::kEndOfFile));
    if (int rc = t->file.WriteAt(base + static_cast<std::uint64_t>(count) * length, bytes.data(),
                                 bytes.size());
        rc != kDbOk) {
      return rc;
    }
    t->header.count = count + 1;
    t->written = true;
    {
      // The count goes out with the record: other processes see it as soon
      // as the lock goes, and a table closed at level 2 (or never closed)
      // still agrees with its size.
      std::uint8_t c[4];
      bytes::Put32(c, static_cast<std::uint32_t>(t->header.count));
      if (int rc = t->file.WriteAt(dbf::kCountOffset, c, sizeof c); rc != kDbOk) return rc;
    }
    recordNumber = t->header.count;
    return kDbOk;
  }
  if (recordNumber < 1 || recordNumber > count) return kDbRecordOutOfRange;
  if (int rc = t->file.WriteAt(base + static_cast<std::uint64_t>(recordNumber - 1) * length,
                               record.data(), record.size());
      rc != kDbOk) {
    return rc;
  }
  t->written = true;
  return kDbOk;
}

int TableClose(Table& table, int level) {
  auto& t = TableAccess::Of(table);
  if (!t) return kDbNotOpen;
  // Levels outside the range from kCloseStrict to kCloseAbandon are refused before anything is
  // touched.
  if (level < kCloseStrict || level > kCloseAbandon) return kDbBadArgument;
  // A handle left by an earlier failed non-strict close holds no usable file, so closing it again
  // only frees the state.
  if (t->fileClosed) {
    t.reset();
    return kDbOk;
  }
  // Abandoning closes the file without writing the header. The count written by each append is all
  // that remains on disk.
  if (level == kCloseAbandon) {
    t->file.Close();
    t.reset();
    return kDbOk;
  }
  const bool stop = level == kCloseStrict;
  int first = kDbOk;
  // The header and mark are rewritten only after records were written through a writable file.
  if (t->written && t->file.Writable()) {
    FileGuard guard(t->file, t->shared, t->scope, true);
    first = guard.status();
    // Under its own lock the close rereads the count first, so the header does not undo appends
    // made by other processes.
    if (first == kDbOk && guard.locked()) first = RereadCount(*t);
    if (first == kDbOk) first = WriteHeaderAndMark(*t, stop);
    // A strict failure returns with the handle still open, so the caller can retry or abandon it.
    if (first != kDbOk && stop) return first;
  }
  if (int rc = t->file.Close(); rc != kDbOk && first == kDbOk) first = rc;
  if (first != kDbOk) {
    if (stop) return first;
    // The handle now answers kDbNotOpen to reads and writes until another TableClose frees it.
    t->fileClosed = true;  // a level 2 close finishes the handle
    return first;
  }
  t.reset();
  return kDbOk;
}

// ---- Indexes --------------------------------------------------------------------

int IndexOpen(Index& index, const std::string& fileName, int openMode) {
  auto& state = IndexAccess::Of(index);
  if (state) return kDbAlreadyOpen;
  auto s = std::make_unique<IndexState>();
  s->shared = (openMode & kOpenShared) != 0;
  if (int rc = s->file.Open(fileName); rc != kDbOk) return rc;
  {
    FileGuard guard(s->file, s->shared, ScopeLock::kNone, false);
    if (guard.status() != kDbOk) return guard.status();
    if (int rc = s->tree.Load(&s->file); rc != kDbOk) return rc;
  }
  state = std::move(s);
  return kDbOk;
}

// Checks the expression (not empty, within ndx::kMaxExpression, no NUL byte) and the key length (1
// to ndx::kMaxKeyLength) before any file is touched.
int IndexOpen(Index& index, const std::string& fileName, std::string_view keyExpression,
              int keyLength, int openMode) {
  auto& state = IndexAccess::Of(index);
  if (state) return kDbAlreadyOpen;
  if (keyExpression.empty() || keyExpression.size() > static_cast<std::size_t>(ndx::kMaxExpression) ||
      keyExpression.find('\0') != std::string_view::npos) {
    return kDbBadKeyExpression;
  }
  if (keyLength < 1 || keyLength > ndx::kMaxKeyLength) return kDbKeyLengthUnfit;
  auto s = std::make_unique<IndexState>();
  s->shared = (openMode & kOpenShared) != 0;
  if (int rc = s->file.Create(fileName); rc != kDbOk) return rc;
  {
    FileGuard guard(s->file, s->shared, ScopeLock::kNone, true);
    if (guard.status() != kDbOk) return guard.status();
    // Empties the file under the exclusive lock before the tree writes its first pages, so no
    // earlier bytes remain.
    if (int rc = s->file.Truncate(0); rc != kDbOk) return rc;
    if (int rc = s->tree.Create(&s->file, keyExpression, keyLength); rc != kDbOk) return rc;
  }
  state = std::move(s);
  return kDbOk;
}

int IndexLocate(Index& index, std::string_view key, int mode, std::int32_t& recordNumber) {
  auto& s = IndexAccess::Of(index);
  if (!s) return kDbNotOpen;
  if (!ValidMode(mode)) return kDbBadArgument;
  std::string padded;
  if (mode == kLocateExact || mode == kLocateSeek) {
    // Only kLocateExact and kLocateSeek use the key, so only they check its length. The check
    // comes before any lock is taken.
    if (key.size() > static_cast<std::size_t>(s->tree.keyLength())) return kDbKeyTooLong;
  }
  FileGuard guard(s->file, s->shared, s->scope, false);
  if (int rc = BeginIndexOperation(*s, guard); rc != kDbOk) return rc;
  if (mode == kLocateExact || mode == kLocateSeek) {
    if (int rc = s->tree.PadKey(key, padded); rc != kDbOk) return rc;
  }
  ndx::Entry entry;
  int rc = kDbOk;
  switch (mode) {
    case kLocateExact: rc = s->tree.FindExact(padded, entry); break;
    case kLocateSeek: rc = s->tree.Seek(padded, entry); break;
    case kLocateFirst: rc = s->tree.First(entry); break;
    case kLocateLast: rc = s->tree.Last(entry); break;
    case kLocateNext: rc = s->tree.Next(entry); break;
    // The default case is kLocatePrevious, since ValidMode admits only these six modes.
    // kLocateNext and kLocatePrevious step from the tree's current position.
    default: rc = s->tree.Previous(entry); break;
  }
  if (rc != kDbOk) return rc;
  // Record numbers in the index must be from 1 to the signed 32-bit maximum. Any other value
  // counts as a damaged index.
  if (entry.record == 0 || entry.record > 0x7FFFFFFFu) return kDbIndexDamaged;
  recordNumber = static_cast<std::int32_t>(entry.record);
  s->currentKey = std::move(entry.key);
  return kDbOk;
}

namespace {

int ChangeKey(Index& index, std::string_view key, std::int32_t recordNumber, bool add) {
  auto& s = IndexAccess::Of(index);
  if (!s) return kDbNotOpen;
  if (recordNumber < 1) return kDbRecordOutOfRange;
  if (key.size() > static_cast<std::size_t>(s->tree.keyLength())) return kDbKeyTooLong;
  if (!s->file.Writable()) return kDbWriteError;
  FileGuard guard(s->file, s->shared, s->scope, true);
  if (int rc = BeginIndexOperation(*s, guard); rc != kDbOk) return rc;
  std::string padded;
  if (int rc = s->tree.PadKey(key, padded); rc != kDbOk) return rc;
  // The cast keeps the value, because recordNumber is at least 1 here.
  const auto record = static_cast<std::uint32_t>(recordNumber);
  int rc = add ? s->tree.Insert(padded, record) : s->tree.Remove(padded, record);
  // Shared mode: the pages go out before the lock does. A failed change
  // still writes what it changed, so the file matches this process's view.
  if (s->shared) {
    if (int flush = s->tree.Flush(); flush != kDbOk && rc == kDbOk) rc = flush;
  }
  return rc;
}

}  // namespace

int IndexAddKey(Index& index, std::string_view key, std::int32_t recordNumber) {
  return ChangeKey(index, key, recordNumber, true);
}

int IndexDeleteKey(Index& index, std::string_view key, std::int32_t recordNumber) {
  return ChangeKey(index, key, recordNumber, false);
}

int IndexFlush(Index& index) {
  auto& s = IndexAccess::Of(index);
  if (!s) return kDbNotOpen;
  // Inside a reading scope nothing can be pending: changes are refused there.
  if (!s->file.Writable() || s->scope == ScopeLock::kRead) return kDbOk;
  FileGuard guard(s->file, s->shared, s->scope, true);
  if (guard.status() != kDbOk) return guard.status();
  return s->tree.Flush();
}

int IndexClose(Index& index) {
  auto& s = IndexAccess::Of(index);
  if (!s) return kDbNotOpen;
  // A failed flush returns with the handle still open. A failed file close still frees the state,
  // and its status is returned.
  if (int rc = IndexFlush(index); rc != kDbOk) return rc;
  const int rc = s->file.Close();
  s.reset();
  return rc;
}

// ---- Lock scope -------------------------------------------------------------------

int LockScope::Hold(Table& table, Index* first, Index* second) {
  return Take(table, first, second, true);
}

int LockScope::HoldForReading(Table& table, Index* first, Index* second) {
  return Take(table, first, second, false);
}

int LockScope::Take(Table& table, Index* first, Index* second, bool exclusive) {
  // A scope holds one set of locks at a time. A second take before Release is refused.
  if (held_) return kDbAlreadyOpen;
  auto& t = TableAccess::Of(table);
  if (!t || t->fileClosed) return kDbNotOpen;
  std::array<Index*, 2> indexes = {first, second};
  for (Index* ix : indexes) {
    // Every index passed must be open before any lock is taken.
    if (ix != nullptr && !IndexAccess::Of(*ix)) return kDbNotOpen;
  }
  // The table first, then the indexes in file order: every process takes the
  // same locks in the same order.
  if (indexes[0] && indexes[1] &&
      IndexAccess::Of(*indexes[1])->file.Identity() < IndexAccess::Of(*indexes[0])->file.Identity()) {
    std::swap(indexes[0], indexes[1]);
  }
  const ScopeLock kind = exclusive ? ScopeLock::kWrite : ScopeLock::kRead;
  // Files locked so far, with the mark that tells their operations so.
  std::vector<std::pair<DbFile*, ScopeLock*>> locked;
  // Releases the locks taken so far and clears their marks, so a failed take leaves no file locked
  // or marked.
  auto undo = [&] {
    for (auto& [file, mark] : locked) {
      file->Unlock();
      *mark = ScopeLock::kNone;
    }
  };
  // Handles opened in single mode are skipped: they take no lock and their scope stays kNone.
  if (t->shared) {
    if (int rc = t->file.Lock(exclusive); rc != kDbOk) return rc;
    t->scope = kind;
    locked.emplace_back(&t->file, &t->scope);
    if (int rc = RereadCount(*t); rc != kDbOk) {
      undo();
      return rc;
    }
  }
  for (Index* ix : indexes) {
    if (ix == nullptr) continue;
    auto& s = IndexAccess::Of(*ix);
    if (!s->shared) continue;
    if (int rc = s->file.Lock(exclusive); rc != kDbOk) {
      undo();
      return rc;
    }
    s->scope = kind;
    locked.emplace_back(&s->file, &s->scope);
    if (int rc = s->tree.Refresh(); rc != kDbOk) {
      undo();
      return rc;
    }
  }
  // The handles are recorded only once every lock is held, and Release reads them later. They must
  // still exist when the scope is released.
  table_ = &table;
  indexes_[0] = indexes[0];
  indexes_[1] = indexes[1];
  held_ = true;
  return kDbOk;
}

void LockScope::Release() {
  if (!held_) return;
  // Index locks are released before the table lock. A write scope flushes its pending pages while
  // still locked, though the flush status is not reported.
  for (Index* ix : indexes_) {
    if (ix == nullptr) continue;
    auto& s = IndexAccess::Of(*ix);
    // The state check covers an index closed while the scope was held. Its state is gone, so
    // nothing remains to unlock.
    if (s && s->scope != ScopeLock::kNone) {
      if (s->scope == ScopeLock::kWrite) s->tree.Flush();
      s->file.Unlock();
      s->scope = ScopeLock::kNone;
    }
  }
  auto& t = TableAccess::Of(*table_);
  if (t && t->scope != ScopeLock::kNone) {
    t->file.Unlock();
    t->scope = ScopeLock::kNone;
  }
  held_ = false;
  table_ = nullptr;
  indexes_[0] = indexes_[1] = nullptr;
}

LockScope::~LockScope() { Release(); }

}  // namespace tal
