// TALSTATS as a whole: the options, one pass over the call history
// DROPHIST.DBF in the program directory, and the report in the form asked
// for. main only gathers what it needs from the process (tests give it
// their own).
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "dos/usage.h"

namespace tal::stats {

struct StatsRun {
  std::string programDir;  // ends in "/"
  int today = 0;           // today's day number
  bool terminal = false;   // standard output is a terminal
  std::string noColor;     // $NO_COLOR
  std::string term;        // $TERM
};

// The usage text's parts (dos/usage.h).
const ProgramUsage& StatsUsage();

// Whether the text report is coloured: a terminal that is not "dumb", and
// NO_COLOR unset or empty (no-color.org).
bool WantsColour(const StatsRun& run);

// The whole program: the report (or the usage or version) on out, a
// one-line message on err; returns the exit status (options.h).
int RunStats(std::span<const char* const> args, const StatsRun& run, std::FILE* out,
             std::FILE* err);

}  // namespace tal::stats
