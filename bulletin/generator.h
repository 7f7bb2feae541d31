// One run of the bulletin generator: configuration, BBS name, the drop table
// walked through DRPCOUNT.NDX from its last key backwards, and the bulletin
// file written page by page. Every fatal error is printed as one console
// line; the run never ends the process and the program's exit status is 0
// whatever happened.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tal {

inline constexpr std::string_view kSilentWord = "MOZIBURN";
inline constexpr std::string_view kBannerTitle =
    "                       TALLIVOS BULLETIN GENERATOR 1.0";
inline constexpr std::string_view kBannerNotice =
    "          Ranking of the callers who drop carrier - Tallivos for Linux";

// Where the run's console lines go (the program prints them; tests collect).
struct BulletinConsole {
  std::function<void()> clear;                    // clears the console
  std::function<void(std::string_view)> line;     // prints one line
};

// Whether a command tail (already upper-cased, leading blanks skipped) asks
// for the banner: anything but the silent word, trailing blanks ignored.
bool ShowsBanner(std::string_view commandTail);

// Clears the console and prints the two banner lines.
void ShowBanner(const BulletinConsole& console);

struct BulletinRequest {
  std::string programDir;  // ends in "/"; TALLIVOS.CFG and the tables lie here
  long today = 0;          // today's day number (1 January 1980 = 1)
};

// Writes the bulletin named by the configuration. Error lines go to console.
void GenerateBulletin(const BulletinRequest& request, const BulletinConsole& console);

}  // namespace tal
