// The record strings of the system's tables and the index keys they make.
// The table layer reads and writes a record as one string: the deletion
// flag first (" " live, "*" deleted), then the field bytes in record order
// (dbase/dbase.h). These types cut that string into its fields and put it
// back together, and everything that reads or writes such a record, every
// program, tool and test fixture, goes through them.
//
// DROPUSER.DBF, one record per caller who ever dropped carrier (0-based
// offsets):
// | Offset | Size | Field    | Content                                       |
// |--------|------|----------|-----------------------------------------------|
// | 0      | 1    | (flag)   | " " live, "*" deleted                         |
// | 1      | 25   | USERNAME | caller name, blank-padded, cut at 25          |
// | 26     | 5    | LASTDROP | day number of the last drop, right-aligned    |
// | 31     | 2    | DROPCTR  | drop count "01"-"99", two digits              |
// DROPUSER.NDX: "UserName", 25.  DRPCOUNT.NDX: "Dropctr+UserName", 27.
//
// TALLIVOS.DBF, one record per security profile:
// | Offset         | Size | Field     | Content                             |
// |----------------|------|-----------|-------------------------------------|
// | 0              | 1    | (flag)    | " " live, "*" deleted               |
// | 1              | 10   | PROFILE   | profile name, blank-padded          |
// | 11             | 2    | DELETEAT  | delete threshold, "00" = never      |
// | 13             | 2    | DISABLEAT | disable threshold, "00" = never     |
// | 15 + (d-1)*34  | 34   | DROPdd    | action entry of drop number d, 1-99 |
// Action entry: header base name (8), comment base name (8), message base
// name (8), new profile (10); a blank or "N/A" base name means none, a blank
// profile keeps the caller's.
// TALLIVOS.NDX: "Profile", 10.
//
// NODEMARK.DBF, record n for node n (delivered with a blank record for each
// node 1 to 999):
// | Offset | Size | Field   | Content                                         |
// |--------|------|---------|-------------------------------------------------|
// | 0      | 1    | (flag)  | " " live                                        |
// | 1      | 9    | LOGSIZE | size of the node's activity log when the monitor |
// |        |      |         | last looked, right-aligned; blank before then    |
//
// The fields hold the characters as stored, untrimmed: a record read and
// composed again is the same bytes, whatever it holds, and each reader turns
// a field into a number by its own rule (dos/strings.h). Compose cuts or
// pads every field to its width, so a composed record always has the
// table's record length.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tal {

inline constexpr char kLiveFlag = ' ';
inline constexpr char kDeletedFlag = '*';

// ---- DROPUSER.DBF ----------------------------------------------------------
inline constexpr std::size_t kDropRecordLength = 33;
inline constexpr std::size_t kDropUserNameOffset = 1;
inline constexpr std::size_t kDropUserNameWidth = 25;
inline constexpr std::size_t kDropLastDropOffset = 26;
inline constexpr std::size_t kDropLastDropWidth = 5;
inline constexpr std::size_t kDropCountOffset = 31;
inline constexpr std::size_t kDropCountWidth = 2;
static_assert(kDropUserNameOffset + kDropUserNameWidth == kDropLastDropOffset);
static_assert(kDropLastDropOffset + kDropLastDropWidth == kDropCountOffset);
static_assert(kDropCountOffset + kDropCountWidth == kDropRecordLength);

inline constexpr const char* kDropNameIndexExpression = "UserName";
inline constexpr std::size_t kDropNameKeyLength = kDropUserNameWidth;
inline constexpr const char* kDropCountIndexExpression = "Dropctr+UserName";
inline constexpr std::size_t kDropCountKeyLength = kDropCountWidth + kDropUserNameWidth;

struct DropRecord {
  char flag = kLiveFlag;
  std::string userName;   // USERNAME as stored (25 characters once parsed)
  std::string lastDrop;   // LASTDROP as stored: the day number's text
  std::string dropCount;  // DROPCTR as stored: "01"-"99"

  // Reads the fields of a record string into out, reusing its storage (a
  // walk over many records parses into one object). A string shorter than
  // the record reads as if padded with blanks, and the result is false.
  static bool Parse(std::string_view record, DropRecord& out);
  // The 33-byte record string.
  std::string Compose() const;

  bool Deleted() const { return flag == kDeletedFlag; }
  // A removed caller's record is overwritten with "*" and 32 blanks.
  void MarkDeleted();

  // The DROPUSER.NDX key: the name cut or padded to 25.
  std::string NameKey() const { return NameKeyOf(userName); }
  static std::string NameKeyOf(std::string_view userName);
  // The DRPCOUNT.NDX key: the count's two characters, then the name key.
  std::string CountKey() const;

