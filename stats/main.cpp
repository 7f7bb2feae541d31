// TALSTATS: the calls and carrier drops of a period, from the call history
// the monitor keeps (DROPHIST.DBF in the program directory). A batch
// program: it reads, reports and ends (docs/talstats.md).
#include <unistd.h>

#include "dos/dates.h"
#include "dos/system.h"
#include "dos/usage.h"
#include "stats/talstats.h"

int main(int argc, char** argv) {
  tal::SetProgramArguments(argc, argv);
  tal::stats::StatsRun run;
  run.programDir = tal::ProgramDir();
  run.today = tal::DateToNum(tal::DateText());
  run.terminal = isatty(STDOUT_FILENO) == 1;
  run.noColor = tal::EnvValue("NO_COLOR");
  run.term = tal::EnvValue("TERM");
  return tal::stats::RunStats(tal::ArgumentsAfterName(argc, argv), run, stdout, stderr);
}
