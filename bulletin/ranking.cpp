#include "bulletin/ranking.h"

#include <algorithm>
#include <functional>

#include "dos/dates.h"
#include "dos/strings.h"

namespace tal {
namespace {

// The day range NumToDate converts; everything else shows as "%" characters.
constexpr long kFirstConvertibleDay = -29219;
constexpr long kLastConvertibleDay = 31368;

}  // namespace

bool RecordQualifies(std::string_view record, long today, long window) {
  if (record.size() < kDropRecordLength) return false;
  if (record[0] == '*') return false;
  const long day = RoundedNumericValue(record.substr(kRecordDayPos - 1, kRecordDayWidth));
  // Both terms are bounded well inside long: a day text has five characters
  // and the window three.
  return today < day + window;
}

void FillBatchEntry(std::string_view record, std::string& entry) {
  entry.assign(record.substr(kRecordCountPos - 1, kRecordCountWidth));
  entry += record.substr(kRecordDayPos - 1, kRecordDayWidth);
  entry += record.substr(kRecordNamePos - 1, kRecordNameWidth);
}

std::string BatchEntry(std::string_view record) {
  std::string entry;
  entry.reserve(kEntryLength);
  FillBatchEntry(record, entry);
  return entry;
}

void SortBatch(std::span<std::string> batch) {
  // std::string compares as unsigned bytes, a prefix first; entries that
  // compare equal are the same bytes, so the order among them cannot show.
  std::sort(batch.begin(), batch.end(), std::greater<>());
}

std::string EntryDate(std::string_view entry) {
  const long day = RoundedNumericValue(entry.substr(kEntryDayAt, kRecordDayWidth));
  if (day < kFirstConvertibleDay || day > kLastConvertibleDay) return std::string(10, '%');
  return NumToDate(static_cast<int>(day));
}

}  // namespace tal
