/*
 * Splits display-file bytes into text runs and @-code tokens, and derives the plain text from
 * them. ParseDisplayFile scans up to the end or the first Ctrl-Z and asks MatchCode for a code at
 * each "@". It merges every other byte into the current text token, including an "@" that starts
 * no code. PlainText keeps only the text tokens and converts them to UTF-8.
 */
#include "tools/viewer/display_codes.h"

#include "console/cp437.h"

namespace tal::viewer {
namespace {

constexpr char kEndOfFile = 26;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Only a is folded to upper case, so b must already be upper case, as the kNamed entries are.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (x != b[i]) return false;
  }
  return true;
}

// The code starting at bytes[at] (an "@"), and its length; 0 when none.
size_t MatchCode(std::string_view bytes, size_t at, DisplayToken& token) {
  const std::string_view rest = bytes.substr(at);
  // Colour is tried first: "@1F@" gives background 1 and foreground 15, so attribute 31.
  if (rest.size() >= 4 && rest[3] == '@') {
    const int bg = HexDigit(rest[1]);
    const int fg = HexDigit(rest[2]);
    if (bg >= 0 && fg >= 0) {
      token.kind = DisplayToken::Kind::kColour;
      token.attr = bg * 16 + fg;
      return 4;
    }
  }
  struct Named {
    std::string_view name;
    DisplayToken::Kind kind;
  };
  static constexpr Named kNamed[] = {
      {"@CLS@", DisplayToken::Kind::kClear},
      {"@PAUSE@", DisplayToken::Kind::kPause},
      {"@NOSTOP@", DisplayToken::Kind::kNoStop},
  };
  for (const Named& named : kNamed) {
    if (rest.size() >= named.name.size() &&
        EqualsNoCase(rest.substr(0, named.name.size()), named.name)) {
      token.kind = named.kind;
      return named.name.size();
    }
  }
  // A result of 0 makes the caller keep the "@" as text.
  return 0;
}

}  // namespace

std::vector<DisplayToken> ParseDisplayFile(std::string_view bytes) {
  std::vector<DisplayToken> tokens;
  auto appendText = [&tokens](char c) {
    if (tokens.empty() || tokens.back().kind != DisplayToken::Kind::kText) {
      tokens.push_back(DisplayToken{});
    }
    tokens.back().text += c;
  };
  size_t i = 0;
  while (i < bytes.size() && bytes[i] != kEndOfFile) {
    if (bytes[i] == '@') {
      DisplayToken code;
      const size_t length = MatchCode(bytes, i, code);
      if (length > 0) {
        tokens.push_back(code);
        // An "@" that begins no code is taken as a single byte, so "@@1F@" gives the text "@" and
        // then a colour.
        i += length;
        continue;
      }
    }
    appendText(bytes[i]);
    ++i;
  }
  return tokens;
}

std::string PlainText(std::string_view bytes) {
  std::string out;
  for (const DisplayToken& token : ParseDisplayFile(bytes)) {
    if (token.kind != DisplayToken::Kind::kText) continue;
    const std::string& t = token.text;
    for (size_t i = 0; i < t.size(); ++i) {
      const char c = t[i];
      // Dropping every CR turns CR LF into a single "\n" and removes a lone CR.
      if (c == '\r') continue;
      if (c == '\n' || c == '\t') {
        out += c;
        continue;
      }
      AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

}  // namespace tal::viewer
