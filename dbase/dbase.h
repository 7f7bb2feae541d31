// The dBASE III table and index layer: tables (.DBF) read and written as whole
// record strings, single-key character indexes (.NDX), status numbers with
// texts, and the shared mode in which several processes work on the same files.
//
// Every operation returns a status: 0 on success, otherwise one of the numbers
// below, whose text TableErrorText gives. Nothing throws.
//
// Record strings are raw: the deletion flag (" " live, "*" deleted) first, then
// the field bytes in record order, exactly the record length.
//
// Open modes: bit 16 selects the shared mode, in which every operation takes a
// POSIX advisory lock on the file it works on (a read lock to read, a write
// lock to change) and never relies on pages or counts read before the lock was
// taken. Other bits are accepted and ignored (an index create passes the open
// mode + 6). Without bit 16 the files belong to this process alone and the
// layer keeps what it has read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tal {

// ---- Status numbers -------------------------------------------------------
inline constexpr int kDbOk = 0;
inline constexpr int kDbCannotLock = 1;          // the file system offers no locks
inline constexpr int kDbFileNotFound = 2;
inline constexpr int kDbCannotOpen = 3;          // access denied, too many files, ...
inline constexpr int kDbReadError = 4;
inline constexpr int kDbWriteError = 5;
inline constexpr int kDbNotOpen = 6;             // the handle is not open
inline constexpr int kDbAlreadyOpen = 7;         // the handle is already open
inline constexpr int kDbBadArgument = 8;         // bad close level, search mode, ...
inline constexpr int kDbNotATable = 10;          // no dBASE III table header
inline constexpr int kDbBadFieldDescriptor = 11;
inline constexpr int kDbTableSizeMismatch = 12;  // header counts disagree with the file
inline constexpr int kDbRecordOutOfRange = 13;
inline constexpr int kDbRecordLengthMismatch = 14;
inline constexpr int kDbTableFull = 15;
inline constexpr int kDbNotAnIndex = 20;         // no NDX header
inline constexpr int kDbKeyLengthUnfit = 21;     // key length does not fit a page
inline constexpr int kDbUnsupportedKeyType = 22; // numeric and date keys
inline constexpr int kDbBadPagePointer = 23;     // a page number past the end
inline constexpr int kDbIndexDamaged = 24;       // loop, bad key count, uneven depth
inline constexpr int kDbKeyTooLong = 25;         // key longer than the key length
inline constexpr int kDbBadKeyExpression = 26;
inline constexpr int kDbEndOfIndex = 27;         // a move ran off either end
inline constexpr int kDbNoPosition = 28;         // next/previous without a current key
inline constexpr int kDbLockFailed = 29;         // a lock request failed otherwise
inline constexpr int kDbKeyNotFound = 122;

// The layer's own text for a status ("Key not found in index" for 122).
std::string TableErrorText(int status);

// ---- Open modes and close levels ------------------------------------------
inline constexpr int kOpenSingle = 0;
inline constexpr int kOpenShared = 16;

inline constexpr int kCloseStrict = 0;    // update header and EOF mark; stop at the first error
inline constexpr int kClosePersist = 1;   // the same, going on past errors
inline constexpr int kCloseAbandon = 2;   // close without touching the header

// ---- Index search modes ----------------------------------------------------
inline constexpr int kLocateExact = 0;     // first key equal to the key given, else 122
inline constexpr int kLocateNext = 1;      // the key after the current one
inline constexpr int kLocatePrevious = -1; // the key before the current one
inline constexpr int kLocateLast = 2;      // the last key
inline constexpr int kLocateFirst = -2;    // the first key
inline constexpr int kLocateSeek = 3;      // the first key >= the key given (end: 27)

struct TableState;
struct IndexState;

// An open table. Movable, not copyable; destroying an open table closes it
// at level 1 (header brought up to date, errors ignored).
class Table {
 public:
  Table();
  ~Table();
  Table(Table&&) noexcept;
  Table& operator=(Table&&) noexcept;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  bool IsOpen() const;
  // Record count as last seen (shared mode: as of the last operation).
  std::int32_t RecordCount() const;
  // Record length including the deletion flag; 0 when closed.
  int RecordLength() const;

 private:
  friend struct TableAccess;
  std::unique_ptr<TableState> state_;
};

// An open index with its cursor. Movable, not copyable; destroying an open
// index closes it.
class Index {
 public:
  Index();
  ~Index();
  Index(Index&&) noexcept;
  Index& operator=(Index&&) noexcept;
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  bool IsOpen() const;
  const std::string& KeyExpression() const;
  int KeyLength() const;
  // The key at the cursor, blank-padded to the key length; empty when there
  // is no current key. Set by every successful IndexLocate.
  const std::string& CurrentKey() const;
  // Index pages fetched by this handle (from the file or its own cache),
  // for measuring how many pages an operation touches.
  std::uint64_t PagesTouched() const;

