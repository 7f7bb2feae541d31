// DROPHIST.DBF, the call history: one record per call the monitor handled,
// appended in the order the calls were handled. TALSTATS reads it; the
// simulated history of the tests and benchmarks (stats/simulate.h) writes it
// the same way. Delivered empty, kept on upgrade.
//
// dBASE III table (version byte 0x03), 0-based offsets in the record string:
// | Offset | Size | Field    | Type | Content                                        |
// |--------|------|----------|------|------------------------------------------------|
// | 0      | 1    | (flag)   |      | " " live, "*" deleted                          |
// | 1      | 25   | USERNAME | C    | the caller's name, blank-padded                |
// | 26     | 8    | CALLDATE | D    | the date of the call, YYYYMMDD                 |
// | 34     | 8    | CALLTIME | C    | the time the monitor handled it, HH:MM:SS      |
// | 42     | 3    | NODE     | N 3  | the node number 1-999, right-aligned           |
// | 45     | 1    | DROPPED  | L    | T the call dropped carrier, F a normal log-off |
// | 46     | 2    | DROPCTR  | N 2  | the caller's drop count after the call (0-99), |
// |        |      |          |      | right-aligned                                  |
// | 48     | 10   | PROFILE  | C    | the caller's security profile; blank when it   |
// |        |      |          |      | was not looked up (normal log-offs)            |
// | 58     | 60   | ACTIONS  | C    | what was done: words separated by one blank    |
// |        |      |          |      | (below); blank for nothing                     |
// Record length 118 (the flag and 117 field bytes).
//
// The action words: DELETE, DISABLE, MOVE>profile (moved to that profile),
// NOTICE (a personal display file left), MESSAGE (a message posted), TRIAL
// (trial mode: the words after it were decided but nothing was applied),
// NOTCONFIGURED (the caller's profile has no drop settings).
//
// As for the other tables (data/records.h), the record type holds the fields
// as stored and Compose cuts or pads each to its width. The readers of the
// stored forms below take a field as it stands in a record, without
// allocating, so that TALSTATS can read a million records with them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbf.h"

namespace tal {

// ---- DROPHIST.DBF ----------------------------------------------------------
inline constexpr std::size_t kHistoryRecordLength = 118;
inline constexpr std::size_t kHistoryUserNameOffset = 1;
inline constexpr std::size_t kHistoryUserNameWidth = 25;
inline constexpr std::size_t kHistoryCallDateOffset = 26;
inline constexpr std::size_t kHistoryCallDateWidth = 8;
inline constexpr std::size_t kHistoryCallTimeOffset = 34;
inline constexpr std::size_t kHistoryCallTimeWidth = 8;
inline constexpr std::size_t kHistoryNodeOffset = 42;
inline constexpr std::size_t kHistoryNodeWidth = 3;
inline constexpr std::size_t kHistoryDroppedOffset = 45;
inline constexpr std::size_t kHistoryDroppedWidth = 1;
inline constexpr std::size_t kHistoryDropCountOffset = 46;
inline constexpr std::size_t kHistoryDropCountWidth = 2;
inline constexpr std::size_t kHistoryProfileOffset = 48;
inline constexpr std::size_t kHistoryProfileWidth = 10;
inline constexpr std::size_t kHistoryActionsOffset = 58;
inline constexpr std::size_t kHistoryActionsWidth = 60;

// The table's fields, in record order: the one description from which the
// table is created and against which a table read is checked.
struct HistoryField {
  const char* name;
  char type;
  std::size_t offset;
  std::size_t width;
};
inline constexpr std::array<HistoryField, 8> kHistoryFields = {{
    {"USERNAME", 'C', kHistoryUserNameOffset, kHistoryUserNameWidth},
    {"CALLDATE", 'D', kHistoryCallDateOffset, kHistoryCallDateWidth},
    {"CALLTIME", 'C', kHistoryCallTimeOffset, kHistoryCallTimeWidth},
    {"NODE", 'N', kHistoryNodeOffset, kHistoryNodeWidth},
    {"DROPPED", 'L', kHistoryDroppedOffset, kHistoryDroppedWidth},
    {"DROPCTR", 'N', kHistoryDropCountOffset, kHistoryDropCountWidth},
    {"PROFILE", 'C', kHistoryProfileOffset, kHistoryProfileWidth},
    {"ACTIONS", 'C', kHistoryActionsOffset, kHistoryActionsWidth},
}};

constexpr bool HistoryFieldsFollowEachOther() {
  std::size_t at = 1;
  for (const HistoryField& field : kHistoryFields) {
    if (field.offset != at) return false;
    at += field.width;
  }
  return at == kHistoryRecordLength;
}
static_assert(HistoryFieldsFollowEachOther());

inline constexpr const char* kHistoryFileName = "DROPHIST.DBF";

// The action words.
inline constexpr std::string_view kHistoryDelete = "DELETE";
inline constexpr std::string_view kHistoryDisable = "DISABLE";
inline constexpr std::string_view kHistoryMovePrefix = "MOVE>";
inline constexpr std::string_view kHistoryNotice = "NOTICE";
inline constexpr std::string_view kHistoryMessage = "MESSAGE";
inline constexpr std::string_view kHistoryTrial = "TRIAL";
inline constexpr std::string_view kHistoryNotConfigured = "NOTCONFIGURED";

// What the readers below give for a field that does not hold its form.
inline constexpr int kHistoryNoValue = -1;

struct HistoryRecord {
  char flag = ' ';
  std::string userName;   // USERNAME as stored
  std::string callDate;   // CALLDATE: "YYYYMMDD"
  std::string callTime;   // CALLTIME: "HH:MM:SS"
  std::string node;       // NODE: right-aligned
  std::string dropped;    // DROPPED: "T" or "F"
  std::string dropCount;  // DROPCTR: right-aligned
  std::string profile;    // PROFILE
  std::string actions;    // ACTIONS

