#include "setup/reindex.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/screen.h"
#include "data/config.h"
#include "data/records.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "dos/filefaults.h"
#include "dos/files.h"
#include "dos/strings.h"
#include "dos/system.h"
#include "setup/app.h"

namespace tal {
namespace {

constexpr int kCopyBuffer = 1024;
constexpr int kCreateModeOffset = 6;
// The block in which network mode writes a new file over its live one.
constexpr long kInstallBlock = 64 * 1024;

// The new files are built under these names beside the live ones, and only
// put in place once all three are whole and on disk. No file of the system
// has a "$" in its extension but the backup's DROPUSER.$$$.
constexpr const char* kNewTable = "DROPUSER.N$D";
constexpr const char* kNewNames = "DROPUSER.N$X";
constexpr const char* kNewCounts = "DRPCOUNT.N$X";

// Each new file and the live file it replaces, in the order they are put
// in place: the indexes first, the table last.
struct NewFile {
  const char* built;
  const char* live;
};
constexpr std::array<NewFile, 3> kNewFiles = {{
    {kNewNames, "DROPUSER.NDX"},
    {kNewCounts, "DRPCOUNT.NDX"},
    {kNewTable, "DROPUSER.DBF"},
}};

// A kept record's keys: the DRPCOUNT.NDX key (count, then the name key,
// which is the DROPUSER.NDX key) and the record's new number, in a fixed
// 32 bytes so that a million of them make one allocation.
struct KeyEntry {
  std::array<char, kDropCountKeyLength> key;
  std::int32_t record;

  static KeyEntry Of(const std::string& countKey, std::int32_t record) {
    KeyEntry e{};
    std::memcpy(e.key.data(), countKey.data(), std::min(countKey.size(), e.key.size()));
    e.record = record;
    return e;
  }
  std::string_view CountKey() const { return {key.data(), key.size()}; }
  std::string_view NameKey() const { return CountKey().substr(kDropCountWidth); }
  static bool ByName(const KeyEntry& a, const KeyEntry& b) {
    const int c = a.NameKey().compare(b.NameKey());
    return c != 0 ? c < 0 : a.record < b.record;
  }
  static bool ByCount(const KeyEntry& a, const KeyEntry& b) {
    const int c = a.CountKey().compare(b.CountKey());
    return c != 0 ? c < 0 : a.record < b.record;
  }
};

// One run's state: the handles live here so that a failure leaves every
// file as it was at that moment (the destructors close without undoing).
class Run {
 public:
  Run(const ReindexJob& job, ReindexMessages& messages) : job_(job), say_(messages) {}

  ReindexEnd Go();

 private:
  std::string Path(const char* name) const { return job_.programDir + name; }
  ReindexEnd FailSystem() {
    say_.Failure(FailKind::kSystem, "RE-INDEX", DosErrorCode());
    return ReindexEnd::kFailed;
  }
  ReindexEnd FailTable(const char* message, int status) {
    say_.Failure(FailKind::kTable, message, status);
    return ReindexEnd::kFailed;
  }
  // FileCopy through the 1024-byte buffer; false with the DOS error set.
  static bool Copy(const std::string& from, const std::string& to) {
    int status = 0;
    FileCopy(from, to, kCopyBuffer, status);
    return status == 2 && DosErrorCode() == 0;
  }
  // Writes the bytes of from over the file to, in place: to keeps its inode,
  // so the handles other nodes hold on it (and the lock they wait for) stay
  // on the live file. Its length is cut to from's, and it is synced. False
  // with the DOS error set.
  static bool Overwrite(const std::string& from, const std::string& to);
  bool Shared() const { return (job_.openMode & kOpenShared) != 0; }
  ReindexEnd CopyRecords();
  ReindexEnd CloseAll();
  ReindexEnd Install();

