#include "monitor/history.h"

#include <string>
#include <vector>

#include "bbs/hostfiles.h"
#include "bbs/kembrix.h"
#include "data/history.h"
#include "data/records.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "dos/strings.h"
#include "monitor/run.h"

namespace tal {
namespace {

// The caller of a call that ended normally, from the board's files; "" when
// they cannot be read (then nothing is recorded: it was no call of a
// caller the system can name).
std::string NormalCaller(const RunContext& run) {
  MakeWildInfo host;
  if (!ReadMakeWild(run.wildcatDir, host)) return "";
  std::string caller;
  if (!ReadNodeCaller(host.nodeInfoDir, NumericValue(run.nodeText), caller)) return "";
  return caller;
}

// The caller's drop count as DROPUSER.DBF holds it now, 0 without a record.
int StoredCount(const RunContext& run, const std::string& caller) {
  Table table;
  Index names;
  if (TableOpen(table, run.programDir + "DROPUSER.DBF", run.openMode) != kDbOk ||
      IndexOpen(names, run.programDir + "DROPUSER.NDX", run.openMode) != kDbOk) {
    return 0;
  }
  LockScope reading;
  if (reading.HoldForReading(table, &names) != kDbOk) return 0;
  std::int32_t number = 0;
  std::string bytes;
  if (IndexLocate(names, DropRecord::NameKeyOf(caller), kLocateExact, number) != kDbOk ||
      RecordRead(table, number, bytes) != kDbOk) {
    return 0;
  }
  DropRecord record;
  DropRecord::Parse(bytes, record);
  return static_cast<int>(NumericValue(record.dropCount));
}

// Appends record; a layer status.
int Append(const RunContext& run, const HistoryRecord& record) {
  Table history;
  int status = TableOpen(history, run.programDir + kHistoryFileName, run.openMode);
  if (status != kDbOk) return status;
  std::int32_t number = 0;
  status = RecordWrite(history, number, record.Compose());
  const int closed = TableClose(history, kCloseStrict);
  return status != kDbOk ? status : closed;
}

int SecondsNow() {
  const std::string now = TimeText();  // HH:MM:SS
  return static_cast<int>(NumericValue(now.substr(0, 2)) * 3600 +
                          NumericValue(now.substr(3, 2)) * 60 + NumericValue(now.substr(6, 2)));
}

}  // namespace

void RecordCall(RunContext& run, CallEnd end) {
  if (end == CallEnd::kNone || run.programDir.empty()) return;
  HistoryRecord record;
  std::vector<std::string> actions;
  if (end == CallEnd::kDropCounted) {
    record.userName = run.callerName;
    record.dropped = HistoryRecord::DroppedField(true);
    record.dropCount = HistoryRecord::DropCountField(run.drop.count);
    record.profile = run.callerProfile;
    if (run.trial && !run.actionsTaken.empty()) actions.emplace_back(kHistoryTrial);
    actions.insert(actions.end(), run.actionsTaken.begin(), run.actionsTaken.end());
  } else {
    record.userName = NormalCaller(run);
    if (record.userName.empty()) return;
    record.dropped = HistoryRecord::DroppedField(false);
    record.dropCount = HistoryRecord::DropCountField(StoredCount(run, record.userName));
  }
  record.callDate = HistoryRecord::CallDateField(DateToNum(DateText()));
  record.callTime = HistoryRecord::CallTimeField(SecondsNow());
  record.node = HistoryRecord::NodeField(NodeNumber(run.nodeText));
  record.actions = HistoryRecord::ActionsField(actions);
  const int status = Append(run, record);
  if (status != kDbOk) {
    // The run log of a normal log-off is not open: the failure is written
    // there all the same, so that the sysop finds it where the others are.
    if (!run.runLog.IsOpen()) OpenRunLogForNote(run);
    WriteLog(run, "      Error updating [" + std::string(kHistoryFileName) + "] - " +
                      TableErrorText(status) + " (the call is not in the history)");
  }
}

}  // namespace tal
