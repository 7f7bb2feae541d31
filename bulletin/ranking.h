// Choosing and ordering the callers of one bulletin page, from the drop
// records of DROPUSER.DBF (laid out in data/records.h).
//
// Batch entry (32 characters): the 2 count characters, the 5 day-number
// characters, the 25 name characters, each copied unchanged. Sorting entries
// descending byte by byte therefore orders by count text, then by day number
// text (the most recent drop first among equal counts), then by name.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "data/records.h"

namespace tal {

inline constexpr size_t kEntryCountAt = 0;  // 0-based offsets in an entry
inline constexpr size_t kEntryDayAt = kEntryCountAt + kDropCountWidth;
inline constexpr size_t kEntryNameAt = kEntryDayAt + kDropLastDropWidth;
inline constexpr size_t kEntryLength = kEntryNameAt + kDropUserNameWidth;
static_assert(kEntryLength == 32);

inline constexpr int kBatchSize = 10;

// Whether a caller is listed: the record is not deleted, and today lies less
// than `window` days after the last drop (today < day + window), the day
// being the rounded numeric value of the stored day text.
bool Listed(const DropRecord& drop, long today, long window);
// The same for a record string; a record shorter than the layout is never
// listed.
bool RecordQualifies(std::string_view record, long today, long window);

// The 32-character batch entry of a caller, written into `entry` (its
// storage reused).
void FillBatchEntry(const DropRecord& drop, std::string& entry);
// The batch entry of a record string.
std::string BatchEntry(std::string_view record);

// Sorts a batch descending, comparing entries as unsigned bytes (a prefix
// before the longer entry).
void SortBatch(std::span<std::string> batch);

// The "Last Drop" column of an entry: the day number as MM-DD-YYYY, or ten
// "%" characters for a value the date conversion does not accept (outside
// -29219 ... 31368, which includes everything past the 16-bit range).
std::string EntryDate(std::string_view entry);

}  // namespace tal
