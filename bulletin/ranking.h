// Choosing and ordering the callers of one bulletin page.
//
// DROPUSER.DBF record string (1-based positions, deletion flag first):
// | Positions | Width | Content                                          |
// |-----------|-------|--------------------------------------------------|
// | 1         | 1     | deletion flag: "*" deleted, blank live           |
// | 2-26      | 25    | user name, blank-padded                          |
// | 27-31     | 5     | day number of the last drop, right-aligned text  |
// | 32-33     | 2     | drop count, two digits with a leading zero       |
//
// Batch entry (32 characters): the 2 count characters, the 5 day-number
// characters, the 25 name characters, each copied unchanged. Sorting entries
// descending byte by byte therefore orders by count text, then by day number
// text (the most recent drop first among equal counts), then by name.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tal {

inline constexpr size_t kDropRecordLength = 33;
inline constexpr size_t kRecordNamePos = 2;    // 1-based
inline constexpr size_t kRecordNameWidth = 25;
inline constexpr size_t kRecordDayPos = 27;
inline constexpr size_t kRecordDayWidth = 5;
inline constexpr size_t kRecordCountPos = 32;
inline constexpr size_t kRecordCountWidth = 2;

inline constexpr size_t kEntryLength = 32;
inline constexpr size_t kEntryCountAt = 0;  // 0-based offsets in an entry
inline constexpr size_t kEntryDayAt = 2;
inline constexpr size_t kEntryNameAt = 7;

inline constexpr int kBatchSize = 10;

// Whether a record is listed: not deleted, and today lies less than `window`
// days after the last drop (today < day + window). A record shorter than the
// layout is never listed.
bool RecordQualifies(std::string_view record, long today, long window);

// The 32-character batch entry of a record. Pre: the record is at least
// kDropRecordLength characters long.
std::string BatchEntry(std::string_view record);
// The same entry written into `entry`, reusing its storage.
void FillBatchEntry(std::string_view record, std::string& entry);

// Sorts a batch descending, comparing entries as unsigned bytes (a prefix
// before the longer entry).
void SortBatch(std::span<std::string> batch);

// The "Last Drop" column of an entry: the day number as MM-DD-YYYY, or ten
// "%" characters for a value the date conversion does not accept (outside
// -29219 ... 31368, which includes everything past the 16-bit range).
std::string EntryDate(std::string_view entry);

}  // namespace tal
