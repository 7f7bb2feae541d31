// Display-file codes as the viewer reads them, and the plain text written
// when there is no terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/viewer/display_codes.h"

namespace {

using tal::viewer::DisplayToken;
using Kind = DisplayToken::Kind;

// A compact picture of the tokens: text as it stands, codes in brackets.
std::string Picture(const std::vector<DisplayToken>& tokens) {
  std::string out;
  for (const DisplayToken& t : tokens) {
    switch (t.kind) {
      case Kind::kText: out += t.text; break;
      case Kind::kColour: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "[%02X]", t.attr);
        out += buf;
        break;
      }
      case Kind::kClear: out += "[CLS]"; break;
      case Kind::kPause: out += "[PAUSE]"; break;
      case Kind::kNoStop: out += "[NOSTOP]"; break;
    }
  }
  return out;
}

TEST(ViewerDisplayCodes, CodesAndTextAreToldApart) {
  struct Case {
    std::string input, picture;
  } cases[] = {
      {"@1E@Hello", "[1E]Hello"},
      {"@9C@title@0e@", "[9C]title[0E]"},       // blink bit from a background of 8-F
      {"@FF@x", "[FF]x"},
      {"@CLS@@0E@    @1E@", "[CLS][0E]    [1E]"},
      {"@cls@@pause@@NoStop@", "[CLS][PAUSE][NOSTOP]"},
      {"user@example.com", "user@example.com"},  // not a code
      {"@1G@", "@1G@"},                          // not hexadecimal
      {"@1E", "@1E"},                            // cut short at the end
      {"@@1E@x", "@[1E]x"},                      // a lone "@" before a code
      {"@PAUSE", "@PAUSE"},
      {"@D@ of @K@", "@D@ of @K@"},              // macro names stay text
      {"end\x1a@1E@more", "end"},                // Ctrl-Z ends the file
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.picture, Picture(tal::viewer::ParseDisplayFile(c.input))) << c.input;
  }
}

TEST(ViewerDisplayCodes, AdjacentTextIsOneRun) {
  const auto tokens = tal::viewer::ParseDisplayFile("ab@xy@cd\r\n");
  ASSERT_EQ(1u, tokens.size());
  EXPECT_EQ("ab@xy@cd\r\n", tokens[0].text);
}

TEST(ViewerDisplayCodes, PlainTextDropsCodesAndConvertsTheCodePage) {
  struct Case {
    std::string input, text;
  } cases[] = {
      {"@CLS@@0E@    @1E@\xdb\xdf\xdc\xb0@0E@\r\n", "    \u2588\u2580\u2584\u2591\n"},
      {"@NOSTOP@\r\nHello\r\n@PAUSE@\r\n", "\nHello\n\n"},
      {"one\ntwo\rthree", "one\ntwothree"},       // a lone CR goes, a lone LF ends a line
      {"tab\there", "tab\there"},
      {"\x01\x82t\x7f", "\u263A\u00E9t\u2302"},  // control glyphs, accents, the house
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, tal::viewer::PlainText(c.input)) << c.input;
  }
}

}  // namespace
