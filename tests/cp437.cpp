// The code page 437 table and UTF-8 helpers.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Code 0 shows as a space, control codes 1–31 and 127 have graphic glyphs, and 255 maps to the
// no-break space.
TEST(Cp437, GlyphsOfTheTable) {
  struct Case {
    int code;
    char32_t glyph;
  };
  const Case cases[] = {
      {0, U' '},      {1, U'\u263A'}, {3, U'\u2665'}, {7, U'\u2022'}, {8, U'\u25D8'},
      {13, U'\u266A'}, {20, U'\u00B6'}, {27, U'\u2190'}, {31, U'\u25BC'}, {32, U' '},
      {65, U'A'},     {126, U'~'},    {127, U'\u2302'}, {128, U'\u00C7'}, {130, U'\u00E9'},
      {176, U'\u2591'}, {179, U'\u2502'}, {196, U'\u2500'}, {201, U'\u2554'}, {219, U'\u2588'},
      {224, U'\u03B1'}, {225, U'\u00DF'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(tal::Cp437ToUnicode(c.code), c.glyph) << c.code;
}

TEST(Cp437, EveryCodeHasItsOwnGlyphAndComesBack) {
  std::set<char32_t> seen;
  // Starts at 1 because code 0 shares its space glyph with 32. Every other code must map to a
  // distinct glyph, and GlyphToCp437 must invert it.
  for (int code = 1; code < 256; ++code) {
    const char32_t g = tal::Cp437ToUnicode(code);
    EXPECT_TRUE(seen.insert(g).second) << "glyph of " << code << " used twice";
    EXPECT_EQ(tal::GlyphToCp437(g), code);
    // Typing: the graphic forms of control codes give nothing.
    EXPECT_EQ(tal::UnicodeToCp437(g), code < 32 ? -1 : code) << code;
  }
  EXPECT_EQ(tal::UnicodeToCp437(U'\u4E2D'), -1);
  // Tab passes through as 9 for typing, and a character outside the code page gives −1.
  EXPECT_EQ(tal::UnicodeToCp437(9), 9);
}

TEST(Cp437, Utf8RoundTripAndInvalidForms) {
  const std::string all = [] {
    std::string s;
    for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
    return s;
  }();
  const std::string utf8 = tal::Cp437ToUtf8(all);
  std::size_t pos = 0;
  for (int code = 0; code < 256; ++code) {
    char32_t cp = 0;
    // DecodeUtf8 returns the number of bytes it consumed. The loop walks the whole converted
    // string and must land exactly on its end.
    const int n = tal::DecodeUtf8(std::string_view(utf8).substr(pos), cp);
    ASSERT_GT(n, 0) << code;
    EXPECT_EQ(cp, tal::Cp437ToUnicode(code));
    pos += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(pos, utf8.size());

  struct Case {
    std::string bytes;
    int result;
  };
  const Case cases[] = {
      {"\xc3", 0},              // start of a two-byte form
      {"\xe2\x94", 0},          // start of a three-byte form
      {"\xc0\xaf", -1},         // overlong
      {"\xe0\x80\xaf", -1},     // overlong
      {"\xed\xa0\x80", -1},     // surrogate
      {"\xf4\x90\x80\x80", -1}, // past U+10FFFF
      {"\x80", -1},             // continuation byte first
      {"\xc3x", -1},
      {"\xf0\x9f\x98\x80", 4},
  };
  // 0 means a valid but incomplete start that needs more bytes, −1 means an invalid form, and a
  // positive result is the length decoded. The message gives the input's size, since the bytes
  // themselves are not printable.
  for (const Case& c : cases) {
    char32_t cp = 0;
    EXPECT_EQ(tal::DecodeUtf8(c.bytes, cp), c.result) << c.bytes.size();
  }
}

}  // namespace
