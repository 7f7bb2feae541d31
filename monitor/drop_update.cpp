#include "monitor/drop_update.h"

#include <signal.h>

#include <cstdlib>

#include "data/records.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "dos/strings.h"
#include "monitor/run.h"

namespace tal {

std::string OrdinalText(int n) {
  int last = n % 10;
  bool teen = n % 100 >= 11 && n % 100 <= 13;
  if (!teen && last == 1) return "'st time the user drop carrier";
  if (!teen && last == 2) return "'nd times the user drop carrier";
  if (!teen && last == 3) return "'rd times the user drop carrier";
  return "'th times the user drop carrier";
}

CountStep CountKnownCaller(int oldCount, long previousDay, long today, long resetDays,
                           std::string_view previousDate) {
  CountStep step;
  step.logLines.push_back("      The last time user drop carrier was on " + std::string(previousDate));
  if (today > previousDay + resetDays) {
    step.logLines.push_back("      User number of drops was reset to 1");
    step.count = 1;
    return step;
  }
  int n = oldCount + 1;
  if (n > kMaxDrops) {
    step.count = kMaxDrops;
    step.logLines.push_back("      The user has drop carrier more than 99 times");
  } else {
    step.count = n;
    step.logLines.push_back("      This is the " + std::to_string(n) + OrdinalText(n));
  }
  return step;
}

namespace {

// TAL_DROP_UPDATE_STOP: the process stops itself at the named point, so that
// a test can kill it exactly there.
void StopPoint(std::string_view point) {
  const char* plan = std::getenv("TAL_DROP_UPDATE_STOP");
  if (plan != nullptr && point == plan) ::raise(SIGSTOP);
}

// A caller's first drop killed after its record was appended but before its
// name key reached DROPUSER.NDX leaves a record that no index finds. When the
// name index does not know the caller, a live record of that name can only be
// such an orphan, and the caller's next drop takes it up again instead of
// appending a second record beside it. Only the last records are looked at:
// the orphan is the last one unless other callers' first drops came after it.
std::int32_t FindOrphanRecord(Table& table, const std::string& nameKey) {
  constexpr std::int32_t kRecordsLookedAt = 16;
  const std::int32_t count = table.RecordCount();
  std::string bytes;
  DropRecord record;
  for (std::int32_t n = count; n >= 1 && n > count - kRecordsLookedAt; --n) {
    if (RecordRead(table, n, bytes) != kDbOk) return 0;
    DropRecord::Parse(bytes, record);
    if (!record.Deleted() && record.NameKey() == nameKey) return n;
  }
  return 0;
}

}  // namespace

StepEnd UpdateDropRecord(RunContext& run) {
  int status = TableOpen(run.dropTable, run.programDir + "DROPUSER.DBF", run.openMode);
  if (status != kDbOk) return fail_run(run, FailKind::kTable, "Error opening [DROPUSER.DBF]", status);
  status = IndexOpen(run.dropNames, run.programDir + "DROPUSER.NDX", run.openMode);
  if (status != kDbOk) return fail_run(run, FailKind::kTable, "Error opening [DROPUSER.NDX]", status);
  status = IndexOpen(run.dropCounts, run.programDir + "DRPCOUNT.NDX", run.openMode);
  // The message names the index by its old file name; sysops' notes and
  // scripts search for it.
  if (status != kDbOk) return fail_run(run, FailKind::kTable, "Error opening [DROPUSR2.NDX]", status);

  // From the find to the last key change no other monitor may touch the
  // caller's record or keys: two nodes counting the same caller at once
  // would otherwise both read the old count and one drop would be lost.
  // Each key change goes to disk before the next step, in single mode too
  // (shared mode writes it at once anyway): a process killed between the
  // steps then leaves at worst the caller's DRPCOUNT.NDX key missing, which
  // the caller's next drop adds back, never a key for the old count that
  // stays beside the new one until a re-index.
  LockScope lock;
  status = lock.Hold(run.dropTable, &run.dropNames, &run.dropCounts);
  if (status != kDbOk) return fail_run(run, FailKind::kTable, "Error updating [DROPUSER.DBF]", status);

  const std::string key = DropRecord::NameKeyOf(run.callerName);
  std::int32_t recordNumber = 0;
  bool found = IndexLocate(run.dropNames, key, kLocateExact, recordNumber) == kDbOk;
  const bool nameKeyMissing = !found;
  if (!found) {
    recordNumber = FindOrphanRecord(run.dropTable, key);
    found = recordNumber != 0;
  }
  StopPoint("find");

  std::string todayDate = DateText();
  long today = DateToNum(todayDate);
  run.drop.resetDate = NumToDate(static_cast<int>(today + run.resetDays));
  run.drop.newCaller = !found;

  if (!found) {
    recordNumber = 0;
    run.drop.count = 1;
    run.drop.lastDropDate = todayDate;
    WriteLog(run, "      This is the first time the user drop carrier");
  } else {
    std::string bytes;
    status = RecordRead(run.dropTable, recordNumber, bytes);
    if (status != kDbOk) return fail_run(run, FailKind::kTable, "Error reading [DROPUSER.DBF]", status);
    DropRecord stored;
    DropRecord::Parse(bytes, stored);
    long previousDay = NumericValue(stored.lastDrop);
    run.drop.lastDropDate = NumToDate(static_cast<int>(previousDay));
    status = IndexDeleteKey(run.dropCounts, stored.CountKey(), recordNumber);
    if (status == kDbOk) status = IndexFlush(run.dropCounts);
    if (status != kDbOk) return fail_run(run, FailKind::kTable, "Error updating [DRPCOUNT.NDX]", status);
    StopPoint("delete-key");
    int oldCount = static_cast<int>(NumericValue(stored.dropCount));
    CountStep step = CountKnownCaller(oldCount, previousDay, today, run.resetDays,
                                      run.drop.lastDropDate);
    for (const std::string& line : step.logLines) WriteLog(run, line);
    run.drop.count = step.count;
  }
  run.drop.count2 = DropRecord::DropCountField(run.drop.count);

  run.window.Print("Number of Drop Carrier(s): " + run.drop.count2);
  run.window.Print("Date of last drop: " + run.drop.lastDropDate);

  DropRecord updated;
  updated.userName = key;
  updated.lastDrop = DropRecord::LastDropField(today);
  updated.dropCount = run.drop.count2;
  status = RecordWrite(run.dropTable, recordNumber, updated.Compose());
  if (status != kDbOk) return fail_run(run, FailKind::kTable, "Error updating [DROPUSER.DBF]", status);
  StopPoint("record");
  status = IndexAddKey(run.dropCounts, updated.CountKey(), recordNumber);
  if (status == kDbOk) status = IndexFlush(run.dropCounts);
  if (status != kDbOk) return fail_run(run, FailKind::kTable, "Error updating [DRPCOUNT.NDX]", status);
  if (nameKeyMissing) {
    status = IndexAddKey(run.dropNames, key, recordNumber);
    if (status == kDbOk) status = IndexFlush(run.dropNames);
    if (status != kDbOk) return fail_run(run, FailKind::kTable, "Error updating [DROPUSER.NDX]", status);
  }
  StopPoint("add-key");
  lock.Release();

  CloseTableEscalating(run.dropTable);
  IndexClose(run.dropNames);
  IndexClose(run.dropCounts);
  return StepEnd::kGoOn;
}

}  // namespace tal
