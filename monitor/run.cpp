#include "monitor/run.h"

#include <cstdio>

#include "bbs/hostfiles.h"
#include "console/screen.h"
#include "data/config.h"
#include "data/records.h"
#include "dos/access_note.h"
#include "dos/dates.h"
#include "dos/files.h"
#include "dos/strings.h"
#include "dos/system.h"
#include "monitor/actions.h"
#include "monitor/drop_update.h"
#include "monitor/history.h"
#include "monitor/run_log.h"

namespace tal {
namespace {

// The look-up's exit code for a name the user database does not hold.
constexpr int kLookupNoSuchUser = 2;

// Fills the configuration values of the run; false with the layer error set
// when TALLIVOS.CFG cannot be opened, read or closed.
bool LoadConfiguration(RunContext& run) {
  ConfigRecord config;
  if (!ReadConfig(run.programDir, config)) return false;
  run.wildcatDir = TrimBlanks(config.wildcatDir);
  run.openMode = OpenMode(config);
  run.combineLogs = config.combineLogs == "Y";
  run.messageConference = config.messageConference;
  run.sysopRef = TrimBlanks(config.sysopRef);
  run.bulletinPath = TrimBlanks(config.bulletinPath);
  run.resetDays = NumericValue(config.resetDays);
  run.bulletinPages = static_cast<int>(NumericValue(config.bulletinPages));
  return true;
}

// The node mark: true when the log's size differs from the size stored for
// the node (and the new size is stored). Table statuses are not examined: a
// missing table or record only means the mark never matches.
bool LogGrew(RunContext& run) {
  long node = NumericValue(run.nodeText);
  long size = FileSize(run.wildcatDir + run.activityLogName);
  Table marks;
  TableOpen(marks, run.programDir + "NODEMARK.DBF", run.openMode);
  std::string record;
  long mark = 0;
  if (RecordRead(marks, static_cast<std::int32_t>(node), record) == kDbOk) {
    NodeMarkRecord stored;
    NodeMarkRecord::Parse(record, stored);
    mark = NumericValue(stored.logSize);
  }
  if (mark == size) {
    TableClose(marks, kCloseStrict);
    return false;
  }
  std::int32_t recordNumber = static_cast<std::int32_t>(node);
  NodeMarkRecord updated;
  updated.logSize = NodeMarkRecord::LogSizeField(size);
  RecordWrite(marks, recordNumber, updated.Compose());
  TableClose(marks, kCloseStrict);
  return true;
}

// The run log opened at its end, for appending; false when it cannot be.
bool OpenRunLogFile(RunContext& run) {
  std::string path = run.wildcatDir +
                     (run.combineLogs ? run.activityLogName : MonitorLogName(run.nodeText));
  if (!FileExists(path)) FileCreate(path);
  run.runLog = FileHandle(path, kAccessReadWrite, kDenyNone);
  if (!run.runLog.IsOpen()) return false;
  const int handle = run.runLog.handle();
  FileSeek(handle, FileLength(handle));
  return true;
}

void OpenRunLog(RunContext& run) {
  if (!OpenRunLogFile(run)) return;
  std::string date = DateText();
  WriteLog(run, LogRuleLine());
  WriteLog(run, ActivateLine(TimeText(), LogDatePrefix(date, run.combineLogs),
                            ShowControls(run.callerName)));
}

StepEnd LookUpUser(RunContext& run) {
  // The utility takes the name as one line of KEMBRIX3.NAM: a line end or a
  // Ctrl-Z inside the name would have it look up the name's first part, and
  // no user name holds a control character. Such a caller is not looked up;
  // the run ends as for a name the user database does not know.
  if (HasControlCharacter(run.callerName)) {
    return fail_run(run, FailKind::kPlain,
                   LookupFailureText(kLookupNoSuchUser, ShowControls(run.callerName)));
  }
  if (!WriteNameFile(kNameFile, run.callerName)) {
    return fail_run(run, FailKind::kSystem, "[KEMBRIX]");
  }
  int result = RunUtility(run.wildcatDir, kUserUtility,
                          std::vector<std::string>{"/1", run.wildcatDir});
  if (result != 0) return fail_run(run, FailKind::kPlain, LookupFailureText(result, run.callerName));
  // Field 1 becomes part of a display file name: an answer whose record
  // number is not a plain number is as unreadable as a broken file.
  if (!ReadUserFile(kUserFile, run.user) || !IsRecordNumber(run.user.Get(kFieldRecordNumber))) {
    return fail_run(run, FailKind::kPlain, kUnreadableAnswerText);
  }
  return StepEnd::kGoOn;
}

}  // namespace

void OpenRunLogForNote(RunContext& run) {
  if (!OpenRunLogFile(run)) return;
  WriteLog(run, LogRuleLine());
}

void WriteLog(RunContext& run, const std::string& line) {
  if (!run.runLog.IsOpen()) return;
  FilePut(run.runLog.handle(), line + "\r\n");
}

StepEnd fail_run(RunContext& run, FailKind kind, const std::string& message, int status) {
  const int code = kind == FailKind::kSystem ? DosErrorCode() : status;
  if (kind != FailKind::kPlain && MayBeAccessDenied(kind == FailKind::kTable, code)) {
    NoteAccessCause(message, {run.programDir, run.wildcatDir});
  }
  std::string text = FatalErrorText(kind, message, code);
  WriteLog(run, FatalLogLine(TimeText(), DateText(), text));
  run.window.Print(text, kAttrError);
  return StepEnd::kAbandoned;
}

void CloseTableEscalating(Table& table) {
  if (!table.IsOpen()) return;
  if (TableClose(table, kCloseStrict) == kDbOk) return;
  if (TableClose(table, kClosePersist) == kDbOk) return;
  TableClose(table, kCloseAbandon);
}

void finish_run(RunContext& run, StepEnd outcome) {
  CloseTableEscalating(run.dropTable);
  CloseTableEscalating(run.profileTable);
  if (run.dropNames.IsOpen()) IndexClose(run.dropNames);
  if (run.dropCounts.IsOpen()) IndexClose(run.dropCounts);
  run.runLog.Close();
  for (const char* name : {kMessageFile, kNameFile, kUserFile}) {
    if (FileExists(name)) FileDelete(name);
  }
  if (outcome == StepEnd::kHandled && !run.bulletinPath.empty()) {
    run.window.Print("Updating top " + std::to_string(10 * run.bulletinPages) + " user display file");
    // Started directly, so that no name in the program directory can
    // change the command. Its result is not examined.
    RunProgram(run.programDir + "TALBOARD", std::vector<std::string>{"MOZIBURN"});
  } else if (outcome == StepEnd::kNoDrop) {
    run.window.Show("User did not drop carrier", kAttrStatus);
  }
  if (!run.savedDir.empty()) ChangeDir(run.savedDir);
  run.window.Close();
}

int NodeNumber(const std::string& text) {
  if (text.empty() || text.size() > 6) return 0;
  int node = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    node = node * 10 + (c - '0');
  }
  return node >= 1 && node <= kMaxNode ? node : 0;
}

