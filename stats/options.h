// TALSTATS's command line:
//   TALSTATS [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--days N] [--csv] [--html FILE]
// (each option also as --name=value). The period is whole days:
//   none of them       the 30 days up to today;
//   --days N           the N days up to today, or up to --to, or from --from;
//   --from alone       from then up to today;
//   --to alone         the 30 days up to then;
//   --from and --to    those days (with --days as well: refused).
// Dates lie between 1980-01-01 and 2065-11-17, the days the system's day
// numbers cover.
#pragma once

#include <span>
#include <string>

namespace tal::stats {

inline constexpr int kDefaultDays = 30;

// The exit statuses of TALSTATS.
inline constexpr int kExitReport = 0;       // the report was written
inline constexpr int kExitNoCalls = 1;      // no calls in the period
inline constexpr int kExitUsage = 2;        // a wrong option or date
inline constexpr int kExitUnreadable = 3;   // the call history cannot be read
inline constexpr int kExitCannotWrite = 4;  // the report cannot be written

struct StatsOptions {
  int firstDay = 0;  // day numbers (dos/dates.h)
  int lastDay = 0;
  bool csv = false;      // CSV on standard output
  std::string htmlFile;  // "" for none; with it, no text report
};

enum class Parsed { kRun, kHelp, kVersion, kWrong };

// Reads the arguments after the program's name. today is today's day
// number. kWrong leaves a one-line reason (without the program's name) in
// problem.
Parsed ParseOptions(std::span<const char* const> args, int today, StatsOptions& options,
                    std::string& problem);

// The day number of "YYYY-MM-DD" within the days the options take, else -1.
int IsoDay(std::string_view text);

}  // namespace tal::stats