  const ReindexJob& job_;
  ReindexMessages& say_;
  // Declared before the lock: the lock must go before its handle does.
  Table guard_;
  LockScope guardLock_;
  Table backup_;
  Table table_;
  Index names_;
  Index counts_;
};

ReindexEnd Run::Go() {
  if (FileExists(Path("DROPUSER.BAK"))) {
    say_.Unfinished(kReindexUnfinishedText);
    return ReindexEnd::kUnfinished;
  }
  const std::string dbf = Path("DROPUSER.DBF");
  if (Shared() && FileExists(dbf)) {
    int status = TableOpen(guard_, dbf, job_.openMode);
    if (status != kDbOk) return FailTable("Error opening [DROPUSER.DBF]", status);
    status = guardLock_.Hold(guard_);
    if (status != kDbOk) return FailTable("Error updating [DROPUSER.DBF]", status);
  }

  // The backup appears under its name only once it is whole and on disk.
  const std::string partial = Path("DROPUSER.$$$");
  if (!Copy(dbf, partial)) return FailSystem();
  FileSync(partial);
  if (DosErrorFlag()) return FailSystem();
  FileRename(partial, Path("DROPUSER.BAK"));
  if (DosErrorFlag()) return FailSystem();

  // The new table and indexes are built beside the live ones, which stay
  // as they were until all three new files are whole and on disk. What an
  // earlier run that was cut off left under the new names goes first.
  for (const NewFile& f : kNewFiles) {
    if (FileExists(Path(f.built))) FileDelete(Path(f.built));
    if (DosErrorFlag()) return FailSystem();
  }
  if (!Copy(Path("DROPUSER.ORG"), Path(kNewTable))) return FailSystem();

  // No other process knows the new files: the run's handles on them need no
  // locks (in network mode DROPUSER.DBF's lock is held all along anyway).
  // The messages name the live files, as sysops have always read them.
  const int ownMode = job_.openMode & ~kOpenShared;
  int status = TableOpen(backup_, Path("DROPUSER.BAK"), job_.openMode);
  if (status != kDbOk) return FailTable("Error opening [DROPUSER.BAK]", status);
  status = TableOpen(table_, Path(kNewTable), ownMode);
  if (status != kDbOk) return FailTable("Error opening [DROPUSER.DBF]", status);
  status = IndexOpen(names_, Path(kNewNames), kDropNameIndexExpression,
                     static_cast<int>(kDropNameKeyLength), ownMode + kCreateModeOffset);
  if (status != kDbOk) return FailTable("Error updating [DROPUSER.DBF]", status);
  // This message names the wrong file, as sysops have always read it too.
  status = IndexOpen(counts_, Path(kNewCounts), kDropCountIndexExpression,
                     static_cast<int>(kDropCountKeyLength), ownMode + kCreateModeOffset);
  if (status != kDbOk) return FailTable("Error updating [DRPCOUNT.DBF]", status);

  if (ReindexEnd end = CopyRecords(); end != ReindexEnd::kDone) return end;
  if (ReindexEnd end = CloseAll(); end != ReindexEnd::kDone) return end;
  say_.At(ReindexPoint::kBeforeInstall, 0);
  if (ReindexEnd end = Install(); end != ReindexEnd::kDone) return end;

  say_.At(ReindexPoint::kBeforeBackupDelete, 0);
  FileDelete(Path("DROPUSER.BAK"));
  if (DosErrorFlag()) return FailSystem();
  guardLock_.Release();
  // The guard wrote nothing: closed without touching the header, which the
  // run has just written anew.
  if (guard_.IsOpen()) TableClose(guard_, kCloseAbandon);
  say_.Success(kReindexDoneText);
  return ReindexEnd::kDone;
}

ReindexEnd Run::CopyRecords() {
  say_.Working(kReindexWorkingText, backup_.RecordCount());
  const long cutOff = DateToNum(DateText()) - RoundedNumericValue(job_.resetDays);
  std::string bytes;
  DropRecord record;
  std::vector<KeyEntry> keys;
  keys.reserve(static_cast<std::size_t>(std::max<std::int32_t>(backup_.RecordCount(), 0)));
  for (std::int32_t n = 1;; ++n) {
    int status = RecordRead(backup_, n, bytes);
    // Only a number past the last record is the end of the table; any other
    // failure would silently drop every record after it, and the backup
    // with them once it is deleted.
    if (status == kDbRecordOutOfRange && n > backup_.RecordCount()) break;
    if (status == kDbOk && bytes[0] != kLiveFlag && bytes[0] != kDeletedFlag) {
      status = kDbReadError;  // a damaged record: no deletion flag where it belongs
    }
    if (status != kDbOk) return FailTable("Error reading [DROPUSER.BAK]", status);
    DropRecord::Parse(bytes, record);
    if (!record.Deleted() && NumericValue(record.lastDrop) >= cutOff) {
      std::int32_t written = 0;
      status = RecordWrite(table_, written, bytes);
      if (status != kDbOk) return FailTable("Error updating [DROPUSER.DBF]", status);
      keys.push_back(KeyEntry::Of(record.CountKey(), written));
    }
    say_.Progress(n, backup_.RecordCount());
    say_.At(ReindexPoint::kRecordRead, n);
  }
  // Both indexes get their keys in key order: each key then lands on the
  // page the previous one touched, so the cost per key stays flat however
  // large the table, where keys in table order would reach for a page
  // anywhere in the tree each time. Equal keys keep record-number order,
  // as they would added one by one.
  std::sort(keys.begin(), keys.end(), KeyEntry::ByName);
  for (const KeyEntry& k : keys) {
    const int status = IndexAddKey(names_, k.NameKey(), k.record);
    if (status != kDbOk) return FailTable("Error updating [DROPUSER.NDX]", status);
  }
  std::sort(keys.begin(), keys.end(), KeyEntry::ByCount);
  for (const KeyEntry& k : keys) {
    const int status = IndexAddKey(counts_, k.CountKey(), k.record);
    if (status != kDbOk) return FailTable("Error updating [DRPCOUNT.NDX]", status);
  }
  say_.WorkDone();
  return ReindexEnd::kDone;
}

ReindexEnd Run::CloseAll() {
  int status = TableClose(backup_, kCloseStrict);
  if (status != kDbOk) return FailTable("Error updating [DROPUSER.BAK]", status);
  status = TableClose(table_, kCloseStrict);
  if (status != kDbOk) return FailTable("Error updating [DROPUSER.DBF]", status);
  status = IndexClose(names_);
  if (status != kDbOk) return FailTable("Error updating [DROPUSER.NDX]", status);
  status = IndexClose(counts_);
  if (status != kDbOk) return FailTable("Error updating [DRPCOUNT.NDX]", status);
  // The new files reach the disk before any live file is replaced.
  for (const NewFile& f : kNewFiles) {
    FileSync(Path(f.built));
    if (DosErrorFlag()) return FailSystem();
  }
  return ReindexEnd::kDone;
}

// Puts the new files in place of the live ones, the indexes first.
ReindexEnd Run::Install() {
  if (!Shared()) {
    // Nothing else has the files open: each new file is renamed over its
    // live one in one step, and the directory synced after each rename.
    for (const NewFile& f : kNewFiles) {
      FileRename(Path(f.built), Path(f.live));
      if (DosErrorFlag()) return FailSystem();
    }
    return ReindexEnd::kDone;
  }
  // Network mode: monitors and bulletins on other nodes hold the live files
  // open and wait for DROPUSER.DBF's lock, held here. A renamed file would
  // leave them on the old one once the lock goes, so each live file gets the
  // new bytes in place; the new files go once all three are on disk.
  for (const NewFile& f : kNewFiles) {
    const std::string live = Path(f.live);
    if (FileExists(live)) {
      if (!Overwrite(Path(f.built), live)) return FailSystem();
    } else {
      FileRename(Path(f.built), live);  // no handle can be on a missing file
      if (DosErrorFlag()) return FailSystem();
    }
  }
  for (const NewFile& f : kNewFiles) {
    if (FileExists(Path(f.built))) FileDelete(Path(f.built));
    if (DosErrorFlag()) return FailSystem();
  }
  return ReindexEnd::kDone;
}

bool Run::Overwrite(const std::string& from, const std::string& to) {
  FileHandle in(from, kAccessRead, kDenyNone);
  if (!in.IsOpen()) return false;
  FileHandle out(to);  // the existing file, not truncated
  if (!out.IsOpen()) return false;
  const long length = FileLength(in.handle());
  if (length < 0) return false;
  std::string block;
  for (long done = 0; done < length; done += static_cast<long>(block.size())) {
    block.resize(static_cast<std::size_t>(std::min(kInstallBlock, length - done)));
    FileGet(in.handle(), block);
    if (DosErrorFlag()) return false;
    FilePut(out.handle(), block);
    if (DosErrorFlag()) return false;
  }
  FileTruncate(out.handle());  // the old file may have been longer
  if (DosErrorFlag() || !out.Close()) return false;
  FileSync(to);
  return !DosErrorFlag();
}

// The menu's messages: message windows on the app's stack. A failure is
// kept, to be shown once the run has let go of its files and locks.
class WindowMessages : public ReindexMessages {
 public:
  explicit WindowMessages(SetupApp& app) : app_(app) {}
  Outcome TakeOutcome() { return std::move(outcome_); }
  void Unfinished(std::string_view text) override {
    Ask(app_, "", "Press any key to continue.", text, 54, colour::kRed);
  }
  void Working(std::string_view text, std::int32_t) override {
    MsgWindowRequest request;
    request.text = text;
    request.background = colour::kGrey;
    WindowRect rect;
    open_ = app_.windows.Open(request, rect);
  }
  void WorkDone() override {
    if (open_) app_.windows.Close();
    open_ = false;
  }
  void Success(std::string_view text) override { Ask(app_, "", "", text, 0, colour::kGrey); }
  void Failure(FailKind kind, std::string_view message, int code) override {
    WorkDone();
    outcome_ = Outcome::Failed(kind, std::string(message), code);
  }

