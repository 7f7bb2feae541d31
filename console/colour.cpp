/*
 * Turns PC attribute bytes into SGR parameter strings at the colour depth a terminal supports, and
 * picks that depth from TERM, COLORTERM and NO_COLOR values passed in. AttrToSgr splits the
 * attribute and maps both colours through PcToAnsiColour.
 */
#include "console/colour.h"

#include <array>

namespace tal {
namespace {

constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

bool Contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

// Only bits 0-2 index the table, so the intensity bit is dropped here and the callers add it.
// Example: 12 gives 12 & 7 = 4, which maps to ANSI 1 (red).
int PcToAnsiColour(int pc) { return kPcToAnsi[pc & 7]; }

std::string AttrToSgr(int attr, ColourDepth depth) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool blink = (attr & 0x80) != 0;
  std::string s = "0";
  switch (depth) {
    case ColourDepth::kSixteen:
      s += ';';
      // Example: attribute 0x1E has fg 14 and bg 1, which gives "0;93;44".
      s += std::to_string((fg >= 8 ? 90 : 30) + PcToAnsiColour(fg));
      s += ';';
      s += std::to_string(40 + PcToAnsiColour(bg));
      break;
    case ColourDepth::kEight:
      if (fg >= 8) s += ";1";
      s += ';';
      s += std::to_string(30 + PcToAnsiColour(fg));
      s += ';';
      s += std::to_string(40 + PcToAnsiColour(bg));
      break;
    case ColourDepth::kMono:
      // The monochrome adapter's reading: a lit background is reverse video,
      // an intense foreground is bold, black on black is invisible.
      if (fg >= 8) s += ";1";
      if (bg != 0) {
        s += ";7";
      } else if ((fg & 7) == 0) {
        s += ";8";
      }
      break;
  }
  if (blink) s += ";5";
  return s;
}

ColourDepth ColourDepthFor(std::string_view term, std::string_view colorterm,
                           bool noColor) {
  if (noColor) return ColourDepth::kMono;
  // The monochrome tests come first, so a "vt" name or an "-m" ending wins over any COLORTERM
  // value; an empty TERM is also treated as monochrome.
  if (EndsWith(term, "-m") || EndsWith(term, "-mono") || term.starts_with("vt") ||
      term == "dumb" || term.empty()) {
    return ColourDepth::kMono;
  }
  if (colorterm == "truecolor" || colorterm == "24bit" || Contains(term, "256color") ||
      Contains(term, "direct") || Contains(term, "truecolor")) {
    return ColourDepth::kSixteen;
  }
  return ColourDepth::kEight;
}

}  // namespace tal
