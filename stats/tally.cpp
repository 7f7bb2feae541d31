/*
 * Counts the call history in one pass. ReadHistory opens DROPHIST.DBF, checks that its record
 * length and field descriptors match the history's layout, and reads the records in blocks of
 * about kBlockBytes, handing each to HistoryTally::Add. Add sorts a record into deleted, damaged,
 * outside the period or counted; a counted call goes into the total, node, hour, weekday and day
 * counts, and a drop also into its caller's entry.
 */
#include "stats/tally.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dbase/dbase.h"
#include "dbase/dbf.h"
#include "dos/dates.h"

namespace tal::stats {
namespace {

std::string_view FieldOf(std::string_view record, std::size_t offset, std::size_t width) {
  return record.substr(offset, width);
}

// Trailing blanks and NUL bytes are both cut, so a name padded either way reaches one map entry.
std::string_view TrimmedName(std::string_view record) {
  std::string_view name = FieldOf(record, kHistoryUserNameOffset, kHistoryUserNameWidth);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  return name;
}

// The last part of a path, for messages.
std::string BaseName(const std::string& path) {
  // Only '/' is taken as a separator.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameNameNoCase(const std::uint8_t* stored, const char* expected) {
  std::size_t i = 0;
  // A stored name ends at a NUL or after kNameSize bytes. Each stored letter is raised to upper
  // case and must equal expected, which must end at the same place, so stored "abc" matches "ABC"
  // but not "ABCD".
  for (; i < static_cast<std::size_t>(dbf::kNameSize) && stored[i] != 0; ++i) {
    const char c = static_cast<char>(stored[i]);
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (expected[i] == '\0' || upper != expected[i]) return false;
  }
  return expected[i] == '\0';
}

// Whether the table's field descriptors are those of kHistoryFields (names
// in any letter case, types, widths, no decimals). The table layer has
// checked the header as a whole already.
bool HasHistoryFields(const std::string& path) {
  constexpr std::size_t kFields = kHistoryFields.size();
  // The header prefix, one descriptor per history field, and the byte after them, which must be
  // the descriptor end mark; a shorter file fails the read and is refused.
  constexpr std::size_t kNeeded = dbf::kPrefixSize + dbf::kDescriptorSize * kFields + 1;
  std::uint8_t head[kNeeded];
  // The file is opened again apart from the table layer, only to read its header.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (got != sizeof head) return false;
  for (std::size_t i = 0; i < kFields; ++i) {
    const std::uint8_t* d = head + dbf::kPrefixSize + dbf::kDescriptorSize * i;
    const HistoryField& field = kHistoryFields[i];
    if (!SameNameNoCase(d + dbf::kNameOffset, field.name) ||
        d[dbf::kTypeOffset] != static_cast<std::uint8_t>(field.type) ||
        d[dbf::kFieldLengthOffset] != field.width || d[dbf::kDecimalsOffset] != 0) {
      return false;
    }
  }
  return head[kNeeded - 1] == dbf::kDescriptorEnd;
}

}  // namespace

// A period of days 1 ... 30 gives 30 day entries; a reversed period gives none.
HistoryTally::HistoryTally(int firstDay, int lastDay)
    : days(static_cast<std::size_t>(std::max(lastDay - firstDay + 1, 0))),
      firstDay_(firstDay),
      lastDay_(lastDay) {}

void HistoryTally::Add(std::string_view record) {
  // records counts every record, whatever becomes of it, including those outside the period.
  ++records;
  if (record.size() < kHistoryRecordLength) {
    ++damaged;
    return;
  }
  // Deleted records are passed over before any field is read.
  if (record[0] == '*') {
    ++deleted;
    return;
  }
  std::uint64_t date = 0;
  static_assert(sizeof date == kHistoryCallDateWidth);
  // The eight date bytes are compared as one number with those of the previous record, so only a
  // new date is parsed; cachedDay_ starting at kHistoryNoValue forces the first parse.
  std::memcpy(&date, record.data() + kHistoryCallDateOffset, sizeof date);
  if (date != cachedDate_ || cachedDay_ == kHistoryNoValue) {
    const int read =
        HistoryRecord::CallDay(FieldOf(record, kHistoryCallDateOffset, kHistoryCallDateWidth));
    // A failed parse leaves the cache as it was, so the next record is compared with the last good
    // date.
    if (read == kHistoryNoValue) {
      ++damaged;
      return;
    }
    cachedDate_ = date;
    cachedDay_ = read;
    cachedWeekday_ = DayOfWeek(read) - 1;
  }
  const int day = cachedDay_;
  // A record outside the period is passed over before its other fields are read, so a bad time or
  // node there is not counted as damaged.
  if (day < firstDay_ || day > lastDay_) return;
  const int second =
      HistoryRecord::CallSecond(FieldOf(record, kHistoryCallTimeOffset, kHistoryCallTimeWidth));
  const int node =
      HistoryRecord::FieldNumber(FieldOf(record, kHistoryNodeOffset, kHistoryNodeWidth));
  const int dropped =
      HistoryRecord::DroppedValue(FieldOf(record, kHistoryDroppedOffset, kHistoryDroppedWidth));
  const int dropCount =
      HistoryRecord::FieldNumber(FieldOf(record, kHistoryDropCountOffset, kHistoryDropCountWidth));
  if (second == kHistoryNoValue || node < 1 || node > kMaxNode || dropped == kHistoryNoValue ||
      dropCount == kHistoryNoValue) {
    ++damaged;
    return;
  }
  // Only a DroppedValue of 1 is a drop; any other valid value counts as a call without one.
  const std::uint64_t drop = dropped == 1 ? 1 : 0;
  const auto count = [drop](CallCount& c) {
    ++c.calls;
    c.drops += drop;
  };
  count(total);
  count(nodes[static_cast<std::size_t>(node)]);
  count(hours[static_cast<std::size_t>(second / 3600)]);
  count(weekdays[static_cast<std::size_t>(cachedWeekday_)]);
  count(days[static_cast<std::size_t>(day - firstDay_)]);
  if (drop == 0) return;

  const std::string_view name = TrimmedName(record);
  // find takes the view directly through NameHash's transparent look-up; the name is copied into a
  // string only on a caller's first drop.
  auto it = callers.find(name);
  if (it == callers.end()) it = callers.emplace(std::string(name), CallerTally{}).first;
  CallerTally& caller = it->second;
  ++caller.drops;
  // Records come in record order: an equal moment goes to the later record.
  if (caller.drops > 1 &&
      (day < caller.lastDay || (day == caller.lastDay && second < caller.lastSecond))) {
    return;
  }
  // The first drop always sets these; a later one replaces them unless it is earlier than the one
  // kept.
  caller.lastDay = day;
  caller.lastSecond = second;
  caller.dropCount = dropCount;
  std::memcpy(caller.profile.data(), record.data() + kHistoryProfileOffset, kHistoryProfileWidth);
  std::memcpy(caller.actions.data(), record.data() + kHistoryActionsOffset, kHistoryActionsWidth);
}

bool ReadHistory(const std::string& path, HistoryTally& tally, std::string& problem) {
  const std::string name = BaseName(path);
  Table table;
  int status = TableOpen(table, path, kOpenShared);
  // When the shared mode cannot get its locks, the table is opened again in single mode.
  if (status == kDbCannotLock) status = TableOpen(table, path, kOpenSingle);
  if (status != kDbOk) {
    problem = "cannot read " + name + ": " + TableErrorText(status);
    return false;
  }
  if (table.RecordLength() != static_cast<int>(kHistoryRecordLength) || !HasHistoryFields(path)) {
    problem = name + " does not have the fields of the call history";
    return false;
  }
  // The count is taken once, so records appended while reading are not read.
  const std::int32_t total = table.RecordCount();
  const auto length = static_cast<std::size_t>(table.RecordLength());
  // kBlockBytes divided by the record length, at least 1; the last block takes what is left, so
  // 2500 records at 1000 per block are read as 1000, 1000 and 500.
  const auto perBlock = static_cast<std::int32_t>(std::max<std::size_t>(kBlockBytes / length, 1));
  std::string block;
  block.reserve(static_cast<std::size_t>(perBlock) * length);
  for (std::int32_t first = 1; first <= total;) {
    const std::int32_t n = std::min(perBlock, total - first + 1);
    status = RecordReadBlock(table, first, n, block);
    if (status != kDbOk) {
      problem = "cannot read " + name + ": " + TableErrorText(status);
      return false;
    }
    const std::string_view bytes(block);
    for (std::int32_t i = 0; i < n; ++i) {
      // Each record goes to Add as a view into block, which the next read refills.
      tally.Add(bytes.substr(static_cast<std::size_t>(i) * length, length));
    }
    first += n;
  }
  TableClose(table, kCloseAbandon);
  return true;
}

}  // namespace tal::stats
