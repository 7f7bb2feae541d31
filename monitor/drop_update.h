// The drop record update: the caller's record in DROPUSER.DBF is created on
// the first drop, otherwise counted up (at most 99) or started again at 1
// after the reset period; DROPUSER.NDX (by name) and DRPCOUNT.NDX (by count
// and name) are kept in step.
// The record and its keys are laid out in data/records.h (DropRecord).
//
// In shared mode the update of one caller, from the find to the last key
// change, holds the table layer's locks on the table and both indexes, so
// that monitors on several nodes handling the same caller at once neither
// lose a drop nor leave an index out of step.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tal {

struct RunContext;
enum class StepEnd : int;

inline constexpr int kMaxDrops = 99;

// Text appended to "      This is the " + n for the n-th drop.
std::string OrdinalText(int n);

// The count after this drop and the run log lines that describe it, for a
// known caller (previous count, day of the previous drop).
struct CountStep {
  int count = 1;
  std::vector<std::string> logLines;
};
CountStep CountKnownCaller(int oldCount, long previousDay, long today, long resetDays,
                           std::string_view previousDate);

// The drop update of the run (opens, updates and closes DROPUSER.DBF and
// its indexes); fills run.drop.
//
// Test hook: TAL_DROP_UPDATE_STOP stops the process (SIGSTOP) at one point
// of the update, so that a test can kill it there: "find" after the caller
// was looked up in DROPUSER.NDX, "delete-key" after the old DRPCOUNT.NDX key
// was removed (known callers only), "record" after the record was written,
// "add-key" after the last key was added, before the files are closed.
StepEnd UpdateDropRecord(RunContext& run);

}  // namespace tal
