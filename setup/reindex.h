// Re-index: rebuilds DROPUSER.DBF and both of its indexes from scratch,
// leaving out deleted records and those whose last drop is older than
// resetDays. It works through a backup copy, DROPUSER.BAK, whose presence
// at the start means an earlier run did not finish; the run then changes
// nothing and says how to recover.
//
// The same run serves the menu (item 9, its messages in message windows)
// and `TALSETUP REINDEX` for a scheduler (each message a line on stderr).
// Both hand their own ReindexMessages to Reindex.
//
// Crash safety, in order of the steps:
// - The backup is copied to DROPUSER.$$$, synced and only then renamed to
//   DROPUSER.BAK, so a DROPUSER.BAK on disk is always a whole copy: a run
//   killed during that copy leaves DROPUSER.DBF as it was and no backup.
// - The new table and indexes are built beside the live files under names
//   of their own, DROPUSER.N$D (DROPUSER.ORG copied, the kept records
//   appended), DROPUSER.N$X and DRPCOUNT.N$X, which an earlier run that was
//   cut off may have left and which are deleted first. The three are closed
//   and synced before any live file is touched.
// - Only then are they put in place, the indexes first and the table last:
//   renamed over the live files in single mode (the directory synced), and
//   in network mode written over them in place and synced, then deleted.
// - DROPUSER.BAK is deleted once the new live files are on disk.
// So a run killed before the new files are put in place leaves DROPUSER.DBF,
// DROPUSER.NDX and DRPCOUNT.NDX as they were, and one killed after it the
// three new ones complete: either way they agree with each other and the
// monitors can go on. Only a kill in the middle of putting them in place
// (between two renames, or while network mode writes the live files) leaves
// a mix. In every case DROPUSER.BAK, when there, holds every record the
// table held: renaming it over DROPUSER.DBF and running again gives them
// back.
//
// Network mode (openMode with the shared bit): from before the backup copy
// to the end the run holds the write lock of DROPUSER.DBF through a handle
// of its own, so a monitor's drop update on another node waits for it
// (every shared-mode operation, the table's open included, takes the
// table's lock first). The live files keep their inodes, so that the file
// the waiting monitors hold (and the lock they wait for) stays the live
// table. The run's own handles on the new files are opened without the
// shared bit: no other process knows those names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/fatal_error.h"
#include "setup/app.h"

namespace tal {

// Where a run can be stopped by a test hook (ReindexMessages::At).
enum class ReindexPoint {
  kRecordRead,          // after a record of DROPUSER.BAK was handled
  kBeforeInstall,       // the new files whole and synced, no live file replaced yet
  kBeforeBackupDelete,  // everything written and synced, DROPUSER.BAK still there
};

// How the run shows what it says.
class ReindexMessages {
 public:
  virtual ~ReindexMessages() = default;
  // DROPUSER.BAK was there: the unfinished-run text. Nothing was changed.
  virtual void Unfinished(std::string_view text) = 0;
  // The record loop starts over the backup's records.
  virtual void Working(std::string_view text, std::int32_t records) = 0;
  // Records of the backup read so far.
  virtual void Progress(std::int32_t /*read*/, std::int32_t /*records*/) {}
  // The record loop is over (the working message goes).
  virtual void WorkDone() = 0;
  virtual void Success(std::string_view text) = 0;
  // The run stopped: message, completed by kind and code as a fatal error
  // (data/fatal_error.h). Files stay as they are, DROPUSER.BAK included.
  virtual void Failure(FailKind kind, std::string_view message, int code) = 0;
  // The run passed point (records read so far for kRecordRead).
  virtual void At(ReindexPoint /*point*/, std::int32_t /*records*/) {}
};

enum class ReindexEnd { kDone, kUnfinished, kFailed };

struct ReindexJob {
  std::string programDir;  // ends in "/"
  int openMode = 0;
  std::string resetDays;  // the configuration's field as stored
};

inline constexpr const char* kReindexUnfinishedText =
    "If the previous re-index was not successful, you must  "
    "rename DROPUSER.BAK to DROPUSER.DBF in the Drop User   "
    "directory and run this option again.  Otherwise delete "
    "DROPUSER.BAK.  Press any key to continue.              ";
inline constexpr const char* kReindexWorkingText = "Re-indexing.... please wait";
inline constexpr const char* kReindexDoneText = "Data file was successfully re-indexed.";

ReindexEnd Reindex(const ReindexJob& job, ReindexMessages& messages);

// Menu item 9: the run with its messages in message windows. A failure comes
// back as the outcome, once the run has closed its files and released its
// lock, so that no node waits while the sysop reads the message.
Outcome RunReindex(SetupApp& app);

// `TALSETUP REINDEX`: reads the configuration of the program directory and
// runs without a screen. Each message is a line on stderr; with a terminal
// on stderr the record loop shows its progress. Returns the exit status: 0
// done, 1 DROPUSER.BAK was there (nothing changed), 2 any failure.
//
// Test hook: TAL_REINDEX_STOP stops the process (SIGSTOP) at one point, so
// that a test can kill it there: "bak:N" and "org:N" before writing block
// N + 1 (of 1024 bytes) of the backup copy or of the copy of DROPUSER.ORG to
// the new table DROPUSER.N$D, "record:N" after the N-th record read,
// "install" before the first live file is replaced, "delete" before
// DROPUSER.BAK is deleted.
int ReindexCommand();

}  // namespace tal
