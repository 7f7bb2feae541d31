/*
 * String and array helpers with no state between calls: blank and control-character tests,
 * fixed-width field padding, two readers for numbers stored as text, "?" wildcard searches, and a
 * sort and element shifts for string arrays. MatchesAt is the one comparison used by InstrWild,
 * InstrRev and CountMatches, each of which first makes sure the pattern fits inside s at every
 * position it tries. ByteLess gives SortStrings its order, NumberText feeds both number readers,
 * and RangeInside guards InsertElement and DeleteElement.
 */
#include "dos/strings.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace tal {
namespace {

// A NUL counts as a blank, so TrimBlanks, IsBlank and CountLeadingBlanks treat NUL-filled text
// like blank-filled text.
bool IsBlankOrNul(char c) { return c == ' ' || c == '\0'; }

constexpr unsigned char kDelete = 127;

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == kDelete;
}

// Only a-z are folded; bytes above 127 stay as they are, so code page 437 letters match only
// themselves.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Does pattern match s at 0-based position pos ("?" matches anything)?
bool MatchesAt(const std::string& s, std::size_t pos, const std::string& pattern, bool noCase) {
  // There is no bounds check: callers must ensure pos + pattern.size() <= s.size().
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    const char p = pattern[k];
    if (p == '?') continue;
    const char c = s[pos + k];
    if (noCase ? UpperAscii(p) != UpperAscii(c) : p != c) return false;
  }
  return true;
}

// Example: s "abcabc", pattern "bc", start 4 gives end 5; positions 4, 3, 2 (1-based) are tried,
// and the match at 2 is returned, because the one at 5 begins after start.
int InstrRev(int start, const std::string& s, const std::string& pattern, bool noCase) {
  if (pattern.empty() || s.size() < pattern.size()) return 0;
  // The part of s looked at ends where a match beginning at start would end.
  std::size_t end = s.size();
  if (start != -1) {
    if (start < 1) return 0;
    const std::size_t matchEnd = static_cast<std::size_t>(start) + pattern.size() - 1;
    end = std::min(end, matchEnd);
  }
  if (end < pattern.size()) return 0;
  // The post-decrement test tries pos from end - pattern.size() down to 0 without the unsigned
  // value wrapping.
  for (std::size_t pos = end - pattern.size() + 1; pos-- > 0;) {
    if (MatchesAt(s, pos, pattern, noCase)) return static_cast<int>(pos) + 1;
  }
  return 0;
}

// Byte order: unsigned bytes over the common length, then the shorter first.
bool ByteLess(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The characters of a number: blanks count nowhere.
class NumberText {
 public:
  explicit NumberText(std::string_view text) : text_(text) {}
  // The next character that is not a blank, -1 at the end.
  int Peek() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : -1;
  }
  // Valid only right after Peek, which has already stepped over the blanks.
  void Skip() { ++at_; }
  // A leading "+" or "-"; true for "-".
  bool Sign() {
    const int c = Peek();
    if (c != '+' && c != '-') return false;
    Skip();
    return c == '-';
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Both from and to must be valid indices; InsertElement and DeleteElement pass to = at + count, so
// a count of 0 still needs at inside.
bool RangeInside(const std::vector<std::string>& items, int from, int to) {
  return from >= 0 && to >= from && static_cast<std::size_t>(to) < items.size();
}

}  // namespace

std::string TrimBlanks(const std::string& s) {
  std::size_t first = 0;
  while (first < s.size() && IsBlankOrNul(s[first])) ++first;
  std::size_t last = s.size();
  while (last > first && IsBlankOrNul(s[last - 1])) --last;
  return s.substr(first, last - first);
}

// The quote characters themselves are kept; an unmatched quote keeps every blank up to the end.
std::string RemoveBlanks(const std::string& s) {
  std::string out;
  bool quoted = false;
  for (const char c : s) {
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted) continue;
    out += c;
  }
  return out;
}

int IsBlank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), IsBlankOrNul) ? -1 : 0;
}

int CountLeadingBlanks(const std::string& s) {
  int n = 0;
  while (static_cast<std::size_t>(n) < s.size() && IsBlankOrNul(s[n])) ++n;
  return n;
}

int AscOrNeg(const std::string& s) {
  return s.empty() ? -1 : static_cast<unsigned char>(s[0]);
}

bool HasControlCharacter(const std::string& s) { return std::any_of(s.begin(), s.end(), IsControl); }

std::string ShowControls(const std::string& s) {
  std::string shown;
  for (char c : s) {
    if (!IsControl(c)) {
      shown += c;
    } else if (static_cast<unsigned char>(c) == kDelete) {
      shown += "^?";
    } else {
      shown += '^';
      // Adding '@' turns a control byte into its letter: 1 gives "^A", 10 "^J", 0 "^@".
      shown += static_cast<char>(c + '@');
    }
  }
  return shown;
}

std::string PadRight(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string TextAt(std::string_view text, std::size_t offset, std::size_t width) {
  // An offset at or past the end gives width blanks.
  return PadRight(offset < text.size() ? text.substr(offset, width) : std::string_view(), width);
}

std::string PadLeftZeros(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), '0') + std::string(text);
}

std::string RightAligned(long value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() >= width) return digits;
  return std::string(width - digits.size(), ' ') + digits;
}

long NumericValue(std::string_view text) {
  constexpr long kCeiling = 1000000000L;
  NumberText number(text);
  const bool negative = number.Sign();
  long value = 0;
  // Reading stops at the first non-digit, so "12abc" is 12 and "2.9" is 2; the ceiling is applied
  // after each digit, so once reached the value stays there.
  for (int c = number.Peek(); IsDigit(c); c = number.Peek()) {
    value = std::min(kCeiling, value * 10 + (c - '0'));
    number.Skip();
  }
  return negative ? -value : value;
}

