// The drop settings editor (main menu item 4): TALLIVOS.DBF, one record per
// security profile with its two account thresholds and, for each drop
// number 1-99, the header, comment and message files and the new profile
// the monitor applies.
//
// The sysop picks a profile in the profile selector (F2 there copies one
// profile's settings onto another), answers the two threshold questions and
// edits the 99 drops in a table window. Every change the sysop confirms (a
// threshold answered with Enter, a row changed in the table, a copy) is
// written at once, the record with its key, and is on disk before the screen
// goes on. A profile that has no record yet gets one (thresholds "00", every
// entry blank) as soon as it is chosen.
//
// While a profile is edited its drops are 99 display rows of 62 characters:
//   columns 3-4 the drop number, 11-18 header, 25-32 comment, 39-46
//   message, 53-62 new profile (the rest blanks).
// The record is rebuilt from these columns.
//
// The table window (rows 6-23, columns 10-75, on blue, shadow to row 24 and
// column 77): the title at row 7, the column heads at row 8, joining lines
// at rows 9 and 21, eleven drops at rows 10-20, the key help at row 22.
//
// A table failure ends the editor and comes back as its outcome, the handles
// and locks released.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "data/records.h"
#include "setup/app.h"

namespace tal {

inline constexpr std::size_t kDropRowWidth = 62;
inline constexpr int kDropRowsShown = 11;

using DropRows = std::array<std::string, kProfileDrops>;

// The display row of drop number drop (1-99) for entry.
std::string DropRow(int drop, const ActionEntry& entry);
// The entry held in the columns of a display row.
ActionEntry EntryOfRow(std::string_view row);
// The 99 rows of a record, and the record's entries from 99 rows.
DropRows RowsOf(const ProfileRecord& record);
void StoreRows(const DropRows& rows, ProfileRecord& record);

// Row source's columns 5-62 copied into rows first to last (1-99, first <=
// last); every row keeps its own drop number.
void DuplicateRow(DropRows& rows, int source, int first, int last);

// A threshold as the sysop typed it, stored: trimmed, zero-padded on the
// left to two characters ("5" is "05", nothing is "00").
std::string ThresholdField(const std::string& entered);

// Opens TALLIVOS.DBF and TALLIVOS.NDX with app.openMode and runs the
// profile selector until the sysop leaves it with Escape; closes both.
Outcome EditDropSettings(SetupApp& app);

}  // namespace tal
