// Attribute bytes to terminal colours, in one place.
//
// A PC attribute holds the foreground in bits 0-3, the background in bits 4-6
// and blink in bit 7; colours are numbered blue-green-red (1 blue, 2 green,
// 4 red), ANSI colours red-green-blue, hence the reordering table.
#pragma once

#include <string>
#include <string_view>

namespace tal {

enum class ColourDepth {
  kMono,     // no colours: bright as bold, a lit background as reverse video
  kEight,    // 8 colours: foreground 8-15 as bold + 30-37
  kSixteen,  // 16 colours: foreground 8-15 as 90-97
};

// PC colour index (0-7) to ANSI colour index.
int PcToAnsiColour(int pc);

// The SGR parameters (without ESC [ and m) that show attr from a reset
// state: always begins with "0", so the result does not depend on what was
// set before. Bit 7 adds "5" (blink).
std::string AttrToSgr(int attr, ColourDepth depth);

// The colour depth for a TERM value, COLORTERM value and whether NO_COLOR is
// set: NO_COLOR, and terminals without colours (vt52/vt100/vt220-style
// names, "-m" and "-mono" variants), give kMono; names with "256color",
// "direct", "truecolor", or a COLORTERM of truecolor/24bit give kSixteen;
// other terminals kEight.
ColourDepth ColourDepthFor(std::string_view term, std::string_view colorterm,
                           bool noColor);

}  // namespace tal
