// Readers of the BBS installation's own files. Every BBS file lies in wildcatDir (which ends in "/"), is opened
// for reading with deny-none sharing, read in exact blocks at absolute
// positions and closed at once. Offsets are 0-based.
//
// Length-prefixed text: one length byte L, then the text; where a capacity
// is given, a larger L yields the capacity.
//
// MAKEWILD.DAT (the board's main settings)
// | Offset | Size        | Content                                          |
// |--------|-------------|--------------------------------------------------|
// | 0      | 95          | first block, read in one go                      |
// | 6      | 1 + text    | sysop first name (the next field starts at 22)   |
// | 22     | 1 + text    | sysop last name, within the first 95 bytes       |
// | 64     | 1 + text    | BBS name, within the first 95 bytes (30 at most) |
// | 231    | 1 + 66      | directory of NODEINFO.DAT, ends in the separator |
//
// NODEINFO.DAT (the callers on the nodes)
// | Offset         | Size    | Content                                  |
// |----------------|---------|------------------------------------------|
// | n * 238 + 15   | 1 + 25  | name of the caller on node n             |
//
// CONFDESC.DAT (conference descriptions, records of 600 bytes)
// | Offset         | Size    | Content                                  |
// |----------------|---------|------------------------------------------|
// | c * 600 + 0    | 1 + ... | conference name                          |
// | c * 600 + 451  | 1 + 67  | display-file directory of conference c   |
// The number of conferences is the file length divided by 600; a remainder
// is no conference.
//
// SECLEVEL.DAT (security profiles, records of 592 bytes, in list order)
// | Offset         | Size    | Content                                  |
// |----------------|---------|------------------------------------------|
// | p * 592 + 0    | 1 + ... | profile name                             |
// The rest of a record is not read; a remainder is no profile.
//
// ACTIVITY.nnn: the node's CR LF text log; a dropped call ends with a line
// holding "Off by DROPPING CARRIER." within the last 80 bytes.
// TALLIVOS.nnn: the monitor's own run log when logs are not combined.
// WCWORK/NODEn: the node's work area (n exactly as WCNODEID, trimmed).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tal {

inline constexpr long kMakeWildHeadSize = 95;
inline constexpr size_t kSysopFirstNameOffset = 6;
inline constexpr size_t kSysopFirstNameCapacity = 15;  // up to offset 22
inline constexpr size_t kSysopLastNameOffset = 22;
inline constexpr size_t kSysopLastNameCapacity = 72;   // within the 95 bytes
inline constexpr size_t kBbsNameOffset = 64;
inline constexpr size_t kBbsNameCapacity = 30;         // within the 95 bytes
inline constexpr long kNodeInfoDirOffset = 231;
inline constexpr long kNodeInfoDirBlock = 67;

inline constexpr long kNodeInfoEntrySize = 238;
inline constexpr long kNodeCallerOffset = 15;
inline constexpr long kNodeCallerBlock = 26;  // length byte + 25

inline constexpr long kConfRecordSize = 600;
inline constexpr long kConfDisplayDirOffset = 451;
inline constexpr long kConfDisplayDirBlock = 68;  // length byte + 67
inline constexpr long kConfNameOffset = 0;

inline constexpr long kSecLevelRecordSize = 592;
inline constexpr long kSecLevelNameOffset = 0;

inline constexpr long kLogTailSize = 80;
inline constexpr std::string_view kDropLine = "Off by DROPPING CARRIER.";

// The length-prefixed text at `at` in block: at most `capacity` characters
// and never past the block's end; "" when `at` lies outside the block.
std::string LengthPrefixedText(std::string_view block, size_t at, size_t capacity);

// "nnn": the last three characters of "000" + node text.
std::string NodeSuffix(std::string_view nodeText);
// "ACTIVITY.nnn" and "TALLIVOS.nnn".
std::string ActivityLogName(std::string_view nodeText);
std::string MonitorLogName(std::string_view nodeText);
// wildcatDir + "WCWORK/NODE" + node text.
std::string WorkAreaPath(std::string_view wildcatDir, std::string_view nodeText);

// True when the 80-byte tail holds the carrier-drop line.
bool TailShowsDrop(std::string_view tail);

struct MakeWildInfo {
  std::string sysopName;    // first name + " " + last name
  std::string bbsName;      // the bulletin's title
  std::string nodeInfoDir;  // "" when the block at 231 cannot be read
};

// Reads MAKEWILD.DAT. False (layer error set) when the open, the 95-byte
// read or the close fails; the seek and read at 231 are not examined.
bool ReadMakeWild(const std::string& wildcatDir, MakeWildInfo& out);

// Reads the caller name of node n from nodeInfoDir + "NODEINFO.DAT". False
// (layer error set) when the open, seek, read or close fails.
bool ReadNodeCaller(const std::string& nodeInfoDir, long node, std::string& caller);

// Reads the display-file directory of conference c from CONFDESC.DAT.
// Unlike the readers above it names the step that failed, because the
// monitor's message does ("Error opening", "Error reading" or "Error
// closing [CONFDESC.DAT]"); as with them the layer's error number is left
// set for the text after the message. A negative c fails at the read.
enum class ConfReadStep { kDone, kOpen, kRead, kClose };
ConfReadStep ReadConferenceDir(const std::string& wildcatDir, long conference, std::string& dir);

// The conference names of CONFDESC.DAT and the profile names of
// SECLEVEL.DAT, in file order, as stored (neither cut nor padded), one for
// every whole record. False (layer error set) only when the open fails: a
// read that fails ends the list there, and the close is not examined.
bool ReadConferenceNames(const std::string& wildcatDir, std::vector<std::string>& names);
bool ReadProfileNames(const std::string& wildcatDir, std::vector<std::string>& names);

// The name of conference c (0-based) as stored. False (layer error set)
// when the open, the seek or the read of its whole record fails, so a
// conference past the end of the file has no name.
bool ReadConferenceName(const std::string& wildcatDir, long conference, std::string& name);

// Reads the last 80 bytes of the activity log at path. False (layer error
// set) when the open, the length, the seek, the read or the close fails; a
// log shorter than 80 bytes fails at the read.
bool ReadLogTail(const std::string& path, std::string& tail);

}  // namespace tal