long RoundedNumericValue(std::string_view text) {
  NumberText number(text);
  const bool negative = number.Sign();
  long whole = 0;
  bool sawDigit = false;
  for (int c = number.Peek(); IsDigit(c); c = number.Peek()) {
    const int digit = c - '0';
    // The test checks for overflow before the multiplication; once whole is LONG_MAX it stays
    // there.
    whole = whole > (LONG_MAX - digit) / 10 ? LONG_MAX : whole * 10 + digit;
    sawDigit = true;
    number.Skip();
  }
  bool roundUp = false;
  // Only the first fraction digit counts: "2.49" is 2 and "2.5" is 3. ".5" counts as having digits
  // and gives 1; "." alone gives 0.
  if (number.Peek() == '.') {
    number.Skip();
    if (const int c = number.Peek(); IsDigit(c)) {
      sawDigit = true;
      roundUp = c >= '5';
    }
  }
  if (!sawDigit) return 0;
  if (roundUp && whole < LONG_MAX) ++whole;
  // The sign is applied after rounding, which is what makes halves round away from zero.
  return negative ? -whole : whole;
}

int InstrWild(int start, const std::string& s, const std::string& pattern) {
  // A start past the end gives 0 even for an empty pattern.
  if (start < 1 || s.empty() || static_cast<std::size_t>(start) > s.size()) return 0;
  if (pattern.empty()) return start;
  for (std::size_t pos = static_cast<std::size_t>(start) - 1; s.size() - pos >= pattern.size();
       ++pos) {
    if (MatchesAt(s, pos, pattern, false)) return static_cast<int>(pos) + 1;
  }
  return 0;
}

int InstrRevWild(int start, const std::string& s, const std::string& pattern) {
  return InstrRev(start, s, pattern, false);
}

int InstrRevWildNoCase(int start, const std::string& s, const std::string& pattern) {
  return InstrRev(start, s, pattern, true);
}

int CountMatches(const std::string& s, const std::string& pattern) {
  if (s.empty() || pattern.empty()) return 0;
  int count = 0;
  std::size_t pos = 0;
  // Advancing by the pattern length after a match keeps matches from overlapping: "aaaa" with "aa"
  // counts 2.
  while (s.size() - pos >= pattern.size()) {
    if (MatchesAt(s, pos, pattern, false)) {
      ++count;
      pos += pattern.size();
    } else {
      ++pos;
    }
  }
  return count;
}

void SortStrings(std::span<std::string> items, int descending) {
  // Iterative quicksort around the middle element of each range, the
  // pending range kept on an explicit stack.
  const auto below = [descending](const std::string& a, const std::string& b) {
    return descending != 0 ? ByteLess(b, a) : ByteLess(a, b);
  };
  if (items.size() < 2) return;
  std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> pending;
  pending.emplace_back(0, static_cast<std::ptrdiff_t>(items.size()) - 1);
  while (!pending.empty()) {
    auto [low, high] = pending.back();
    pending.pop_back();
    while (low < high) {
      // The pivot is copied because the swaps below may move the element at the middle index.
      const std::string pivot = items[static_cast<std::size_t>(low + (high - low) / 2)];
      std::ptrdiff_t i = low;
      std::ptrdiff_t j = high;
      while (i <= j) {
        while (below(items[static_cast<std::size_t>(i)], pivot)) ++i;
        while (below(pivot, items[static_cast<std::size_t>(j)])) --j;
        if (i <= j) {
          std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
          ++i;
          --j;
        }
      }
      // Keep the larger part for later and go on with the smaller one, so
      // the stack stays shallow.
      if (j - low < high - i) {
        if (i < high) pending.emplace_back(i, high);
        high = j;
      } else {
        if (low < j) pending.emplace_back(low, j);
        low = i;
      }
    }
  }
}

void SortStrings(std::vector<std::string>& items, int first, int count, int descending) {
  // The count is clipped to the vector's end; a first at or past the end sorts nothing.
  if (first < 0 || count < 2 || static_cast<std::size_t>(first) >= items.size()) return;
  const std::size_t n =
      std::min(static_cast<std::size_t>(count), items.size() - static_cast<std::size_t>(first));
  SortStrings(std::span<std::string>(items).subspan(static_cast<std::size_t>(first), n),
              descending);
}

void InsertElement(std::vector<std::string>& items, int at, std::string& item, int count) {
  if (count < 0 || !RangeInside(items, at, at + count)) return;
  // Example: a b c d, at 1, count 2, item X: the swaps give a d b c, and the swap below gives a X
  // b c with item now d.
  for (int k = at + count; k > at; --k) items[k].swap(items[k - 1]);
  items[at].swap(item);
}

void DeleteElement(std::vector<std::string>& items, int at, int count) {
  if (count < 0 || !RangeInside(items, at, at + count)) return;
  // Example: a b c d, at 1, count 2 gives a c d b.
  for (int i = 0; i < count; ++i) items[at + i].swap(items[at + i + 1]);
}

int LastNonEmpty(const std::vector<std::string>& items, int last, int count) {
  if (count < 1 || last < 0 || static_cast<std::size_t>(last) >= items.size()) return 0;
  // first can be negative; the loop stops at index 0, but the result is still counted from first.
  const int first = last - count + 1;
  for (int k = last; k >= first && k >= 0; --k) {
    // Example: last 4, count 3, items[3] non-empty and items[4] empty: first is 2 and the result
    // is 2.
    if (!items[k].empty()) return k - first + 1;
  }
  return 0;
}

int MaxInt(int a, int b) { return a > b ? a : b; }

int MinInt(int a, int b) { return a < b ? a : b; }

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace tal
