// String and array helpers on code page 437 byte strings. None of them
// touches the layer's error number. Positions are 1-based; flags are -1 true
// and 0 false.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tal {

// text with the letters a-z made A-Z; every other byte (code page 437
// letters too) as it is.
std::string AsciiUpper(std::string_view text);

// s without leading and trailing blanks and NULs.
std::string TrimBlanks(const std::string& s);
// s with every blank removed except between double quotes.
std::string RemoveBlanks(const std::string& s);
// -1 when s is empty or only blanks and NULs.
int IsBlank(const std::string& s);
// Number of leading blanks and NULs.
int CountLeadingBlanks(const std::string& s);
// Code of the first character (0-255), -1 for an empty string.
int AscOrNeg(const std::string& s);
// True when s holds a control character: a byte below 32, or DEL (127).
// Letters and signs of code page 437 above 127 are not control characters.
bool HasControlCharacter(const std::string& s);
// s with each control character written as a caret and a character, the way
// terminals echo them ("^J" for a line feed, "^@" for NUL, "^?" for DEL);
// every other byte as it is.
std::string ShowControls(const std::string& s);

// Fixed-width text fields, as the system's records and keys store them.
// text cut to width, or padded with blanks on the right up to width.
std::string PadRight(std::string_view text, std::size_t width);
// The width characters of text from the 0-based offset on; what lies past
// the end of text reads as blanks (a short record reads as if padded).
std::string TextAt(std::string_view text, std::size_t offset, std::size_t width);
// The decimal text of value with blanks in front up to width; a number with
// more digits is kept whole.
std::string RightAligned(long value, std::size_t width);
// text with "0"s in front up to width (a count typed as "5" stored as "05");
// a longer text is kept whole.
std::string PadLeftZeros(std::string_view text, std::size_t width);

// Numbers stored as text. The system reads them by two rules, and which one
// applies depends on the program that reads the field, not on the field:
// the monitor and the configuration's own readers drop a fraction, the
// bulletin generator (and the setup program's re-index cut-off) rounds it.
// Both ignore blanks wherever they stand, take an optional sign, and stop at
// the first character that is no digit; a text without digits is 0.
//
// NumericValue: whole numbers; a fraction is dropped with everything after
// the last digit ("2.9" is 2). Saturates at +/-1,000,000,000, above every
// value the system tells apart. Read this way: the node number (WCNODEID),
// the NODEMARK.DBF log size, the drop record's day and count, the profile
// record's thresholds, user fields 1 and 45, the clock's hours, minutes and
// seconds, and the configuration fields messageConference, resetDays and
// bulletinPages.
long NumericValue(std::string_view text);
// RoundedNumericValue: the first digit after a decimal point rounds the
// number to the nearest integer, halves away from zero ("2.5" is 3, "-2.5"
// is -3); saturates at the range of long. Read this way by the bulletin
// generator: resetDays, positions 220-222 of the configuration (the page
// count) and the day number of each drop record.
long RoundedNumericValue(std::string_view text);

// Position of the first match of pattern at or after start ("?" matches any
// character); 0 when none. An empty pattern gives start.
int InstrWild(int start, const std::string& s, const std::string& pattern);
// Position where the rightmost match begins among matches that begin at or
// before start (-1 = from the end); 0 when none.
int InstrRevWild(int start, const std::string& s, const std::string& pattern);
// As InstrRevWild with letters compared without case.
int InstrRevWildNoCase(int start, const std::string& s, const std::string& pattern);
// Non-overlapping matches counted from the left; "?" wildcard.
int CountMatches(const std::string& s, const std::string& pattern);

// Sorts items[first] ... items[first + count - 1] in place by unsigned bytes
// (a prefix sorts before the longer string); descending != 0 reverses the
// order. The range is clipped to the vector.
void SortStrings(std::vector<std::string>& items, int first, int count, int descending);
void SortStrings(std::span<std::string> items, int descending);
// Moves items[at] ... items[at + count - 1] one place up, puts item at
// items[at] and hands back in item the element that stood at items[at + count].
// Does nothing when that range does not lie inside the vector.
void InsertElement(std::vector<std::string>& items, int at, std::string& item, int count);
// Moves items[at + 1] ... items[at + count] one place down; the former
// items[at] ends at items[at + count]. Does nothing when the range does not
// lie inside the vector.
void DeleteElement(std::vector<std::string>& items, int at, int count);
// Looks at the count elements ending at items[last]; returns the 1-based
// number within them of the last non-empty one, 0 when all are empty.
int LastNonEmpty(const std::vector<std::string>& items, int last, int count);

int MaxInt(int a, int b);
int MinInt(int a, int b);

}  // namespace tal
