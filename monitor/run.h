// The monitor's run: from the window's opening to the end through finish_run,
// directly or after fail_run. One run serves one node; it reads the
// configuration, finds the node's last call in its activity log, and when
// the caller dropped carrier identifies the caller, counts the drop
// (drop_update.h), carries out the configured actions (actions.h, notice.h)
// and logs what it did.
#pragma once

#include <string>
#include <vector>

#include "bbs/kembrix.h"
#include "data/fatal_error.h"
#include "dbase/dbase.h"
#include "dos/files.h"
#include "monitor/status_window.h"

namespace tal {

// How a step leaves the run: it goes on, or the run ends with an outcome
// (the argument of the finishing step).
enum class StepEnd : int {
  kAbandoned = -1,  // nothing new, or a fatal error
  kNoDrop = 0,      // the new log text holds no drop
  kHandled = 1,     // a drop was handled
  kGoOn = 2,
};

// What the drop update hands to the actions and the notice.
struct DropResult {
  int count = 0;             // 1-99
  std::string count2;        // "01"-"99"
  std::string lastDropDate;  // MM-DD-YYYY
  std::string resetDate;     // MM-DD-YYYY
  bool newCaller = false;
};

// Everything the run holds from start to end.
struct RunContext {
  explicit RunContext(StatusWindow& w) : window(w) {}

  StatusWindow& window;

  // Configuration.
  std::string programDir;
  std::string wildcatDir;
  int openMode = kOpenSingle;
  bool combineLogs = false;
  std::string messageConference;  // positions 65-68 as stored
  std::string sysopRef;           // positions 71-80, trimmed
  std::string bulletinPath;       // trimmed
  long resetDays = 0;
  int bulletinPages = 0;

  // Trial mode (TALLIVOS_TRIAL): everything is counted and logged, nothing
  // is applied to the caller's account.
  bool trial = false;

  // Node and caller.
  std::string nodeText;
  std::string activityLogName;
  std::string callerName;
  std::string sysopName;
  UserFields user;
  bool userChanged = false;
  DropResult drop;
  // The caller's security profile as the look-up found it.
  std::string callerProfile;
  // The drop was counted in DROPUSER.DBF.
  bool counted = false;
  // What the actions did (or, in trial mode, would have done), one word
  // each: DELETE, DISABLE, MOVE>profile, NOTICE, MESSAGE, NOTCONFIGURED.
  std::vector<std::string> actionsTaken;

  // Open resources; the finishing step closes what is open.
  std::string savedDir;
  FileHandle runLog;
  Table dropTable;
  Index dropNames;   // DROPUSER.NDX
  Index dropCounts;  // DRPCOUNT.NDX
  Table profileTable;
};

// Appends one line (CR LF added) to the run log when it is open; results
// are not examined.
void WriteLog(RunContext& run, const std::string& line);

// Opens the run log for a line after a call in which no drop was handled
// (nothing else is written to it then); see OpenRunLog in run.cpp.
void OpenRunLogForNote(RunContext& run);

// fail_run and finish_run are the run's two ending steps.
//
// fail_run shows and logs message extended by kind (FatalErrorText, with
// the file layer's error number for kSystem and status for kTable), then
// ends the run with outcome -1 (returned for the caller to pass on).
StepEnd fail_run(RunContext& run, FailKind kind, const std::string& message, int status = 0);

// The node WCNODEID names (blanks already trimmed): digits only, leading
// zeros allowed, 1 to kMaxNode; 0 for anything else.
inline constexpr int kMaxNode = 999;
int NodeNumber(const std::string& text);

// Whether the value of TALLIVOS_TRIAL asks for trial mode: 1, Y, YES, ON or
// TRUE in any letter case.
bool TrialRequested(const std::string& value);

// finish_run closes what is open, removes the exchange files, starts the
// bulletin generator after a handled drop, goes back to the saved directory
// and closes the window.
void finish_run(RunContext& run, StepEnd outcome);

// The run from the configuration to the actions (everything between the
// window's opening and the finishing step).
StepEnd RunSteps(RunContext& run);

// Closes a table with increasing force: level 0, then 1, then 2 while the
// close reports an error.
void CloseTableEscalating(Table& table);

// The whole program: opens the console and the window (headless without a
// terminal), runs, finishes. Returns the exit status (always 0).
int MonitorMain();

}  // namespace tal