  // Reads the fields of a record string into out, reusing its storage. A
  // string shorter than the record reads as if padded with blanks, and the
  // result is false.
  static bool Parse(std::string_view record, HistoryRecord& out);
  // The 118-byte record string.
  std::string Compose() const;
  bool Deleted() const { return flag == '*'; }

  // ---- The stored forms ----
  // "YYYYMMDD" for a day number (dos/dates.h: 1 January 1980 is day 1);
  // eight blanks for a day NumToDate cannot give.
  static std::string CallDateField(int day);
  // "HH:MM:SS" for seconds after midnight (0-86399); eight blanks otherwise.
  static std::string CallTimeField(int second);
  // The node number right-aligned in 3.
  static std::string NodeField(int node);
  static std::string DroppedField(bool dropped);
  // The count right-aligned in 2.
  static std::string DropCountField(int count);
  // The words joined by one blank (cut at 60 by Compose).
  static std::string ActionsField(std::span<const std::string> words);

  // ---- Reading a stored field (the bytes as they stand in the record) ----
  // Inline below: TALSTATS reads every record with them.
  // The day number of "YYYYMMDD" (a real date of 1900-2065), else
  // kHistoryNoValue.
  static int CallDay(std::string_view callDate);
  // Seconds after midnight of "HH:MM:SS" (hours 00-23), else kHistoryNoValue.
  static int CallSecond(std::string_view callTime);
  // A whole number of 1 to 3 digits with blanks on either side, as the
  // numeric fields NODE and DROPCTR hold it; else kHistoryNoValue.
  static int FieldNumber(std::string_view field);
  // 1 for T, t, Y, y; 0 for F, f, N, n; else kHistoryNoValue (dBASE's "?"
  // or a blank: not set).
  static int DroppedValue(std::string_view dropped);
};

namespace history_detail {

inline constexpr std::array<int, 12> kDaysBeforeMonth = {0,   31,  59,  90,  120, 151,
                                                         181, 212, 243, 273, 304, 334};
inline constexpr std::array<int, 12> kDaysInMonth = {31, 29, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};

// The value of n decimal digits from at, or -1 when one is no digit.
inline int Digits(std::string_view text, std::size_t at, std::size_t n) {
  int value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (digit > 9) return -1;
    value = value * 10 + static_cast<int>(digit);
  }
  return value;
}

}  // namespace history_detail

inline int HistoryRecord::CallDay(std::string_view callDate) {
  using namespace history_detail;
  if (callDate.size() != kHistoryCallDateWidth) return kHistoryNoValue;
  const int year = Digits(callDate, 0, 4);
  const int month = Digits(callDate, 4, 2);
  const int day = Digits(callDate, 6, 2);
  if (year < 1900 || year > 2065 || month < 1 || month > 12 || day < 1) return kHistoryNoValue;
  // The board's calendar (dos/dates.cpp): every year whose number minus
  // 1900 is divisible by 4 is a leap year.
  const int y = year - 1900;
  const bool leap = y % 4 == 0;
  const auto m = static_cast<std::size_t>(month - 1);
  if (day > (month == 2 && !leap ? 28 : kDaysInMonth[m])) return kHistoryNoValue;
  const int leapDays = y >= 80 ? (y - 77) / 4 : (y - 80) / 4;
  return (y - 80) * 365 + leapDays + kDaysBeforeMonth[m] + day + (leap && month > 2 ? 1 : 0);
}

inline int HistoryRecord::CallSecond(std::string_view callTime) {
  using history_detail::Digits;
  if (callTime.size() != kHistoryCallTimeWidth || callTime[2] != ':' || callTime[5] != ':') {
    return kHistoryNoValue;
  }
  const int hours = Digits(callTime, 0, 2);
  const int minutes = Digits(callTime, 3, 2);
  const int seconds = Digits(callTime, 6, 2);
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) {
    return kHistoryNoValue;
  }
  return hours * 3600 + minutes * 60 + seconds;
}

inline int HistoryRecord::FieldNumber(std::string_view field) {
  std::size_t at = 0;
  const std::size_t size = field.size();
  while (at < size && field[at] == ' ') ++at;
  int value = 0;
  const std::size_t first = at;
  for (; at < size; ++at) {
    const unsigned digit = static_cast<unsigned char>(field[at]) - unsigned{'0'};
    if (digit > 9) break;
    value = value * 10 + static_cast<int>(digit);
  }
  const std::size_t digits = at - first;
  while (at < size && field[at] == ' ') ++at;
  if (digits == 0 || digits > 3 || at != size) return kHistoryNoValue;
  return value;
}

inline int HistoryRecord::DroppedValue(std::string_view dropped) {
  if (dropped.size() != 1) return kHistoryNoValue;
  switch (dropped[0]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
      return 1;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
      return 0;
    default:
      return kHistoryNoValue;
  }
}

// The dBASE fields of DROPHIST.DBF, from kHistoryFields.
std::vector<dbf::Field> HistoryFields();

// Writes the empty table (replacing a file of that name), dated today: the
// delivered form. A layer status.
int CreateHistoryTable(const std::string& fileName);

}  // namespace tal
