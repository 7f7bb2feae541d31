/*
 * Reads and writes the program's configuration as one fixed-size block of padded text fields,
 * scrambled with a key fixed at build time. ComposeConfig lays the fields out in order and
 * ParseConfig reads them back by offset, so the two must keep the same layout. ReadConfigBlock
 * reads one record-sized block and unscrambles it. WriteConfig composes and scrambles a block,
 * writes it to a temporary file beside the configuration, forces it to disk and renames it over
 * the configuration's name. Failures are reported through the layer's error state, which callers
 * read after a false return.
 */
#include "data/config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "dos/doserrors.h"
#include "dos/dosnames.h"
#include "dos/files.h"
#include "dos/strings.h"
#include "dos/system.h"

#ifndef TAL_SCRAMBLE_KEY
#error "TAL_SCRAMBLE_KEY (24 hex digits) must be defined by the build"
#endif

namespace tal {
namespace {

// The key is a build setting so that all three programs carry the same
// value; a malformed setting stops the build here.
constexpr std::string_view kKeyHex = TAL_SCRAMBLE_KEY;

// Returns -1 for any other character so that KeyHexValid can reject it; for example 'c' gives 12.
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr bool KeyHexValid(std::string_view hex) {
  if (hex.size() != 2 * kConfigKeySize) return false;
  for (char c : hex) {
    if (HexDigit(c) < 0) return false;
  }
  return true;
}
// Evaluated at compile time, so a key of the wrong length or with a non-hex character fails the
// build rather than the run.
static_assert(KeyHexValid(kKeyHex), "TAL_SCRAMBLE_KEY must be exactly 24 hex digits");

constexpr std::array<unsigned char, kConfigKeySize> ParseKey(std::string_view hex) {
  std::array<unsigned char, kConfigKeySize> key{};
  for (std::size_t i = 0; i < kConfigKeySize; ++i) {
    // The high digit comes first: "3F" gives 3 * 16 + 15 = 63.
    key[i] = static_cast<unsigned char>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
  }
  return key;
}

constexpr std::array<unsigned char, kConfigKeySize> kKey = ParseKey(kKeyHex);

std::string WithSlash(const std::string& dir) {
  // An empty directory stays empty, so MakeDefaultConfig("") yields paths relative to the working
  // directory, such as "BULLET/BULL1.BBS".
  if (dir.empty() || dir.back() == '/') return dir;
  return dir + "/";
}

// Sets the layer's error number from errno of a system call on path.
void FailErrno(int err, const std::string& path) { SetCondition(ConditionForErrno(err, path)); }

// Removes the temporary file after a failed step, keeping that step's
// error number.
void DiscardTemp(const std::string& temp) {
  const int code = DosErrorCode();
  ::unlink(temp.c_str());
  SetDosError(code);
}

// Forces the temporary file's bytes to the disk before it replaces the
// configuration, so a crash cannot leave an empty TALLIVOS.CFG behind.
bool SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    FailErrno(errno, path);
    return false;
  }
  bool ok = ::fsync(fd) == 0;
  // errno is saved before close(), which may overwrite it.
  int err = errno;
  ::close(fd);
  if (!ok) FailErrno(err, path);
  return ok;
}

}  // namespace

const std::array<unsigned char, kConfigKeySize>& ConfigScrambleKey() { return kKey; }

void ScrambleConfig(std::string& block) {
  // Unscrambling is this same call with the same key bytes.
  Scramble(block, std::string(kKey.begin(), kKey.end()));
}

void UnscrambleConfig(std::string& block) { ScrambleConfig(block); }

ConfigRecord MakeDefaultConfig(const std::string& wildcatDir) {
  ConfigRecord r;
  r.wildcatDir = WithSlash(wildcatDir);
  r.bulletinPath = r.wildcatDir + "BULLET/BULL1.BBS";
  r.viewerPath = r.wildcatDir + "PAGEVIEW.EXE";
  return r;
}

std::string ComposeConfig(const ConfigRecord& r) {
  std::string block;
  block.reserve(kConfigRecordSize);
  block += PadRight(r.wildcatDir, kConfigPathWidth);
  block += PadRight(r.screenWriteMode, 1);
  block += PadRight(r.messageConference, kConfigMessageConferenceWidth);
  block += PadRight(r.networkMode, 1);
  block += PadRight(r.combineLogs, 1);
  block += PadRight(r.sysopRef, kConfigSysopRefWidth);
  block += PadRight(r.reserved, kConfigReservedWidth);
  block += PadRight(r.bulletinPath, kConfigPathWidth);
  block += PadRight(r.viewerPath, kConfigPathWidth);
  block += PadRight(r.resetDays, kConfigResetDaysWidth);
  block += PadRight(r.bulletinPages, 1);
  // Cuts or pads the block to exactly kConfigRecordSize, whatever the padded fields add up to.
  block.resize(kConfigRecordSize, ' ');
  return block;
}

