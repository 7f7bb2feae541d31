// TALLIVOS.CFG, the configuration shared by the three programs: one record of
// 500 bytes of code page 437 text, scrambled with the configuration key
// (TAL_SCRAMBLE_KEY at build time; docs/configuration.md gives its value).
//
// Layout of the unscrambled record (offsets 0-based; fields left-aligned and
// padded with blanks unless noted):
//
//   offset  size  field              content
//   0       63    wildcatDir         Wildcat directory, ends in "/"
//   63      1     screenWriteMode    "D" direct or "B" BIOS
//   64      4     messageConference  1-based conference position, left-aligned
//   68      1     networkMode        "Y" or "N"
//   69      1     combineLogs        "Y" or "N"
//   70      10    sysopRef           the sysop's reference (user field 16)
//   80      10    reserved           kept exactly as read
//   90      63    bulletinPath       bulletin file
//   153     63    viewerPath         file viewer
//   216     3     resetDays          days, right-aligned
//   219     1     bulletinPages      pages, one digit
//   220     280   (blanks)
//
// The path fields are trimmed of blanks and NULs when read and cut to 63
// characters when written. The fixed-width fields (screenWriteMode to
// reserved, resetDays, bulletinPages) are kept exactly as stored; readers
// that need a number use NumericValue or RoundedNumericValue (dos/strings.h).
//
// Failures are reported the layer's way: the functions return false and leave
// the layer's error number set, so the caller shows
// "Error reading configuration file" + " - " + ErrorText(DosErrorCode())
// and ends as its program does. Nothing here ends the program.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace tal {

inline constexpr const char* kConfigFileName = "TALLIVOS.CFG";
inline constexpr std::size_t kConfigRecordSize = 500;

inline constexpr std::size_t kConfigWildcatDirOffset = 0;
inline constexpr std::size_t kConfigPathWidth = 63;
inline constexpr std::size_t kConfigScreenWriteModeOffset = 63;
inline constexpr std::size_t kConfigMessageConferenceOffset = 64;
inline constexpr std::size_t kConfigMessageConferenceWidth = 4;
inline constexpr std::size_t kConfigNetworkModeOffset = 68;
inline constexpr std::size_t kConfigCombineLogsOffset = 69;
inline constexpr std::size_t kConfigSysopRefOffset = 70;
inline constexpr std::size_t kConfigSysopRefWidth = 10;
inline constexpr std::size_t kConfigReservedOffset = 80;
inline constexpr std::size_t kConfigReservedWidth = 10;
inline constexpr std::size_t kConfigBulletinPathOffset = 90;
inline constexpr std::size_t kConfigViewerPathOffset = 153;
inline constexpr std::size_t kConfigResetDaysOffset = 216;
inline constexpr std::size_t kConfigResetDaysWidth = 3;
inline constexpr std::size_t kConfigBulletinPagesOffset = 219;
inline constexpr std::size_t kConfigUsedSize = 220;  // blanks from here to 500

inline constexpr std::size_t kConfigKeySize = 12;

// The configuration record as the programs use it. Path fields hold the
// trimmed value; the fixed-width fields hold their stored characters.
struct ConfigRecord {
  std::string wildcatDir;
  std::string screenWriteMode = "D";
  std::string messageConference = "1   ";
  std::string networkMode = "N";
  std::string combineLogs = "N";
  std::string sysopRef = std::string(kConfigSysopRefWidth, ' ');
  std::string reserved = std::string(kConfigReservedWidth, ' ');
  std::string bulletinPath;
  std::string viewerPath;
  std::string resetDays = " 90";
  std::string bulletinPages = "1";

  bool operator==(const ConfigRecord&) const = default;
};

// The record that first-time setup writes for this Wildcat directory ("/" is
// appended when missing): every other field takes its default.
ConfigRecord MakeDefaultConfig(const std::string& wildcatDir);

// The 500 unscrambled bytes of a record: each field cut or padded to its
// width in the layout order, blanks up to 500.
std::string ComposeConfig(const ConfigRecord& record);
// The fields of 500 unscrambled bytes (a shorter block reads as if padded
// with blanks).
ConfigRecord ParseConfig(const std::string& block);

// Scrambles or unscrambles a block in place with the configuration key.
void ScrambleConfig(std::string& block);
void UnscrambleConfig(std::string& block);
// The configuration key, 12 bytes.
const std::array<unsigned char, kConfigKeySize>& ConfigScrambleKey();

// Reads programDir + "TALLIVOS.CFG": open for reading deny-none, read 500
// bytes, close, unscramble. On failure returns false with the layer's error
// number set (a file shorter than 500 bytes is "Input past end").
bool ReadConfigBlock(const std::string& programDir, std::string& block);
bool ReadConfig(const std::string& programDir, ConfigRecord& record);

// The configuration is usable when wildcatDir + "WILDCAT.EXE" exists.
bool ConfigValid(const ConfigRecord& record);

// Composes, scrambles and stores the record as programDir + "TALLIVOS.CFG".
// The bytes go to a temporary file in programDir first, which then replaces
// the configuration file in one rename, so a failed write (a full disk, say)
// leaves the previous file whole. false with the layer's error number set.
bool WriteConfig(const std::string& programDir, const ConfigRecord& record);

// 16 when networkMode is "Y", else 0: the open mode of every table and index.
int OpenMode(const ConfigRecord& record);

// The file the bulletin is written to: bulletinPath as it stands when it
// begins with "/", else taken from the program directory (programDir ends
// in "/"), wherever the bulletin generator was started from (the monitor
// starts it in the node's work area). "" when bulletinPath is blank.
std::string BulletinFile(const std::string& bulletinPath, const std::string& programDir);

// The stored forms of the numeric fields.
// messageConference: the number left-aligned, padded with blanks to 4.
std::string MessageConferenceField(int conference);
// resetDays: the number right-aligned in 3 characters (clamped to 0-999).
std::string ResetDaysField(int days);
// bulletinPages: the last digit of the number entered ("12" gives "2",
// blank gives "0").
std::string BulletinPagesField(const std::string& entered);

}  // namespace tal