 private:
  SetupApp& app_;
  bool open_ = false;
  Outcome outcome_ = Outcome::Done();
};

// The scheduler's messages: lines on stderr, the progress on one line that
// is rewritten when stderr is a terminal.
class LineMessages : public ReindexMessages {
 public:
  LineMessages() : terminal_(::isatty(STDERR_FILENO) == 1) { PlanStop(); }
  void Unfinished(std::string_view text) override { Line(text); }
  void Working(std::string_view text, std::int32_t) override { Line(text); }
  void Progress(std::int32_t read, std::int32_t records) override {
    if (!terminal_) return;
    // A hundred updates at most, and the last.
    const std::int32_t step = records / 100 + 1;
    if (read % step != 0 && read != records) return;
    std::fprintf(stderr, "\r%ld of %ld records read", static_cast<long>(read),
                 static_cast<long>(records));
    progressShown_ = true;
  }
  void WorkDone() override {
    if (progressShown_) std::fputs("\n", stderr);
    progressShown_ = false;
  }
  void Success(std::string_view text) override { Line(text); }
  void Failure(FailKind kind, std::string_view message, int code) override {
    WorkDone();
    Line(FatalErrorText(kind, message, code));
  }
  void At(ReindexPoint point, std::int32_t records) override {
    if ((point == ReindexPoint::kRecordRead && stopRecord_ > 0 && records == stopRecord_) ||
        (point == ReindexPoint::kBeforeInstall && stopBeforeInstall_) ||
        (point == ReindexPoint::kBeforeBackupDelete && stopBeforeDelete_)) {
      ::raise(SIGSTOP);
    }
  }

