// What the bulletin generator takes from the configuration record and from
// MAKEWILD.DAT.
//
// Configuration record (500 bytes, unscrambled; 1-based positions):
// | Positions | Field          | Read as                                      |
// |-----------|----------------|----------------------------------------------|
// | 1-63      | wildcatDir     | text, blanks trimmed at both ends            |
// | 69        | networkMode    | "Y" gives openMode 16, anything else 0       |
// | 91-153    | bulletinPath   | text, blanks trimmed at both ends            |
// | 217-219   | resetDays      | numeric value: the window in days            |
// | 220-222   | bulletinPages  | numeric value: the number of pages P         |
//
// MAKEWILD.DAT, first 95 bytes (0-based offsets):
// | Offset | Size   | Content                                              |
// |--------|--------|------------------------------------------------------|
// | 64     | 1      | length n of the BBS name                             |
// | 65     | n      | BBS name; the 95-byte block bounds it to 30 bytes    |
#pragma once

#include <string>

namespace tal {

inline constexpr size_t kBbsNameLengthAt = 64;
inline constexpr size_t kBbsNameAt = 65;
inline constexpr long kMakeWildBlock = 95;

struct BulletinSettings {
  std::string wildcatDir;
  int openMode = 0;
  std::string bulletinPath;
  long window = 0;  // resetDays
  long pages = 0;   // P
};

// Reads programDir + "TALLIVOS.CFG" (open for reading with deny-none sharing,
// one 500-byte read, close) and unscrambles it. False with the layer's error
// number set when the open, the read or the close fails.
bool ReadConfigRecord(const std::string& programDir, std::string& record);

// The generator's values from an unscrambled record (short records read as
// if padded with blanks).
BulletinSettings SettingsFromRecord(const std::string& record);

// The BBS name from the first 95 bytes of wildcatDir + "MAKEWILD.DAT". False
// with the layer's error number set when the open, the read or the close
// fails; the file is closed on every path.
bool ReadBbsName(const std::string& wildcatDir, std::string& name);

// The name from a 95-byte block: the length byte at offset 64 and that many
// bytes from 65 on, never past the block.
std::string BbsNameFromBlock(const std::string& block);

}  // namespace tal
