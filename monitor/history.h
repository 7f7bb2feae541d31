// The call history: after every call it handles, the monitor appends one
// record to DROPHIST.DBF (data/history.h) for TALSTATS: a drop with its count
// after the update and what the actions did, or a normal log-off with the
// caller's count as it stands.
//
// The history never stops or changes the handling of the drop: a record that
// cannot be written is named in the run log, and the run goes on as it
// would have. In network mode the append takes the table's write lock, as
// every change of the shared mode does, so that nodes appending at once
// neither overwrite each other's records nor lose one.
#pragma once

#include <string>

namespace tal {

struct RunContext;

// What the history needs to know of a run that is ending.
enum class CallEnd {
  kDropCounted,  // a drop counted (the actions may have failed after it)
  kNormalLogOff, // no drop in the new log text
  kNone,         // nothing to record: no new call, or a failure before the count
};

// Appends the call's record. The caller's name comes from the run; for a
// normal log-off it is read from the board's node information first.
void RecordCall(RunContext& run, CallEnd end);

}  // namespace tal
