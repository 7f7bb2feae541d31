// What the bulletin generator takes from the configuration record, which
// data/config.h reads and lays out for all three programs.
//
// Configuration record (500 bytes, unscrambled; 1-based positions):
// | Positions | Field          | Read as                                      |
// |-----------|----------------|----------------------------------------------|
// | 1-63      | wildcatDir     | text, blanks trimmed at both ends            |
// | 69        | networkMode    | "Y" gives openMode 16, anything else 0       |
// | 91-153    | bulletinPath   | text, blanks trimmed at both ends            |
// | 217-219   | resetDays      | rounded numeric value: the window in days    |
// | 220-222   | bulletinPages  | rounded numeric value: the number of pages P |
//
// The BBS name for the title comes from MAKEWILD.DAT through bbs/hostfiles.h.
#pragma once

#include <cstddef>
#include <string>

namespace tal {

// The page count is read over three characters, the stored digit and the
// two blanks after it, so a record written by hand with "12" there asks for
// twelve pages.
inline constexpr std::size_t kBulletinPagesReadWidth = 3;

struct BulletinSettings {
  std::string wildcatDir;
  int openMode = 0;
  std::string bulletinPath;
  long window = 0;  // resetDays
  long pages = 0;   // P
};

// The generator's values from an unscrambled record as ReadConfigBlock
// delivers it (short records read as if padded with blanks).
BulletinSettings SettingsFromRecord(const std::string& record);

}  // namespace tal
