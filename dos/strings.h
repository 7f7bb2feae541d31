// String and array helpers on code page 437 byte strings. None of them
// touches the layer's error number. Positions are 1-based; flags are -1 true
// and 0 false.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace tal {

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