  // The stored forms: the day number right-aligned in 5 characters (a
  // number of more digits would not fit; Compose cuts it), and the count as
  // two digits with a leading zero.
  static std::string LastDropField(long day);
  static std::string DropCountField(int count);

  bool operator==(const DropRecord&) const = default;
};

// ---- TALLIVOS.DBF ----------------------------------------------------------
inline constexpr int kProfileDrops = 99;
inline constexpr std::size_t kProfileRecordLength = 3381;
inline constexpr std::size_t kProfileNameOffset = 1;
inline constexpr std::size_t kProfileNameWidth = 10;
inline constexpr std::size_t kProfileDeleteAtOffset = 11;
inline constexpr std::size_t kProfileDisableAtOffset = 13;
inline constexpr std::size_t kProfileThresholdWidth = 2;
inline constexpr std::size_t kProfileFirstDropOffset = 15;
inline constexpr std::size_t kActionEntryWidth = 34;
static_assert(kProfileNameOffset + kProfileNameWidth == kProfileDeleteAtOffset);
static_assert(kProfileDeleteAtOffset + kProfileThresholdWidth == kProfileDisableAtOffset);
static_assert(kProfileDisableAtOffset + kProfileThresholdWidth == kProfileFirstDropOffset);
static_assert(kProfileFirstDropOffset + kProfileDrops * kActionEntryWidth == kProfileRecordLength);

// Offsets inside an action entry.
inline constexpr std::size_t kActionHeaderOffset = 0;
inline constexpr std::size_t kActionCommentOffset = 8;
inline constexpr std::size_t kActionMessageOffset = 16;
inline constexpr std::size_t kActionBaseNameWidth = 8;
inline constexpr std::size_t kActionNewProfileOffset = 24;
inline constexpr std::size_t kActionNewProfileWidth = 10;
static_assert(kActionNewProfileOffset + kActionNewProfileWidth == kActionEntryWidth);

inline constexpr const char* kProfileIndexExpression = "Profile";
inline constexpr std::size_t kProfileKeyLength = kProfileNameWidth;

// What the sysop set for one drop number of a profile.
struct ActionEntry {
  std::string header;      // header base name (without ".HDR") as stored
  std::string comment;     // comment base name (without ".CMT")
  std::string message;     // message base name (without ".IMP")
  std::string newProfile;  // new security profile

  // The fields of a 34-character entry (a shorter one reads as if padded).
  static ActionEntry Parse(std::string_view entry);
  // The 34 characters of the entry.
  std::string Compose() const;

  bool operator==(const ActionEntry&) const = default;
};

struct ProfileRecord {
  char flag = kLiveFlag;
  std::string profile;    // PROFILE as stored
  std::string deleteAt;   // DELETEAT: the two stored characters
  std::string disableAt;  // DISABLEAT: the two stored characters
  std::array<ActionEntry, kProfileDrops> drops;  // drops[d - 1] for drop number d

  // Reads a record string into out. A string shorter than the record reads
  // as if padded with blanks, and the result is false.
  static bool Parse(std::string_view record, ProfileRecord& out);
  // The 3381-byte record string.
  std::string Compose() const;

  // A new profile as the drop settings editor makes it: a blank flag, the
  // name, both thresholds "00" (never) and blank entries.
  static ProfileRecord New(std::string_view profile);

  // The entry of drop number d (1-99); a blank entry for any other number.
  const ActionEntry& Drop(int d) const;

  // The TALLIVOS.NDX key: the profile name cut or padded to 10.
  std::string Key() const { return KeyOf(profile); }
  static std::string KeyOf(std::string_view profile);

  bool operator==(const ProfileRecord&) const = default;
};

// ---- NODEMARK.DBF -----------------------------------------------------------
inline constexpr std::size_t kNodeMarkRecordLength = 10;
inline constexpr std::size_t kNodeMarkLogSizeOffset = 1;
inline constexpr std::size_t kNodeMarkLogSizeWidth = 9;
static_assert(kNodeMarkLogSizeOffset + kNodeMarkLogSizeWidth == kNodeMarkRecordLength);
inline constexpr int kDeliveredNodes = 999;

struct NodeMarkRecord {
  char flag = kLiveFlag;
  std::string logSize;  // LOGSIZE as stored

  // False when record is shorter than the record length (the missing bytes
  // read as blanks).
  static bool Parse(std::string_view record, NodeMarkRecord& out);
  std::string Compose() const;
  // The LOGSIZE field for a size: right-aligned in 9 characters.
  static std::string LogSizeField(long size);

  bool operator==(const NodeMarkRecord&) const = default;
};

}  // namespace tal
