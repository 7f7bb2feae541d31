#include "bulletin/settings.h"

#include <algorithm>

#include "bulletin/ranking.h"
#include "data/config.h"
#include "dbase/dbase.h"
#include "dos/files.h"
#include "dos/strings.h"

namespace tal {
namespace {

// 1-based positions and widths in the configuration record.
constexpr size_t kWildcatDirPos = 1, kWildcatDirWidth = 63;
constexpr size_t kNetworkModePos = 69;
constexpr size_t kBulletinPathPos = 91, kBulletinPathWidth = 63;
constexpr size_t kResetDaysPos = 217, kResetDaysWidth = 3;
// The page count is read over three characters although one digit is stored.
constexpr size_t kPagesPos = 220, kPagesWidth = 3;

// Closes handle after a failed step without losing that step's error number.
void CloseKeepingError(int handle) {
  const int code = DosErrorCode();
  FileClose(handle);
  SetDosError(code);
}

}  // namespace

bool ReadConfigRecord(const std::string& programDir, std::string& record) {
  return ReadConfigBlock(programDir, record);
}

BulletinSettings SettingsFromRecord(const std::string& record) {
  BulletinSettings s;
  s.wildcatDir = TrimBlanks(TextAt(record, kWildcatDirPos - 1, kWildcatDirWidth));
  s.openMode = TextAt(record, kNetworkModePos - 1, 1) == "Y" ? kOpenShared : kOpenSingle;
  s.bulletinPath = TrimBlanks(TextAt(record, kBulletinPathPos - 1, kBulletinPathWidth));
  s.window = RoundedNumericValue(TextAt(record, kResetDaysPos - 1, kResetDaysWidth));
  s.pages = RoundedNumericValue(TextAt(record, kPagesPos - 1, kPagesWidth));
  return s;
}

std::string BbsNameFromBlock(const std::string& block) {
  if (block.size() <= kBbsNameLengthAt) return "";
  const size_t length = static_cast<unsigned char>(block[kBbsNameLengthAt]);
  if (block.size() <= kBbsNameAt) return "";
  return block.substr(kBbsNameAt, std::min(length, block.size() - kBbsNameAt));
}

bool ReadBbsName(const std::string& wildcatDir, std::string& name) {
  int handle = -1;
  FileOpenShared(wildcatDir + "MAKEWILD.DAT", 0, 4, handle);
  if (handle == -1) return false;
  std::string block(kMakeWildBlock, '\0');
  FileGet(handle, block);
  if (DosErrorFlag()) {
    CloseKeepingError(handle);
    return false;
  }
  FileClose(handle);
  if (DosErrorFlag()) return false;
  name = BbsNameFromBlock(block);
  return true;
}

}  // namespace tal