 private:
  friend struct IndexAccess;
  std::unique_ptr<IndexState> state_;
};

// ---- Tables ----------------------------------------------------------------
int TableOpen(Table& table, const std::string& fileName, int openMode);
// Pre: recordNumber in 1..count, else kDbRecordOutOfRange.
int RecordRead(Table& table, std::int32_t recordNumber, std::string& record);
// Reads count records from record number first on with one read of the
// file, for a walk over a whole table: records receives the count records
// one after the other, each as RecordRead gives it (count x the record
// length bytes; the string's storage is reused). Pre: first >= 1, count >= 0
// and first + count - 1 <= the record count, else kDbRecordOutOfRange. On a
// failure the contents of records are unspecified.
int RecordReadBlock(Table& table, std::int32_t first, std::int32_t count, std::string& records);
// Replaces record recordNumber; 0 or count + 1 appends, and for 0 the new
// number is stored in recordNumber. The record must be exactly the record length.
int RecordWrite(Table& table, std::int32_t& recordNumber, std::string_view record);
// The record count in the header follows every append at once.
// Level 0: when records were written, header (date, count) and EOF mark
// brought up to date, then closed, stopping at the first error (the table
// stays open). Level 1: the same, going on past errors; the file is closed
// even when a step failed, and the first error is returned. Level 2: closed
// without touching the header. The table is closed when the status is 0.
int TableClose(Table& table, int level);

// ---- Indexes ---------------------------------------------------------------
// Opens an existing index; the key expression and length come from the file.
int IndexOpen(Index& index, const std::string& fileName, int openMode);
// Creates a new empty index (replacing any file of that name) on the given
// key expression (1-100 characters) and key length (1-100).
int IndexOpen(Index& index, const std::string& fileName, std::string_view keyExpression,
              int keyLength, int openMode);
// Moves the cursor (search modes above) and delivers the record number of the
// key reached. The key is used by kLocateExact and kLocateSeek only; it is
// blank-padded to the key length, and one longer than that is kDbKeyTooLong.
// Keys compare as unsigned bytes; equal keys are ordered by record number.
int IndexLocate(Index& index, std::string_view key, int mode, std::int32_t& recordNumber);
// Adds the key for recordNumber; equal keys are kept in record-number order.
// A key that already points to that record is not added twice (status 0).
int IndexAddKey(Index& index, std::string_view key, std::int32_t recordNumber);
// Removes the key that points to recordNumber. A key that is not there is
// not an error (status 0).
int IndexDeleteKey(Index& index, std::string_view key, std::int32_t recordNumber);
// Writes the pages this handle changed, and the header, to the file; the
// index stays open. Single mode keeps changed pages until then or the close;
// shared mode writes every change at once and finds nothing pending here.
int IndexFlush(Index& index);
// Writes what is pending and closes; the index is closed when the status is 0.
int IndexClose(Index& index);

// ---- Holding the locks across several operations ---------------------------
// In shared mode, holds write locks on a table and up to two of its indexes
// until Release or destruction, so that a read-modify-write spanning several
// operations (the drop update) is atomic with respect to other processes.
// Operations on these handles inside the scope take no further locks. Every
// file used inside the scope must be part of it. Handles opened without the
// shared bit are not locked (Hold returns 0). Locks are taken in one fixed
// order, so two processes holding scopes over the same files cannot deadlock.
// The locks belong to these handles: another handle on the same files, even
// in this process, waits until the scope is released. Closing a handle inside
// the scope releases its lock; the scope must end before its handles do.
class LockScope {
 public:
  LockScope() = default;
  ~LockScope();
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;

  // kDbCannotLock when the file system cannot lock; kDbAlreadyOpen when the
  // scope already holds locks.
  int Hold(Table& table, Index* first = nullptr, Index* second = nullptr);
  // The same with read locks, for a series of reads that must see the files
  // as they were at one moment (a walk along an index reading its records)
  // while other processes may still read them too. Changes to these handles
  // inside such a scope are refused with kDbLockFailed, and so is closing
  // the table after records were written; the indexes close normally.
  int HoldForReading(Table& table, Index* first = nullptr, Index* second = nullptr);
  void Release();
  bool Held() const { return held_; }

 private:
  int Take(Table& table, Index* first, Index* second, bool exclusive);

  Table* table_ = nullptr;
  Index* indexes_[2] = {nullptr, nullptr};
  bool held_ = false;
};

}  // namespace tal
