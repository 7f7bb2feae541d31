// Attribute bytes to terminal colours.
#include "console/colour.h"

#include <gtest/gtest.h>

namespace {

using tal::AttrToSgr;
using tal::ColourDepth;

// Each case pairs an attribute byte (low nibble foreground, bits 4–6 background in PC colour
// order, bit 7 blink) and a depth with the SGR parameters expected.
TEST(Colour, AttributeToSgr) {
  struct Case {
    int attr;
    ColourDepth depth;
    const char* sgr;
  };
  // Worked example: 0x1F has foreground 15, bright white, which sixteen colours give as 97, and
  // background 1, blue, which is ANSI 4 and so 44. Eight colours show the same brightness as bold
  // 1 before 37, and mono keeps only bold, reverse, hidden and blink.
  const Case cases[] = {
      {0x07, ColourDepth::kSixteen, "0;37;40"},
      {0x1F, ColourDepth::kSixteen, "0;97;44"},   // bright white on blue
      {0x4E, ColourDepth::kSixteen, "0;93;41"},   // yellow on red
      {0x21, ColourDepth::kSixteen, "0;34;42"},   // blue (PC 1) is ANSI 4
      {0x63, ColourDepth::kSixteen, "0;36;43"},   // cyan on brown
      {0x35, ColourDepth::kSixteen, "0;35;46"},   // magenta on cyan
      {0x8C, ColourDepth::kSixteen, "0;91;40;5"}, // blinking light red
      {0xF0, ColourDepth::kSixteen, "0;30;47;5"},
      {0x1F, ColourDepth::kEight, "0;1;37;44"},   // bright as bold
      {0x17, ColourDepth::kEight, "0;37;44"},
      {0x88, ColourDepth::kEight, "0;1;30;40;5"},
      {0x07, ColourDepth::kMono, "0"},
      {0x0F, ColourDepth::kMono, "0;1"},
      {0x70, ColourDepth::kMono, "0;7"},
      {0x00, ColourDepth::kMono, "0;8"},
      {0x87, ColourDepth::kMono, "0;5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttrToSgr(c.attr, c.depth), c.sgr) << c.attr << " depth " << static_cast<int>(c.depth);
  }
}

TEST(Colour, DepthFromTheEnvironment) {
  struct Case {
    const char* term;
    const char* colorterm;
    bool noColor;
    ColourDepth depth;
  };
  // A 256-colour terminal name or a truecolor COLORTERM gives sixteen colours, plain colour
  // terminals give eight, and vt names or -mono give none. The no-colour flag wins over the name.
  const Case cases[] = {
      {"tmux-256color", "", false, ColourDepth::kSixteen},
      {"xterm-256color", "", false, ColourDepth::kSixteen},
      {"xterm", "truecolor", false, ColourDepth::kSixteen},
      {"xterm", "", false, ColourDepth::kEight},
      {"screen", "", false, ColourDepth::kEight},
      {"linux", "", false, ColourDepth::kEight},
      {"vt100", "", false, ColourDepth::kMono},
      {"vt220", "", false, ColourDepth::kMono},
      {"xterm-mono", "", false, ColourDepth::kMono},
      {"xterm-256color", "", true, ColourDepth::kMono},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tal::ColourDepthFor(c.term, c.colorterm, c.noColor), c.depth) << c.term;
  }
}

}  // namespace
