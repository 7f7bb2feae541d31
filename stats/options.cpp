/*
 * Turns TALSTATS's arguments into a period of day numbers and the output choices. ParseOptions
 * first scans every argument for --help and --version, then reads the options one by one into the
 * optional from, to and days, and last works out the first and last day, checking their order and
 * the range the day numbers cover. Every refusal leaves one line in problem and returns kWrong.
 */
#include "stats/options.h"

#include <optional>
#include <string_view>

#include "data/history.h"
#include "stats/report.h"

namespace tal::stats {
namespace {

constexpr int kFirstDay = 1;     // 1980-01-01
constexpr int kLastDay = 31368;  // 2065-11-17, the last day NumToDate gives

// A whole number 1-99999 without sign or blanks, else -1.
int Count(std::string_view text) {
  // More than five digits is refused before the loop, so value stays at most 99999 and cannot
  // overflow an int; an empty text is refused too.
  if (text.empty() || text.size() > 5) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

int IsoDay(std::string_view text) {
  // The dashes must stand at positions 4 and 7; the rest is rebuilt as YYYYMMDD, the form of a
  // CALLDATE field, so the history's own date reading decides which dates are real.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return -1;
  std::string digits;
  digits += text.substr(0, 4);
  digits += text.substr(5, 2);
  digits += text.substr(8, 2);
  const int day = HistoryRecord::CallDay(digits);
  return day >= kFirstDay && day <= kLastDay ? day : -1;
}

Parsed ParseOptions(std::span<const char* const> args, int today, StatsOptions& options,
                    std::string& problem) {
  options = StatsOptions{};
  std::optional<int> from, to, days;
  // Help and version win wherever they stand, even after an argument the second pass would refuse.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i] == nullptr ? std::string_view() : args[i];
    if (arg == "--help") return Parsed::kHelp;
    if (arg == "--version") return Parsed::kVersion;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i] == nullptr ? std::string_view() : args[i];
    // Every argument must be an option: "-" and bare words are unexpected arguments, while "--"
    // and any other word with a dash are unknown options.
    if (!arg.starts_with("--") || arg == "--") {
      problem = arg.starts_with("-") && arg != "-"
                    ? "unknown option '" + std::string(arg) + "'"
                    : "unexpected argument '" + std::string(arg) + "'";
      return Parsed::kWrong;
    }
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const bool takesValue =
        name == "--from" || name == "--to" || name == "--days" || name == "--html";
    // --csv takes no value, so "--csv=yes" falls through to the unknown-option refusal.
    if (name == "--csv" && !value) {
      options.csv = true;
      continue;
    }
    if (!takesValue) {
      problem = "unknown option '" + std::string(arg) + "'";
      return Parsed::kWrong;
    }
    if (!value) {
      // The next argument is taken as the value whatever it is, so "--from --to" reads "--to" as a
      // date and is refused as one.
      if (i + 1 >= args.size() || args[i + 1] == nullptr) {
        problem = "option " + std::string(name) + " needs a value";
        return Parsed::kWrong;
      }
      value = std::string_view(args[++i]);
    }
    if (name == "--html") {
      if (value->empty()) {
        problem = "option --html needs a file name";
        return Parsed::kWrong;
      }
      options.htmlFile = std::string(*value);
      continue;
    }
    if (name == "--days") {
      const int n = Count(*value);
      if (n < 1) {
        problem = "--days '" + std::string(*value) + "' is not a number of days (1 or more)";
        return Parsed::kWrong;
      }
      days = n;
      continue;
    }
    // Only --from and --to reach here; a later one of the same name replaces the earlier.
    const int day = IsoDay(*value);
    if (day < 0) {
      problem = std::string(name) + " '" + std::string(*value) +
                "' is not a date YYYY-MM-DD between 1980-01-01 and 2065-11-17";
      return Parsed::kWrong;
    }
    (name == "--from" ? from : to) = day;
  }
  if (from && to && days) {
    problem = "--days cannot be given with both --from and --to";
    return Parsed::kWrong;
  }
  // Worked in long. Examples: --to alone at day 2000 gives 1971 ... 2000; --from 100 --days 7
  // gives 100 ... 106; no options end the period on today. A start before day 1, from a large
  // --days, is caught by the range check below.
  long first = 0, last = 0;
  if (from && to) {
    first = *from;
    last = *to;
  } else if (from) {
    first = *from;
    last = days ? *from + static_cast<long>(*days) - 1 : today;
  } else {
    last = to ? *to : today;
    first = last - static_cast<long>(days ? *days : kDefaultDays) + 1;
  }
  // Reached by --from after --to, or by --from later than today without --to.
  if (first > last) {
    problem = "the period's start " + IsoDate(static_cast<int>(first)) + " is after its end " +
              IsoDate(static_cast<int>(last));
    return Parsed::kWrong;
  }
  if (first < kFirstDay || last > kLastDay) {
    problem = "the period must lie between 1980-01-01 and 2065-11-17";
    return Parsed::kWrong;
  }
  options.firstDay = static_cast<int>(first);
  options.lastDay = static_cast<int>(last);
  return Parsed::kRun;
}

}  // namespace tal::stats
