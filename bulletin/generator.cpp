#include "bulletin/generator.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "bbs/hostfiles.h"
#include "bulletin/page_frame.h"
#include "bulletin/ranking.h"
#include "bulletin/settings.h"
#include "data/config.h"
#include "dos/access_note.h"
#include "data/fatal_error.h"
#include "dbase/dbase.h"
#include "dos/files.h"
#include "dos/strings.h"

namespace tal {
namespace {

// The bulletin file: created empty, opened for reading and writing, its
// pages gathered in memory and written out in one piece when it is closed
// (on every path), and cut where the pages end, so the file holds exactly
// the new text even when the create could not empty it. None of its
// operations is examined: a bulletin that cannot be written stays missing
// or short without a message.
class BulletinFile {
 public:
  explicit BulletinFile(const std::string& path) {
    FileCreate(path);
    file_ = FileHandle(path);
  }
  ~BulletinFile() { Close(); }
  BulletinFile(const BulletinFile&) = delete;
  BulletinFile& operator=(const BulletinFile&) = delete;

  // Where the next page goes.
  std::string& Pages() { return pages_; }
  void Close() {
    if (!file_.IsOpen()) return;
    if (!pages_.empty()) FilePut(file_.handle(), pages_);
    FileTruncate(file_.handle());
    file_.Close();
  }

 private:
  FileHandle file_;
  std::string pages_;
};

class Run {
 public:
  Run(const BulletinRequest& request, const BulletinConsole& console)
      : request_(request), console_(console) {}

  void Go();

 private:
  // The error exit: prints the line, then closes the table and the index
  // where they are open. A close that fails is reported once and not tried
  // again.
  void Fail(FailKind kind, std::string_view message, int code);
  // Reports a fatal error; the caller closes the tables once the walk's
  // locks are gone.
  void Report(FailKind kind, std::string_view message, int code);
  void CloseTables();

  // Pre: the title is in the frame. Writes pages until P pages are written
  // or the walk ran out.
  void WritePages(BulletinFile& bulletin, std::int32_t recordNumber);
  void WriteNoDropsPage(BulletinFile& bulletin);

