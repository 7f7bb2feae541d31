#include "bulletin/ranking.h"

#include <climits>

#include "console/strings.h"
#include "console/system.h"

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
  std::string s;
  for (char c : text) {
    if (c != ' ') s += c;
  }
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  long whole = 0;
  bool sawDigit = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    whole = SaturatingAppend(whole, s[i] - '0');
    sawDigit = true;
    ++i;
  }
  bool roundUp = false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      sawDigit = true;
      roundUp = s[i] >= '5';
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

std::string BatchEntry(std::string_view record) {
  std::string entry;
  entry.reserve(kEntryLength);
  entry += record.substr(kRecordCountPos - 1, kRecordCountWidth);
  entry += record.substr(kRecordDayPos - 1, kRecordDayWidth);
  entry += record.substr(kRecordNamePos - 1, kRecordNameWidth);
  return entry;
}

void SortBatch(std::vector<std::string>& batch) {
  SortStrings(std::span<std::string>(batch), -1);
}

std::string EntryDate(std::string_view entry) {
  const long day = TextValue(entry.substr(kEntryDayAt, kRecordDayWidth));
  if (day < kFirstConvertibleDay || day > kLastConvertibleDay) return std::string(10, '%');
  return NumToDate(static_cast<int>(day));
}

}  // namespace tal
