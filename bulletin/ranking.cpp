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

bool Listed(const DropRecord& drop, long today, long window) {
  if (drop.Deleted()) return false;
  const long day = RoundedNumericValue(drop.lastDrop);
  // Both terms are bounded well inside long: a day text has five characters
  // and the window three.
  return today < day + window;
}

bool RecordQualifies(std::string_view record, long today, long window) {
  DropRecord drop;
  return DropRecord::Parse(record, drop) && Listed(drop, today, window);
}

void FillBatchEntry(const DropRecord& drop, std::string& entry) {
  entry.assign(drop.dropCount);
  entry += drop.lastDrop;
  entry += drop.userName;
}

std::string BatchEntry(std::string_view record) {
  DropRecord drop;
  DropRecord::Parse(record, drop);
  std::string entry;
  entry.reserve(kEntryLength);
  FillBatchEntry(drop, entry);
  return entry;
}

void SortBatch(std::span<std::string> batch) {
  // std::string compares as unsigned bytes, a prefix first; entries that
  // compare equal are the same bytes, so the order among them cannot show.
  std::sort(batch.begin(), batch.end(), std::greater<>());
}

std::string EntryDate(std::string_view entry) {
  const long day = RoundedNumericValue(entry.substr(kEntryDayAt, kDropLastDropWidth));
  if (day < kFirstConvertibleDay || day > kLastConvertibleDay) return std::string(10, '%');
  return NumToDate(static_cast<int>(day));
}

}  // namespace tal
