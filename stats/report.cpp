/*
 * Turns a HistoryTally into the Report the forms print, and gives the forms their shared writing
 * of dates, times, weekdays and percentages. BuildReport copies the counts, keeps only the nodes
 * with calls and pairs each with its judgement, and ranks the callers by drops, then by the later
 * last drop, then by name.
 */
#include "stats/report.h"

#include <algorithm>
#include <cstdio>

#include "dos/dates.h"

namespace tal::stats {
namespace {

std::string TrimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

Report BuildReport(const HistoryTally& tally) {
  Report report;
  report.firstDay = tally.firstDay();
  report.lastDay = tally.lastDay();
  report.total = tally.total;
  report.damaged = tally.damaged;
  report.hours = tally.hours;
  report.weekdays = tally.weekdays;
  report.days = tally.days;

  std::vector<NodeCalls> nodes;
  // Walking by number keeps report.nodes in node order; JudgeNodes' results are paired with the
  // nodes by index.
  for (int node = 1; node <= kMaxNode; ++node) {
    const CallCount& c = tally.nodes[static_cast<std::size_t>(node)];
    if (c.calls > 0) nodes.push_back({node, c.calls, c.drops});
  }
  const std::vector<NodeJudgement> judgements = JudgeNodes(nodes);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    report.nodes.push_back({nodes[i].node, {nodes[i].calls, nodes[i].drops}, judgements[i]});
  }

  using Entry = const CallerMap::value_type*;
  // Pointers to the map's entries are ranked, so no caller is copied until chosen; the final name
  // comparison makes the order the same whatever order the unordered map holds them in.
  std::vector<Entry> ranked;
  ranked.reserve(tally.callers.size());
  for (const auto& entry : tally.callers) ranked.push_back(&entry);
  const auto before = [](Entry a, Entry b) {
    const CallerTally& x = a->second;
    const CallerTally& y = b->second;
    if (x.drops != y.drops) return x.drops > y.drops;
    if (x.lastDay != y.lastDay) return x.lastDay > y.lastDay;
    if (x.lastSecond != y.lastSecond) return x.lastSecond > y.lastSecond;
    return a->first < b->first;
  };
  // Only the top entries are sorted; with fewer callers than kTopCallers, all of them are listed.
  const std::size_t top = std::min(kTopCallers, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(top), ranked.end(),
                    before);
  for (std::size_t i = 0; i < top; ++i) {
    const CallerTally& c = ranked[i]->second;
    report.callers.push_back({ranked[i]->first, c.drops, c.lastDay, c.lastSecond, c.dropCount,
                              TrimRight({c.profile.data(), c.profile.size()}),
                              TrimRight({c.actions.data(), c.actions.size()})});
  }
  return report;
}

std::string IsoDate(int day) {
  const std::string date = NumToDate(day);  // "MM-DD-YYYY"
  // A result starting with '%' is taken as a day NumToDate cannot give.
  if (date[0] == '%') return "(no date)";
  return date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2);
}

std::string ClockTime(int second) {
  char text[16];
  // Example: 3725 seconds give "01:02:05"; the hours are taken modulo 100 so they stay two digits.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600 % 100, second / 60 % 60,
                second % 60);
  return text;
}

// DayOfWeek counts 1 for Sunday to 7 for Saturday.
int WeekdayOf(int day) { return DayOfWeek(day) - 1; }

std::string_view WeekdayName(int weekday) {
  static constexpr std::string_view kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return weekday >= 0 && weekday < 7 ? kNames[weekday] : "???";
}

std::string PercentText(const CallCount& count) {
  // No calls give "0.0" without dividing by zero.
  if (count.calls == 0) return "0.0";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f",
                100.0 * static_cast<double>(count.drops) / static_cast<double>(count.calls));
  return text;
}

}  // namespace tal::stats
