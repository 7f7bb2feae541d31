// Wildcat display files as a caller's terminal receives them: code page 437
// text with @-codes embedded.
//
// | Code     | Meaning                                                      |
// |----------|--------------------------------------------------------------|
// | @XY@     | colour: X background, Y foreground, one hexadecimal digit    |
// |          | each (X 8-F sets the blink bit of the attribute X*16+Y)      |
// | @CLS@    | clear the screen, cursor to the top left corner              |
// | @PAUSE@  | wait for a key                                               |
// | @NOSTOP@ | lets the caller's output run without the board's more-prompt;|
// |          | a viewer has no such prompt, so it means nothing here        |
//
// Letters in codes are taken without regard to case. Any other "@" is text.
// A Ctrl-Z (26) ends the file, as for every DOS text file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tal::viewer {

struct DisplayToken {
  enum class Kind { kText, kColour, kClear, kPause, kNoStop };
  Kind kind = Kind::kText;
  std::string text;  // kText: the bytes, code page 437, line ends included
  int attr = 0;      // kColour: the attribute byte
};

// Splits a display file into text runs and codes; adjacent text is merged.
std::vector<DisplayToken> ParseDisplayFile(std::string_view bytes);

// The text a caller reads, without codes, as UTF-8: CR LF and lone LF end a
// line ("\n"), a lone CR is dropped, a tab stays a tab, every other byte goes
// through the code page 437 table.
std::string PlainText(std::string_view bytes);

}  // namespace tal::viewer
