#include "bulletin/ranking.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "dos/dates.h"

namespace tal {
namespace {

// The day range NumToDate converts; everything else shows as "%" characters.
constexpr long kFirstConvertibleDay = -29219;
constexpr long kLastConvertibleDay = 31368;

long SaturatingAppend(long value, int digit) {
  if (value > (LONG_MAX - digit) / 10) return LONG_MAX;
  return value * 10 + digit;
}

}  // namespace

long TextValue(std::string_view text) {
  // The characters that count: everything but blanks.
  size_t at = 0;
  const auto next = [&]() -> int {
    while (at < text.size() && text[at] == ' ') ++at;
    return at < text.size() ? static_cast<unsigned char>(text[at]) : -1;
  };
  bool negative = false;
  if (int c = next(); c == '+' || c == '-') {
    negative = c == '-';
    ++at;
  }
  long whole = 0;
  bool sawDigit = false;
  for (int c = next(); c >= '0' && c <= '9'; c = next()) {
    whole = SaturatingAppend(whole, c - '0');
    sawDigit = true;
    ++at;
  }
  bool roundUp = false;
  if (next() == '.') {
    ++at;
    if (int c = next(); c >= '0' && c <= '9') {
      sawDigit = true;
      roundUp = c >= '5';
    }
  }
  if (!sawDigit) return 0;
  if (roundUp && whole < LONG_MAX) ++whole;
  return negative ? -whole : whole;
}

bool RecordQualifies(std::string_view record, long today, long window) {
  if (record.size() < kDropRecordLength) return false;
  if (record[0] == '*') return false;
  const long day = TextValue(record.substr(kRecordDayPos - 1, kRecordDayWidth));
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
  const long day = TextValue(entry.substr(kEntryDayAt, kRecordDayWidth));
  if (day < kFirstConvertibleDay || day > kLastConvertibleDay) return std::string(10, '%');
  return NumToDate(static_cast<int>(day));
}

}  // namespace tal
