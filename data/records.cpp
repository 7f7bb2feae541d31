/*
 * Implements the record types of DROPUSER.DBF, TALLIVOS.DBF and NODEMARK.DBF. Each Parse copies
 * the fixed-width fields from their offsets into strings it reuses, padding a short record with
 * blanks. Each Compose writes the flag, then every field padded or cut to its width, so a parsed
 * record composes to the same bytes. A profile record holds 99 action entries, and ActionEntry
 * parses and composes each 34-byte slice. The key and field helpers give the index keys and the
 * stored forms of numbers.
 */
#include "data/records.h"

#include <cstdio>

#include "dos/strings.h"

namespace tal {
namespace {

// field = the width characters at offset, blanks past the end of record.
void AssignField(std::string& field, std::string_view record, std::size_t offset,
                 std::size_t width) {
  // An offset at or past the end gives an empty field that resize fills with blanks.
  field.assign(offset < record.size() ? record.substr(offset, width) : std::string_view());
  field.resize(width, ' ');
}

// An empty string reads as a live record.
char FlagOf(std::string_view record) { return record.empty() ? kLiveFlag : record[0]; }

const ActionEntry& BlankEntry() {
  // Parsing the empty string gives all-blank fields (8, 8, 8 and 10 blanks). The entry is built
  // once and shared, so New and Drop can copy or return it by reference.
  static const ActionEntry blank = ActionEntry::Parse("");
  return blank;
}

}  // namespace

// ---- DROPUSER.DBF ----------------------------------------------------------

bool DropRecord::Parse(std::string_view record, DropRecord& out) {
  out.flag = FlagOf(record);
  AssignField(out.userName, record, kDropUserNameOffset, kDropUserNameWidth);
  AssignField(out.lastDrop, record, kDropLastDropOffset, kDropLastDropWidth);
  AssignField(out.dropCount, record, kDropCountOffset, kDropCountWidth);
  // The fields are filled even for a short record; only the result reports it.
  return record.size() >= kDropRecordLength;
}

std::string DropRecord::Compose() const {
  std::string record(1, flag);
  record.reserve(kDropRecordLength);
  record += PadRight(userName, kDropUserNameWidth);
  record += PadRight(lastDrop, kDropLastDropWidth);
  record += PadRight(dropCount, kDropCountWidth);
  return record;
}

void DropRecord::MarkDeleted() {
  flag = kDeletedFlag;
  // Compose pads the cleared fields to blanks, which gives "*" followed by 32 blanks.
  userName.clear();
  lastDrop.clear();
  dropCount.clear();
}

std::string DropRecord::NameKeyOf(std::string_view userName) {
  return PadRight(userName, kDropNameKeyLength);
}

std::string DropRecord::CountKey() const {
  // 2 count characters plus the 25-character name key gives the 27-character "Dropctr+UserName"
  // key, so "03" sorts before "12" for the same name.
  return PadRight(dropCount, kDropCountWidth) + NameKey();
}

std::string DropRecord::LastDropField(long day) { return RightAligned(day, kDropLastDropWidth); }

std::string DropRecord::DropCountField(int count) {
  char text[16];
  // The count always gets at least two digits, so 7 becomes "07". The 16-byte buffer holds any
  // int.
  std::snprintf(text, sizeof text, "%02d", count);
  return text;
}

// ---- TALLIVOS.DBF ----------------------------------------------------------

ActionEntry ActionEntry::Parse(std::string_view entry) {
  ActionEntry out;
  // The three base names are 8 wide at offsets 0, 8 and 16, and the new profile is 10 wide at 24.
  AssignField(out.header, entry, kActionHeaderOffset, kActionBaseNameWidth);
  AssignField(out.comment, entry, kActionCommentOffset, kActionBaseNameWidth);
  AssignField(out.message, entry, kActionMessageOffset, kActionBaseNameWidth);
  AssignField(out.newProfile, entry, kActionNewProfileOffset, kActionNewProfileWidth);
  return out;
}

std::string ActionEntry::Compose() const {
  std::string entry;
  entry.reserve(kActionEntryWidth);
  entry += PadRight(header, kActionBaseNameWidth);
  entry += PadRight(comment, kActionBaseNameWidth);
  entry += PadRight(message, kActionBaseNameWidth);
  entry += PadRight(newProfile, kActionNewProfileWidth);
  return entry;
}

bool ProfileRecord::Parse(std::string_view record, ProfileRecord& out) {
  out.flag = FlagOf(record);
  AssignField(out.profile, record, kProfileNameOffset, kProfileNameWidth);
  AssignField(out.deleteAt, record, kProfileDeleteAtOffset, kProfileThresholdWidth);
  AssignField(out.disableAt, record, kProfileDisableAtOffset, kProfileThresholdWidth);
  for (std::size_t i = 0; i < out.drops.size(); ++i) {
    // Drop d starts at 15 + (d-1)*34: i = 1 (drop 2) starts at 49. A start past the end parses as
    // a blank entry.
    const std::size_t at = kProfileFirstDropOffset + i * kActionEntryWidth;
    out.drops[i] = ActionEntry::Parse(at < record.size() ? record.substr(at, kActionEntryWidth)
                                                         : std::string_view());
  }
  return record.size() >= kProfileRecordLength;
}

std::string ProfileRecord::Compose() const {
  std::string record(1, flag);
  record.reserve(kProfileRecordLength);
  record += PadRight(profile, kProfileNameWidth);
  record += PadRight(deleteAt, kProfileThresholdWidth);
  record += PadRight(disableAt, kProfileThresholdWidth);
  // 15 head bytes plus 99 entries of 34 bytes each gives the 3381-byte record.
  for (const ActionEntry& entry : drops) record += entry.Compose();
  return record;
}

ProfileRecord ProfileRecord::New(std::string_view profile) {
  ProfileRecord record;
  record.profile = PadRight(profile, kProfileNameWidth);
  // "00" means the threshold is never reached.
  record.deleteAt = "00";
  record.disableAt = "00";
  // Blank entries compose as blanks, so a new profile has no actions.
  record.drops.fill(BlankEntry());
  return record;
}

const ActionEntry& ProfileRecord::Drop(int d) const {
  // A number outside 1-99 gets the shared blank entry instead of an index outside the array.
  if (d < 1 || d > kProfileDrops) return BlankEntry();
  return drops[static_cast<std::size_t>(d - 1)];
}

std::string ProfileRecord::KeyOf(std::string_view profile) {
  return PadRight(profile, kProfileKeyLength);
}

bool NodeMarkRecord::Parse(std::string_view record, NodeMarkRecord& out) {
  out.flag = FlagOf(record);
  AssignField(out.logSize, record, kNodeMarkLogSizeOffset, kNodeMarkLogSizeWidth);
  return record.size() >= kNodeMarkRecordLength;
}

std::string NodeMarkRecord::Compose() const {
  // The flag plus 9 bytes gives the 10-byte record.
  return std::string(1, flag) + PadRight(logSize, kNodeMarkLogSizeWidth);
}

std::string NodeMarkRecord::LogSizeField(long size) {
  return RightAligned(size, kNodeMarkLogSizeWidth);
}

}  // namespace tal
