// String and array helpers.
#include "dos/strings.h"

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;
using namespace std::string_literals;

// TrimBlanks strips blanks and NULs from both ends. RemoveBlanks removes only blanks, keeps NULs
// and keeps the blanks inside quotes, even after an unclosed quote. IsBlank gives -1 for an empty
// text or one of only blanks and NULs, and 0 otherwise. CountLeadingBlanks counts NULs as well.
TEST(BlankHelpers, TrimRemoveAndCount) {
  const struct {
    std::string s, trimmed, removed;
    int blank, leading;
  } cases[] = {
      {"  a b  ", "a b", "ab", 0, 2},
      {"\0 a\0"s, "a", "\0a\0"s, 0, 2},  // NUL trims like a blank but is not removed
      {"   ", "", "", -1, 3},
      {"\0\0"s, "", "\0\0"s, -1, 2},
      {"", "", "", -1, 0},
      {" say \"a b\" c ", "say \"a b\" c", "say\"a b\"c", 0, 1},
      {"x \"open quote y", "x \"open quote y", "x\"open quote y", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tal::TrimBlanks(c.s), c.trimmed) << c.s;
    EXPECT_EQ(tal::RemoveBlanks(c.s), c.removed) << c.s;
    EXPECT_EQ(tal::IsBlank(c.s), c.blank) << c.s;
    EXPECT_EQ(tal::CountLeadingBlanks(c.s), c.leading) << c.s;
  }
}

TEST(CharacterHelpers, AscOrNegAndMinMax) {
  // -1 for an empty text; otherwise the first byte as 0 to 255, so 0xE4 gives 228 and not a
  // negative number.
  EXPECT_EQ(tal::AscOrNeg(""), -1);
  EXPECT_EQ(tal::AscOrNeg("A"), 65);
  EXPECT_EQ(tal::AscOrNeg("\xe4x"), 228);
  EXPECT_EQ(tal::AscOrNeg("\0"s), 0);
  EXPECT_EQ(tal::MaxInt(-3, 2), 2);
  EXPECT_EQ(tal::MinInt(-3, 2), -3);
}