  const BulletinRequest& request_;
  const BulletinConsole& console_;
  BulletinSettings settings_;
  PageFrame frame_;
  Table table_;
  Index index_;
  bool failed_ = false;
};

void Run::Go() {
  std::string record;
  if (!ReadConfigBlock(request_.programDir, record)) {
    Fail(FailKind::kSystem, "Error reading configuration file", DosErrorCode());
    return;
  }
  settings_ = SettingsFromRecord(record);
  if (FileExists(settings_.wildcatDir + "WILDCAT.EXE") == 0) {
    Fail(FailKind::kPlain, "Tallivos configuration not set.", 0);
    return;
  }
  MakeWildInfo host;
  if (!ReadMakeWild(settings_.wildcatDir, host)) {
    Fail(FailKind::kSystem, "[ " + settings_.wildcatDir + "MAKEWILD.DAT ] ", DosErrorCode());
    return;
  }
  frame_.SetTitleField(TitleField(TitleText(host.bbsName, settings_.pages)));

  int status = TableOpen(table_, request_.programDir + "DROPUSER.DBF", settings_.openMode);
  if (status != kDbOk) {
    Fail(FailKind::kTable, "Error opening [DROPUSER.DBF]", status);
    return;
  }
  status = IndexOpen(index_, request_.programDir + "DRPCOUNT.NDX", settings_.openMode);
  if (status != kDbOk) {
    // The message names the table although the index failed, as sysops know it.
    Fail(FailKind::kTable, "Error updating [DRPCOUNT.DBF]", status);
    return;
  }

  // Only now, with both open, is the old bulletin given up.
  BulletinFile bulletin(tal::BulletinFile(settings_.bulletinPath, request_.programDir));
  {
    // The walk reads the table as it stands at one moment: monitors that
    // update drops meanwhile wait until it ends, so no caller is skipped or
    // listed twice because their key moved during the walk.
    LockScope snapshot;
    status = snapshot.HoldForReading(table_, &index_);
    if (status != kDbOk) {
      bulletin.Close();
      Fail(FailKind::kTable, "Error reading [DROPUSER.DBF]", status);
      return;
    }
    std::int32_t recordNumber = 0;
    if (IndexLocate(index_, "", kLocateLast, recordNumber) != kDbOk) {
      WriteNoDropsPage(bulletin);
    } else {
      WritePages(bulletin, recordNumber);
    }
  }
  bulletin.Close();
  CloseTables();
}

void Run::WritePages(BulletinFile& bulletin, std::int32_t recordNumber) {
  long rank = 0;
  // One record and ten entries, their storage reused from page to page.
  std::string record;
  DropRecord drop;
  std::array<std::string, kBatchSize> batch;
  for (long page = 1; page <= settings_.pages; ++page) {
    frame_.BlankRows();
    size_t filled = 0;
    int moveStatus = kDbOk;
    do {
      const int status = RecordRead(table_, recordNumber, record);
      if (status != kDbOk) {
        Report(FailKind::kTable, "Error reading [DROPUSER.DBF]", status);
        return;
      }
      if (DropRecord::Parse(record, drop) && Listed(drop, request_.today, settings_.window)) {
        FillBatchEntry(drop, batch[filled++]);
      }
      moveStatus = IndexLocate(index_, "", kLocatePrevious, recordNumber);
    } while (filled < batch.size() && moveStatus == kDbOk);

    const std::span<std::string> entries(batch.data(), filled);
    SortBatch(entries);
    if (rank == 0 && entries.empty()) {
      WriteNoDropsPage(bulletin);
      return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      ++rank;
      const std::string_view entry = entries[i];
      frame_.SetRowField(static_cast<int>(i) + 1,
                         RowField(rank, entry.substr(kEntryCountAt, kDropCountWidth),
                                  entry.substr(kEntryNameAt, kDropUserNameWidth),
                                  EntryDate(entry)));
    }
    frame_.AppendPageText(bulletin.Pages());
    if (moveStatus != kDbOk) return;
  }
}

void Run::WriteNoDropsPage(BulletinFile& bulletin) {
  frame_.SetNoDropsRows();
  frame_.AppendPageText(bulletin.Pages());
}

void Run::Fail(FailKind kind, std::string_view message, int code) {
  Report(kind, message, code);
  CloseTables();
}

void Run::Report(FailKind kind, std::string_view message, int code) {
  failed_ = true;
  console_.line(FatalErrorText(kind, message, code));
  if (kind != FailKind::kPlain && MayBeAccessDenied(kind == FailKind::kTable, code)) {
    NoteAccessCause(message, {request_.programDir, settings_.wildcatDir});
    WriteAccessCauses();
  }
}

void Run::CloseTables() {
  if (table_.IsOpen()) {
    const int status = TableClose(table_, kCloseStrict);
    if (status != kDbOk) {
      // Reported once; the handle is released without a further report when
      // the run object goes.
      failed_ = true;
      console_.line(FatalErrorText(FailKind::kTable, "Error updating [DROPUSER.DBF]", status));
    }
  }
  if (index_.IsOpen()) {
    const int status = IndexClose(index_);
    if (status != kDbOk) {
      failed_ = true;
      console_.line(FatalErrorText(FailKind::kTable, "Error updating [DRPCOUNT.NDX]", status));
    }
  }
}

}  // namespace

bool ShowsBanner(std::string_view commandTail) {
  std::string tail(commandTail);
  while (!tail.empty() && tail.back() == ' ') tail.pop_back();
  size_t start = 0;
  while (start < tail.size() && tail[start] == ' ') ++start;
  std::string word = tail.substr(start);
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return word != kSilentWord;
}

void ShowBanner(const BulletinConsole& console) {
  console.clear();
  console.line(kBannerTitle);
  console.line(kBannerNotice);
}

void GenerateBulletin(const BulletinRequest& request, const BulletinConsole& console) {
  Run run(request, console);
  run.Go();
}

}  // namespace tal