ConfigRecord ParseConfig(const std::string& block) {
  ConfigRecord r;
  // Only the three paths are trimmed; the other fields keep their padding as stored.
  r.wildcatDir = TrimBlanks(TextAt(block, kConfigWildcatDirOffset, kConfigPathWidth));
  r.screenWriteMode = TextAt(block, kConfigScreenWriteModeOffset, 1);
  r.messageConference = TextAt(block, kConfigMessageConferenceOffset, kConfigMessageConferenceWidth);
  r.networkMode = TextAt(block, kConfigNetworkModeOffset, 1);
  r.combineLogs = TextAt(block, kConfigCombineLogsOffset, 1);
  r.sysopRef = TextAt(block, kConfigSysopRefOffset, kConfigSysopRefWidth);
  r.reserved = TextAt(block, kConfigReservedOffset, kConfigReservedWidth);
  r.bulletinPath = TrimBlanks(TextAt(block, kConfigBulletinPathOffset, kConfigPathWidth));
  r.viewerPath = TrimBlanks(TextAt(block, kConfigViewerPathOffset, kConfigPathWidth));
  r.resetDays = TextAt(block, kConfigResetDaysOffset, kConfigResetDaysWidth);
  r.bulletinPages = TextAt(block, kConfigBulletinPagesOffset, 1);
  return r;
}

bool ReadConfigBlock(const std::string& programDir, std::string& block) {
  FileHandle file(programDir + kConfigFileName, kAccessRead, kDenyNone);
  if (!file.IsOpen()) return false;
  std::string buffer(kConfigRecordSize, ' ');
  FileGet(file.handle(), buffer);
  if (DosErrorFlag()) return false;
  if (!file.Close()) return false;
  UnscrambleConfig(buffer);
  // The caller's block is assigned only on success and is left untouched on every failure.
  block = std::move(buffer);
  return true;
}

bool ReadConfig(const std::string& programDir, ConfigRecord& record) {
  std::string block;
  if (!ReadConfigBlock(programDir, block)) return false;
  record = ParseConfig(block);
  return true;
}

bool ConfigValid(const ConfigRecord& record) {
  return FileExists(record.wildcatDir + "WILDCAT.EXE") != 0;
}

bool WriteConfig(const std::string& programDir, const ConfigRecord& record) {
  std::string block = ComposeConfig(record);
  ScrambleConfig(block);
  // The name the readers find: an existing file whose name differs only in
  // case is the one to replace.
  const std::string target = ResolveName(programDir + kConfigFileName);
  // The process id keeps two writers from sharing a temporary file. Because the file sits in the
  // same directory, the rename stays within that directory.
  const std::string temp = programDir + "TALCF" + std::to_string(::getpid()) + ".TMP";

  FileCreate(temp);
  if (DosErrorFlag()) {
    DiscardTemp(temp);
    return false;
  }
  FileHandle file(temp, kAccessWrite, kDenyNone);
  if (!file.IsOpen()) {
    DiscardTemp(temp);
    return false;
  }
  FilePut(file.handle(), block);
  if (DosErrorFlag()) {
    DiscardTemp(temp);
    return false;
  }
  // The sync comes after the close and before the rename, so the name never points at bytes that
  // are not yet on disk.
  if (!file.Close() || !SyncFile(temp)) {
    DiscardTemp(temp);
    return false;
  }
  // If the rename fails, the temporary file is removed and the old configuration stays in place.
  FileRename(temp, target);
  if (DosErrorFlag()) {
    DiscardTemp(temp);
    return false;
  }
  // Clears the error state so that a caller checking it after success sees 0.
  SetDosError(0);
  return true;
}

// Only an exact "Y" selects 16; a blank, lowercase or any other value gives 0.
int OpenMode(const ConfigRecord& record) { return record.networkMode == "Y" ? 16 : 0; }

std::string BulletinFile(const std::string& bulletinPath, const std::string& programDir) {
  const std::string path = TrimBlanks(bulletinPath);
  // An empty or absolute path is returned as is; any other path is appended directly to
  // programDir.
  if (path.empty() || path.front() == '/') return path;
  return programDir + path;
}

std::string MessageConferenceField(int conference) {
  return PadRight(std::to_string(conference), kConfigMessageConferenceWidth);
}

std::string ResetDaysField(int days) {
  // The value is clamped to 0..999, so 1200 is written as "999". The digits are right-aligned with
  // leading blanks to kConfigResetDaysWidth.
  if (days < 0) days = 0;
  if (days > 999) days = 999;
  std::string digits = std::to_string(days);
  return std::string(kConfigResetDaysWidth - digits.size(), ' ') + digits;
}

std::string BulletinPagesField(const std::string& entered) {
  // Keeps the last digit before the first character that is neither a blank nor a digit, so " 1
  // 2x9" gives '2'. Empty input, or input that starts with a letter, gives '0'.
  char last = '0';
  for (char c : entered) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    last = c;
  }
  return std::string(1, last);
}

}  // namespace tal
