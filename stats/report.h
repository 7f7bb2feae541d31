// The report TALSTATS prints, built from the counts of one pass (tally.h),
// and its three forms: text for the terminal, CSV for other programs, and
// one self-contained HTML page for the board's web site.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stats/far_above.h"
#include "stats/tally.h"

namespace tal::stats {

// How many callers the ranking of those who dropped most lists.
inline constexpr std::size_t kTopCallers = 10;

struct NodeRow {
  int node = 0;
  CallCount count;
  NodeJudgement judgement;
};

struct CallerRow {
  std::string name;  // USERNAME without trailing blanks
  std::uint64_t drops = 0;
  int lastDay = 0;  // the last drop in the period
  int lastSecond = 0;
  int dropCount = 0;    // DROPCTR after it
  std::string profile;  // PROFILE and ACTIONS of that call, trailing blanks cut
  std::string actions;
};

struct Report {
  int firstDay = 0;
  int lastDay = 0;
  CallCount total;
  std::uint64_t damaged = 0;   // records passed over
  std::vector<NodeRow> nodes;  // nodes with calls, by number
  std::array<CallCount, 24> hours{};
  std::array<CallCount, 7> weekdays{};  // Sunday first
  std::vector<CallerRow> callers;       // most drops first, at most kTopCallers
  std::vector<CallCount> days;          // firstDay ... lastDay
};

// Callers are ranked by their drops in the period, then by the later last
// drop, then by name.
Report BuildReport(const HistoryTally& tally);

// ---- Helpers shared by the forms ----
// "YYYY-MM-DD" for a day number.
std::string IsoDate(int day);
// "HH:MM:SS".
std::string ClockTime(int second);
// 0 Sunday ... 6 Saturday.
int WeekdayOf(int day);
// "Sun" ... "Sat" for 0 ... 6.
std::string_view WeekdayName(int weekday);
// drops / calls in per cent with one decimal ("12.5"), "0.0" for no calls.
std::string PercentText(const CallCount& count);

// ---- The forms ----
// Every form is UTF-8: the callers' names and the rest of the system's
// code page 437 text go through the code page's table (console/cp437.h).
struct TextStyle {
  bool colour = false;  // ANSI colours and block characters, for a terminal
};
std::string TextReport(const Report& report, const TextStyle& style);

// One section per report, each a header line and its rows, sections apart
// by an empty line; lines end in CR LF and fields are quoted by RFC 4180.
std::string CsvReport(const Report& report);
// A field as RFC 4180 writes it: quoted when it holds a comma, a quote, a
// CR or an LF (quotes doubled), else as it is.
std::string CsvField(std::string_view text);

// One page: inline CSS and SVG, no scripts, nothing loaded from elsewhere;
// UTF-8 (code page 437 names through the code page's table).
std::string HtmlReport(const Report& report);
// Text for HTML: &, <, >, " and ' as entities, each byte through code page
// 437 (control bytes as their glyphs), as UTF-8.
std::string HtmlText(std::string_view cp437);

}  // namespace tal::stats
