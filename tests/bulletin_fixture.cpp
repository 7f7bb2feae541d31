/*
 * Builds the on-disk program and Wildcat directories that the bulletin tests run against.
 * WriteBoard writes a 1024-byte MAKEWILD.DAT with the name length byte at offset 64 and the name
 * after it, a two-byte WILDCAT.EXE, and a scrambled configuration whose reset-days and pages
 * fields are patched in after composing. WriteEmptyTables lays down the delivered empty tables.
 * AddDrops then appends records to DROPUSER.DBF and adds each record's keys to both indexes, so it
 * needs those tables to exist first. Every step reports failure by returning false with a message
 * in problem.
 */
#include "tests/bulletin_fixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "data/config.h"
#include "data/records.h"
#include "data/tables.h"
#include "dbase/dbase.h"
#include "dos/strings.h"

namespace bulletin_fixture {
namespace {

// MAKEWILD.DAT is written at exactly this size: the length byte goes at offset 64 and the name
// starts at 65.
constexpr size_t kMakeWildSize = 1024;
constexpr size_t kBbsNameLengthAt = 64;

// The final stream state covers both a failed open and a failed write, so either one returns
// false.
bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Formats "what: text", with the text taken from the library's description of the status code.
std::string Status(const char* what, int status) {
  return std::string(what) + ": " + tal::TableErrorText(status);
}

// A deleted drop only gets the deleted flag and keeps its name, day and count, so AddDrops still
// indexes it under its real keys.
tal::DropRecord RecordOf(const Drop& drop) {
  tal::DropRecord record;
  record.flag = drop.deleted ? tal::kDeletedFlag : tal::kLiveFlag;
  record.userName = drop.name;
  record.lastDrop = tal::DropRecord::LastDropField(drop.day);
  record.dropCount = drop.count;
  return record;
}

}  // namespace

std::string DropRecord(const Drop& drop) { return RecordOf(drop).Compose(); }

std::string BulletinPath(const std::string& wildcatDir, const Board& board) {
  return wildcatDir + "BULLET/" + board.bulletinName;
}

bool WriteBoard(const std::string& programDir, const std::string& wildcatDir, const Board& board,
                std::string& problem) {
  // The result of mkdir is ignored, so an existing BULLET directory is simply reused.
  mkdir((wildcatDir + "BULLET").c_str(), 0755);
  std::string makewild(kMakeWildSize, '\0');
  // A negative nameLength stores the real length, e.g. 45 for the 30-character name plus 15 X's. A
  // test can set another value to write a length byte that disagrees with the name.
  const int length = board.nameLength >= 0 ? board.nameLength : static_cast<int>(board.bbsName.size());
  makewild[kBbsNameLengthAt] = static_cast<char>(length);
  // A name that runs past byte 1024 makes replace grow the string, which is why the write below
  // keeps only the first kMakeWildSize bytes.
  makewild.replace(kBbsNameLengthAt + 1, board.bbsName.size(), board.bbsName);
  if (!WriteBytes(wildcatDir + "MAKEWILD.DAT", makewild.substr(0, kMakeWildSize)) ||
      !WriteBytes(wildcatDir + "WILDCAT.EXE", "MZ")) {
    problem = "cannot write the Wildcat directory";
    return false;
  }
  tal::ConfigRecord config = tal::MakeDefaultConfig(wildcatDir);
  config.networkMode = board.network ? "Y" : "N";
  config.bulletinPath = BulletinPath(wildcatDir, board);
  // The two fields are patched into the composed block rather than set on the record, so tests can
  // store their 3-character text exactly as typed, such as " 3 " or "  0".
  std::string block = tal::ComposeConfig(config);
  block.replace(tal::kConfigResetDaysOffset, 3, tal::PadRight(board.resetDays, 3));
  block.replace(tal::kConfigBulletinPagesOffset, 3, tal::PadRight(board.pagesField, 3));
  // Scrambling comes after the patches because the offsets above index the plain block.
  tal::ScrambleConfig(block);
  if (!WriteBytes(programDir + tal::kConfigFileName, block)) {
    problem = "cannot write the configuration";
    return false;
  }
  return true;
}

bool WriteEmptyTables(const std::string& programDir, std::string& problem) {
  std::string file;
  int status = tal::kDbOk;
  // On failure, WriteDelivered leaves the name of the file it stopped at in file, and that name
  // heads the message.
  if (tal::tables::WriteDelivered(programDir, file, status)) return true;
  problem = Status(file.c_str(), status);
  return false;
}

bool AddDrops(const std::string& programDir, const std::vector<Drop>& drops, std::string& problem) {
  tal::Table table;
  tal::Index byName, byCount;
  int status = tal::TableOpen(table, programDir + "DROPUSER.DBF", 0);
  // Each open returns at the first nonzero status, with the name of the file that failed in the
  // message.
  if (status != 0) return problem = Status("DROPUSER.DBF", status), false;
  status = tal::IndexOpen(byName, programDir + "DROPUSER.NDX", 0);
  if (status != 0) return problem = Status("DROPUSER.NDX", status), false;
  status = tal::IndexOpen(byCount, programDir + "DRPCOUNT.NDX", 0);
  if (status != 0) return problem = Status("DRPCOUNT.NDX", status), false;
  for (const Drop& drop : drops) {
    std::int32_t number = 0;
    const tal::DropRecord record = RecordOf(drop);
    // RecordWrite sets number to the new record's number, and both keys below point at it.
    status = tal::RecordWrite(table, number, record.Compose());
    if (status != 0) return problem = Status("record write", status), false;
    status = tal::IndexAddKey(byName, record.NameKey(), number);
    if (status != 0) return problem = Status("name key", status), false;
    status = tal::IndexAddKey(byCount, record.CountKey(), number);
    if (status != 0) return problem = Status("count key", status), false;
  }
  // The || chain stops at the first close that fails, so status keeps that code for the message.
  // The table is closed last, in strict mode.
  if ((status = tal::IndexClose(byCount)) != 0 || (status = tal::IndexClose(byName)) != 0 ||
      (status = tal::TableClose(table, tal::kCloseStrict)) != 0) {
    return problem = Status("close", status), false;
  }
  return true;
}

bool AddDanglingKey(const std::string& programDir, const std::string& key, int recordNumber,
                    std::string& problem) {
  tal::Index byCount;
  int status = tal::IndexOpen(byCount, programDir + "DRPCOUNT.NDX", 0);
  // Each step runs only while status is still 0. The key is added whatever record numbers the
  // table actually holds.
  if (status == 0) status = tal::IndexAddKey(byCount, key, recordNumber);
  if (status == 0) status = tal::IndexClose(byCount);
  if (status != 0) problem = Status("dangling key", status);
  return status == 0;
}

}  // namespace bulletin_fixture