// Bytes 0 to 31 and 127 count as control characters; bytes from 128 up do not. Each control byte
// is shown as '^' followed by the byte plus 64, so 10 becomes ^J, 27 becomes ^[ and 0 becomes ^@,
// while 127 becomes ^?.
TEST(CharacterHelpers, ControlCharactersFoundAndShown) {
  const struct {
    std::string s;
    bool control;
    std::string shown;
  } cases[] = {
      {"", false, ""},
      {"ALICE WONG", false, "ALICE WONG"},
      {"FRAN\x80OIS M\x9aLLER", false, "FRAN\x80OIS M\x9aLLER"},  // code page 437 letters
      {"\xff\xb0~ !", false, "\xff\xb0~ !"},
      {"ALICE\nBOB", true, "ALICE^JBOB"},
      {"ALICE\r\n", true, "ALICE^M^J"},
      {"A\x1a" "B", true, "A^ZB"},
      {"\tX", true, "^IX"},
      {"\x1b[2J", true, "^[[2J"},
      {"\x1f", true, "^_"},
      {"A\0B"s, true, "A^@B"},
      {"X\x7f", true, "X^?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tal::HasControlCharacter(c.s), c.control) << c.shown;
    EXPECT_EQ(tal::ShowControls(c.s), c.shown);
  }
}

TEST(FixedWidthText, PadCutAndAlign) {
  const struct {
    std::string text;
    std::size_t width;
    std::string padded;
  } pads[] = {
      {"ALICE", 8, "ALICE   "}, {"", 3, "   "}, {"TOO LONG", 3, "TOO"},
      {"EXACT", 5, "EXACT"},    {"x", 0, ""},   {"\0a"s, 3, "\0a "s},
  };
  // PadRight cuts a longer text to the width and pads a shorter one with blanks. A NUL counts as
  // an ordinary byte.
  for (const auto& c : pads) EXPECT_EQ(tal::PadRight(c.text, c.width), c.padded) << c.text;

  const struct {
    std::string text;
    std::size_t offset, width;
    std::string field;
  } cuts[] = {
      {"ABCDEF", 1, 3, "BCD"}, {"ABCDEF", 4, 3, "EF "}, {"ABC", 3, 2, "  "}, {"ABC", 9, 2, "  "},
  };
  // TextAt takes width bytes from offset and pads with blanks past the end; an offset at or beyond
  // the end gives all blanks.
  for (const auto& c : cuts) {
    EXPECT_EQ(tal::TextAt(c.text, c.offset, c.width), c.field) << c.text << " at " << c.offset;
  }

  const struct {
    long value;
    std::size_t width;
    std::string text;
  } aligned[] = {{17148, 5, "17148"}, {7, 5, "    7"}, {0, 3, "  0"}, {-12, 5, "  -12"},
                 {123456, 5, "123456"}, {-29219, 5, "-29219"}};
  // RightAligned pads with leading blanks but never cuts a wider number.
  for (const auto& c : aligned) EXPECT_EQ(tal::RightAligned(c.value, c.width), c.text) << c.value;

  const struct {
    std::string text;
    std::size_t width;
    std::string padded;
  } zeros[] = {{"5", 2, "05"}, {"", 2, "00"}, {"12", 2, "12"}, {"123", 2, "123"}, {"-1", 3, "0-1"}};
  // Zeros go before everything, the minus sign included, as "-1" becoming "0-1" shows.
  for (const auto& c : zeros) EXPECT_EQ(tal::PadLeftZeros(c.text, c.width), c.padded) << c.text;
}

// Both rules side by side: they agree on whole numbers and part on a
// fraction and on the size where they saturate.
TEST(NumberRules, WholeAndRounded) {
  const struct {
    std::string text;
    long whole, rounded;
  } cases[] = {
      {"12", 12, 12},
      {"  7", 7, 7},
      {"   ", 0, 0},
      {"", 0, 0},
      {"1   ", 1, 1},
      {"9  ", 9, 9},
      {"12  ", 12, 12},  // messageConference as stored
      {" 90", 90, 90},   // resetDays as stored
      {"1 2", 12, 12},   // blanks count nowhere
      {" 9 0", 90, 90},
      {"12ab", 12, 12},
      {"9x1", 9, 9},
      {"ab", 0, 0},
      {"abc", 0, 0},
      {"-3", -3, -3},
      {"-3 ", -3, -3},
      {"+4", 4, 4},
      {"- 5", -5, -5},
      {"00005", 5, 5},
      {"00010000", 10000, 10000},  // a user record number
      {" 1234", 1234, 1234},
      {"40000", 40000, 40000},
      {"2.5", 2, 3},
      {"2.4", 2, 2},
      {"2. 7", 2, 3},
      {"-2.5", -2, -3},
      {".6", 0, 1},
      {".", 0, 0},
      {"99999999999999", 1000000000, 99999999999999},
      {"-99999999999999", -1000000000, -99999999999999},
      {"99999999999999999999", 1000000000, LONG_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tal::NumericValue(c.text), c.whole) << "[" << c.text << "]";
    EXPECT_EQ(tal::RoundedNumericValue(c.text), c.rounded) << "[" << c.text << "]";
  }
}

// Positions are 1-based, '?' matches any byte and case counts. An empty pattern gives start when
// start lies within 1 to the length, and 0 otherwise. Start 0 or an empty text gives 0.
TEST(WildSearch, InstrWild) {
  const struct {
    int start;
    std::string s, pattern;
    int position;
  } cases[] = {
      {1, "DROPPING CARRIER", "C?RRIER", 10},
      {10, "DROPPING CARRIER", "C?RRIER", 10},
      {11, "DROPPING CARRIER", "C?RRIER", 0},
      {1, "DROPPING CARRIER", "c?rrier", 0},  // case counts
      {2, "AAB", "AB", 2},
      {1, "ABC", "ABCD", 0},
      {1, "ABC", "???", 1},
      {3, "ABC", "", 3},  // an empty pattern gives start
      {0, "ABC", "A", 0},
      {4, "ABC", "", 0},
      {1, "", "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tal::InstrWild(c.start, c.s, c.pattern), c.position)
        << c.start << " \"" << c.s << "\" \"" << c.pattern << "\"";
  }
}

TEST(WildSearch, InstrRevWild) {
  // "DROPPING" begins at position 8 and "dropping" at 33, the two positions the search from the
  // end returns.
  const std::string log = "Off by DROPPING CARRIER. off by dropping carrier.";
  const struct {
    int start;
    std::string s, pattern;
    // Start -1 or a start past the end searches from the end. Unlike InstrWild, an empty pattern
    // gives 0. The NoCase variant finds "dropping carrier" at 8 even with start 30.
    int exact, noCase;
  } cases[] = {
      {-1, "ABCABC", "BC", 5, 5},
      {100, "ABCABC", "BC", 5, 5},
      {5, "ABCABC", "BC", 5, 5},
      {4, "ABCABC", "BC", 2, 2},  // a match must begin at or before start
      {1, "ABCABC", "BC", 0, 0},
      {-1, "ABCABC", "?C", 5, 5},
      {-1, log, "DROPPING C?RRIER", 8, 33},
      {30, log, "dropping carrier", 0, 8},
      {-1, "AB", "ABC", 0, 0},
      {-1, "", "A", 0, 0},
      {-1, "ABC", "", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tal::InstrRevWild(c.start, c.s, c.pattern), c.exact)
        << c.start << " \"" << c.s << "\" \"" << c.pattern << "\"";
    EXPECT_EQ(tal::InstrRevWildNoCase(c.start, c.s, c.pattern), c.noCase)
        << c.start << " \"" << c.s << "\" \"" << c.pattern << "\"";
  }
}

// The count moves past each match, so "AAAA" holds two matches of "AA", not three. An empty
// pattern counts 0.
TEST(WildSearch, CountMatches) {
  const struct {
    std::string s, pattern;
    int count;
  } cases[] = {
      {"AAAA", "AA", 2},  // matches do not overlap
      {"AAA", "AA", 1},
      {"ABABAB", "A?A", 1},
      {"Dear @NAME@, @NAME@", "@NAME@", 2},
      {"abc", "?", 3},
      {"", "A", 0},
      {"A", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(tal::CountMatches(c.s, c.pattern), c.count) << c.s;
}

// The arguments are start index, count and direction, with 0 for ascending and -1 for descending.
// Bytes compare as unsigned, so 0xE4 sorts after "a", and a prefix sorts before the longer text.
TEST(StringSort, ByteOrderAscendingAndDescending) {
  Strings items = {"ABC", "AB", "a", "Z", "\xe4", "", "AB"};
  tal::SortStrings(items, 0, static_cast<int>(items.size()), 0);
  EXPECT_EQ(items, (Strings{"", "AB", "AB", "ABC", "Z", "a", "\xe4"}));
  tal::SortStrings(items, 0, static_cast<int>(items.size()), -1);
  EXPECT_EQ(items, (Strings{"\xe4", "a", "Z", "ABC", "AB", "AB", ""}));
}

TEST(StringSort, OnlyTheGivenRangeMoves) {
  Strings items = {"z", "c", "b", "a", "0"};
  // Only indexes 1 to 3 are sorted; "z" and "0" stay in place.
  tal::SortStrings(items, 1, 3, 0);
  EXPECT_EQ(items, (Strings{"z", "a", "b", "c", "0"}));
  // A count beyond the end is clipped; a start beyond it does nothing.
  tal::SortStrings(items, 3, 10, 0);
  EXPECT_EQ(items, (Strings{"z", "a", "b", "0", "c"}));
  tal::SortStrings(items, 9, 2, 0);
  tal::SortStrings(items, -1, 2, 0);
  EXPECT_EQ(items, (Strings{"z", "a", "b", "0", "c"}));
}

// The quicksort against std::sort on random ranges, duplicates and already
// ordered input included.
TEST(StringSort, AgreesWithAModelSort) {
  // A fixed seed keeps the rounds the same on every run.
  std::mt19937 random(1980);
  const auto byteLess = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  };
  for (int round = 0; round < 300; ++round) {
    const int size = static_cast<int>(random() % 60);
    Strings items;
    for (int i = 0; i < size; ++i) {
      std::string s(random() % 4, ' ');
      // The alphabet mixes cases and high bytes, so a signed byte comparison would fail against
      // byteLess.
      for (char& c : s) c = static_cast<char>("AaZ\x80\xff"[random() % 5]);
      items.push_back(s);
    }
    // Every tenth round starts already sorted.
    if (round % 10 == 0) std::sort(items.begin(), items.end(), byteLess);
    Strings expected = items;
    const int descending = round % 2 == 0 ? 0 : -1;
    std::sort(expected.begin(), expected.end(), byteLess);
    if (descending != 0) std::reverse(expected.begin(), expected.end());
    tal::SortStrings(items, 0, size, descending);
    ASSERT_EQ(items, expected) << "round " << round;
  }
}

TEST(ArrayElements, InsertAndDelete) {
  Strings items = {"0", "1", "2", "3", "4", "5"};
  std::string item = "N";
  // Inserting "N" at index 1 shifts the items at 1 to 3 up by one. "4", the item pushed out of
  // that range, comes back in item, and index 5 stays untouched.
  tal::InsertElement(items, 1, item, 3);
  EXPECT_EQ(items, (Strings{"0", "N", "1", "2", "3", "5"}));
  EXPECT_EQ(item, "4");

  // The item at index 1 moves to the end of the range at index 4 while the items after it shift
  // down, so the array keeps its size.
  tal::DeleteElement(items, 1, 3);
  EXPECT_EQ(items, (Strings{"0", "1", "2", "3", "N", "5"}));

  // Ranges that do not fit the array change nothing.
  const Strings before = items;
  item = "X";
  tal::InsertElement(items, 3, item, 3);
  tal::DeleteElement(items, 4, 2);
  tal::DeleteElement(items, -1, 1);
  EXPECT_EQ(items, before);
  EXPECT_EQ(item, "X");
}

TEST(ArrayElements, LastNonEmpty) {
  // The result is the 1-based position of the last non-empty line among count lines ending at
  // index last. It is 0 when those lines are all empty or the range does not fit the array; for
  // example, (2, 3) finds "a" at position 2.
  const Strings lines = {"", "a", "", "b", "", ""};
  const struct {
    int last, count, number;
  } cases[] = {
      {5, 6, 4}, {3, 4, 4}, {2, 3, 2}, {5, 2, 0}, {0, 1, 0}, {5, 0, 0}, {6, 3, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tal::LastNonEmpty(lines, c.last, c.count), c.number) << c.last << "," << c.count;
  }
}

}  // namespace