bool TrialRequested(const std::string& value) {
  const std::string word = AsciiUpper(TrimBlanks(value));
  return word == "1" || word == "Y" || word == "YES" || word == "ON" || word == "TRUE";
}

StepEnd RunSteps(RunContext& run) {
  run.programDir = ProgramDir();
  run.trial = TrialRequested(EnvValue("TALLIVOS_TRIAL"));
  if (!LoadConfiguration(run)) {
    return fail_run(run, FailKind::kSystem, "Error reading configuration file");
  }
  if (!FileExists(run.wildcatDir + "WILDCAT.EXE")) {
    return fail_run(run, FailKind::kPlain, "Tallivos configuration not set.");
  }
  run.nodeText = TrimBlanks(EnvValue("WCNODEID"));
  if (run.nodeText.empty()) {
    return fail_run(run, FailKind::kPlain, "Please set WCNODEID in the environment");
  }
  // One node, one name: "01" and " 1" are node 1 for the work area, the
  // activity log and the node's mark alike.
  const int node = NodeNumber(run.nodeText);
  if (node == 0) {
    return fail_run(run, FailKind::kPlain,
                    "WCNODEID=\"" + run.nodeText + "\" is not a node number from 1 to 999");
  }
  run.nodeText = std::to_string(node);
  run.activityLogName = ActivityLogName(run.nodeText);
  if (!FileExists(run.wildcatDir + run.activityLogName) || !LogGrew(run)) {
    run.window.Print("No new activity....");
    return StepEnd::kAbandoned;
  }

  std::string tail;
  if (!ReadLogTail(run.wildcatDir + run.activityLogName, tail)) {
    return fail_run(run, FailKind::kSystem, "[" + run.activityLogName + "]");
  }
  if (!TailShowsDrop(tail)) return StepEnd::kNoDrop;
  run.window.Print("Tallivos detect user drop carrier");

  MakeWildInfo host;
  if (!ReadMakeWild(run.wildcatDir, host)) {
    return fail_run(run, FailKind::kSystem, "[ " + run.wildcatDir + "MAKEWILD.DAT ] ");
  }
  run.sysopName = host.sysopName;
  if (!ReadNodeCaller(host.nodeInfoDir, NumericValue(run.nodeText), run.callerName)) {
    return fail_run(run, FailKind::kSystem, "[NODEINFO.DAT]");
  }

  OpenRunLog(run);

  run.savedDir = CurrentDir();
  ChangeDir(WorkAreaPath(run.wildcatDir, run.nodeText));
  if (DosErrorFlag()) return fail_run(run, FailKind::kPlain, "Error changing to Wildcat work area.");

  StepEnd end = LookUpUser(run);
  if (end != StepEnd::kGoOn) return end;
  run.callerProfile = TrimBlanks(run.user.Get(kFieldProfile));
  end = UpdateDropRecord(run);
  if (end != StepEnd::kGoOn) return end;
  run.counted = true;
  return ApplyActions(run);
}

int MonitorMain() {
  {
    ConsoleSession console;
    bool terminal = console.IsTerminal();
    StatusWindowOptions options;
    options.draw = terminal;
    options.pause = terminal;
    options.echo = terminal ? nullptr : stdout;
    StatusWindow window(options);
    RunContext run(window);
    window.Open();
    const StepEnd outcome = RunSteps(run);
    RecordCall(run, run.counted                     ? CallEnd::kDropCounted
                    : outcome == StepEnd::kNoDrop   ? CallEnd::kNormalLogOff
                                                    : CallEnd::kNone);
    finish_run(run, outcome);
  }
  // After the terminal is given back, so that the lines stay on the screen.
  WriteUtilityStartNotes(stderr);
  WriteAccessCauses();
  return 0;
}

}  // namespace tal