 private:
  static void Line(std::string_view text) {
    // The messages are fixed-width texts; their trailing blanks are padding.
    const std::size_t end = text.find_last_not_of(' ');
    const std::string_view shown = end == std::string_view::npos ? "" : text.substr(0, end + 1);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(shown.size()), shown.data());
  }
  void PlanStop() {
    const char* value = std::getenv("TAL_REINDEX_STOP");
    if (value == nullptr) return;
    const std::string plan = value;
    const std::size_t colon = plan.find(':');
    const std::string word = plan.substr(0, colon);
    const int n = colon == std::string::npos ? 0 : std::atoi(plan.c_str() + colon + 1);
    if (word == "bak" || word == "org") {
      FileFault fault;
      fault.operation = FileOperation::kCopy;
      fault.nameContains = word == "bak" ? "DROPUSER.$$$" : kNewTable;
      fault.skip = n;
      fault.stopInstead = true;
      PlanFileFault(fault);
    } else if (word == "record") {
      stopRecord_ = n;
    } else if (word == "install") {
      stopBeforeInstall_ = true;
    } else if (word == "delete") {
      stopBeforeDelete_ = true;
    }
  }

  bool terminal_;
  bool progressShown_ = false;
  std::int32_t stopRecord_ = 0;
  bool stopBeforeInstall_ = false;
  bool stopBeforeDelete_ = false;
};

}  // namespace

ReindexEnd Reindex(const ReindexJob& job, ReindexMessages& messages) {
  Run run(job, messages);
  return run.Go();
}

Outcome RunReindex(SetupApp& app) {
  WindowMessages messages(app);
  Reindex({app.programDir, app.openMode, app.config.resetDays}, messages);
  return Ending() ? Outcome::Ended() : messages.TakeOutcome();
}

int ReindexCommand() {
  ReindexJob job;
  job.programDir = ProgramDir();
  ConfigRecord config;
  if (!FileExists(job.programDir + kConfigFileName) || !ReadConfig(job.programDir, config) ||
      !ConfigValid(config)) {
    std::fputs("TALSETUP REINDEX: no valid configuration (TALLIVOS.CFG); run TALSETUP first.\n",
               stderr);
    return 2;
  }
  job.openMode = OpenMode(config);
  job.resetDays = config.resetDays;
  LineMessages messages;
  switch (Reindex(job, messages)) {
    case ReindexEnd::kDone: return 0;
    case ReindexEnd::kUnfinished: return 1;
    case ReindexEnd::kFailed: break;
  }
  return 2;
}

}  // namespace tal
