/*
 * Turns a caller's drop count into account actions: ApplyActions finds the caller's profile
 * through TALLIVOS.NDX, reads its record from TALLIVOS.DBF, builds an ActionPlan and a Decision
 * from it, and reports each action to the log and the window in a fixed order. A delete ends the
 * run on its own; disabling and a profile change alter run.user, DeliverNotice runs, and the
 * record is written back only when it changed outside trial mode. Lookup and write-back failures
 * end the step through fail_run.
 */
#include "monitor/actions.h"

#include <random>

#include "bbs/kembrix.h"
#include "data/records.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "dos/files.h"
#include "dos/strings.h"
#include "dos/system.h"
#include "monitor/notice.h"
#include "monitor/run.h"

namespace tal {
namespace {

const std::string kLogPrefix = "           --> ";

// Parses the HH:MM:SS clock text, so "01:02:03" gives 3723; the result seeds the random file
// choice below.
long SecondsSinceMidnight() {
  std::string now = TimeText();  // HH:MM:SS
  return NumericValue(now.substr(0, 2)) * 3600 + NumericValue(now.substr(3, 2)) * 60 +
         NumericValue(now.substr(6, 2));
}

// Each action line goes to the log with kLogPrefix and to the window in attr.
void Report(RunContext& run, const std::string& logText, const std::string& screenText,
            int attr = kAttrStatus) {
  WriteLog(run, kLogPrefix + logText);
  run.window.Print(screenText, attr);
}

// What trial mode adds to an action it did not carry out.
const std::string kTrialMark = " (trial: not done)";

// Writes the changed user record to kUserFile, then runs the user utility with "/U" and the
// directory; a failed write is a system failure and a non-zero exit a plain one, both with the
// same message.
StepEnd WriteBack(RunContext& run) {
  const std::string kMessage = "Error updating user record";
  if (!WriteUserFile(kUserFile, run.user)) return fail_run(run, FailKind::kSystem, kMessage);
  int result = RunUtility(run.wildcatDir, kUserUtility,
                          std::vector<std::string>{"/U", run.wildcatDir});
  if (result != 0) return fail_run(run, FailKind::kPlain, kMessage);
  return StepEnd::kGoOn;
}

}  // namespace

ActionPlan PlanFromRecord(std::string_view record, int count) {
  ProfileRecord profile;
  ProfileRecord::Parse(record, profile);
  ActionPlan plan;
  plan.deleteAt2 = profile.deleteAt;
  plan.disableAt2 = profile.disableAt;
  // Both forms are kept: the two stored characters and their numbers, where 0 turns that action
  // off in Decide.
  plan.deleteAt = static_cast<int>(NumericValue(plan.deleteAt2));
  plan.disableAt = static_cast<int>(NumericValue(plan.disableAt2));
  const ActionEntry& entry = profile.Drop(count);
  plan.header = TrimBlanks(entry.header);
  plan.comment = TrimBlanks(entry.comment);
  plan.message = TrimBlanks(entry.message);
  plan.newProfile = TrimBlanks(entry.newProfile);
  return plan;
}

Decision Decide(int count, int deleteAt, int disableAt, bool hasNewProfile) {
  Decision d;
  // Delete wins over everything: once the count reaches a non-zero deleteAt, no other flag is set.
  // For count 3, deleteAt 5, disableAt 3 and no new profile, disableUser and writeBack are true
  // and changeProfile is false.
  if (deleteAt != 0 && count >= deleteAt) {
    d.deleteUser = true;
    return d;
  }
  d.disableUser = disableAt != 0 && count >= disableAt;
  d.changeProfile = hasNewProfile;
  d.writeBack = d.disableUser || d.changeProfile;
  return d;
}

std::string ResolveFileName(const std::string& programDir, const std::string& name,
                            const std::string& extension, const std::function<double()>& random) {
  const std::string none(kNotApplicable);
  if (name.empty() || name == none) return none;
  std::string candidate = name + extension;
  int matches = FileCount(programDir + candidate);
  if (matches <= 0) return none;
  // A pattern that matches one file stands for that file: kept as the
  // pattern, the display file builder and the message could not open it.
  if (matches == 1 && candidate.find_first_of("*?") == std::string::npos) return candidate;
  // Element 0 holds the search path, and the other matches elements, 12 blanks each, receive the
  // listed names, which are trimmed on return.
  std::vector<std::string> names(static_cast<size_t>(matches) + 1, std::string(12, ' '));
  names[0] = programDir + candidate;
  ReadDirectory(names);
  // A random() value in [0, 1) spreads picks over 1 to matches: with 3 matches, 0.7 gives 3; the
  // clamps keep any value outside that range on a real entry.
  int pick = static_cast<int>(random() * matches) + 1;
  if (pick < 1) pick = 1;
  if (pick > matches) pick = matches;
  return TrimBlanks(names[static_cast<size_t>(pick)]);
}

StepEnd ApplyActions(RunContext& run) {
  int count = run.drop.count;
  std::string key = ProfileRecord::KeyOf(run.user.Get(kFieldProfile));
  std::string notConfigured = "Profile " + TrimBlanks(key) + " not configured";

  std::int32_t recordNumber = 0;
  {
    // The index is opened only for the lookup and closed before the table opens; a profile it
    // lacks is recorded as NOTCONFIGURED before the run fails.
    Index profiles;
    int status = IndexOpen(profiles, run.programDir + "TALLIVOS.NDX", run.openMode);
    if (status != kDbOk) return fail_run(run, FailKind::kTable, "Error opening [TALLIVOS.NDX]", status);
    status = IndexLocate(profiles, key, kLocateExact, recordNumber);
    IndexClose(profiles);
    if (status != kDbOk) {
    run.actionsTaken.push_back("NOTCONFIGURED");
    return fail_run(run, FailKind::kPlain, notConfigured);
  }
  }
  int status = TableOpen(run.profileTable, run.programDir + "TALLIVOS.DBF", run.openMode);
  if (status != kDbOk) return fail_run(run, FailKind::kTable, "Error opening [TALLIVOS.DBF]", status);
  std::string record;
  if (RecordRead(run.profileTable, recordNumber, record) != kDbOk) {
    run.actionsTaken.push_back("NOTCONFIGURED");
    return fail_run(run, FailKind::kPlain, notConfigured);
  }

  ActionPlan plan = PlanFromRecord(record, count);
  // Callers whose record number is above kMaxDisplayFileNumber get a message file; the rest get
  // header and comment display files.
  plan.messageMode = NumericValue(run.user.Get(kFieldRecordNumber)) > kMaxDisplayFileNumber;

  // Seeding with the time of day plus the count makes picks vary between runs; the lambda maps a
  // draw of 1.0 to 0 to keep random() below 1, as ResolveFileName expects.
  std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(SecondsSinceMidnight() + count));
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  auto random = [&] {
    double r = uniform(generator);
    return r < 1.0 ? r : 0.0;
  };
  if (plan.messageMode) {
    plan.messageFile = ResolveFileName(run.programDir, plan.message, ".IMP", random);
  } else {
    plan.headerFile = ResolveFileName(run.programDir, plan.header, ".HDR", random);
    plan.commentFile = ResolveFileName(run.programDir, plan.comment, ".CMT", random);
  }

  run.userChanged = false;
  WriteLog(run, "      Action taken:");
  if (run.trial) WriteLog(run, "      Trial mode: what follows is logged, not done");
  Decision decision = Decide(count, plan.deleteAt, plan.disableAt, !plan.newProfile.empty());

  // In trial mode the delete is only reported; otherwise the user utility runs with "/D", and its
  // exit code chooses between YES and ERROR.
  if (decision.deleteUser) {
    run.actionsTaken.push_back("DELETE");
    if (run.trial) {
      Report(run, "Delete user ............. YES" + kTrialMark,
             "Delete user ............. YES" + kTrialMark);
      return StepEnd::kHandled;
    }
    int result = RunUtility(run.wildcatDir, kUserUtility,
                            std::vector<std::string>{"/D", run.wildcatDir});
    if (result == 0) {
      Report(run, "Delete user ............. YES", "Delete user ............. YES");
    } else {
      Report(run, "Delete user ............. ERROR", "Delete user ............. ERROR", kAttrError);
    }
    // Nothing follows a delete attempt: the account is gone or in an
    // unknown state, and the bulletin is still regenerated.
    return StepEnd::kHandled;
  }
  Report(run, "Delete user ............. BYPASS", "Delete user ............. BYPASS");

  // Outside trial mode the mark is empty, so the report lines read as the plain ones do.
  const std::string mark = run.trial ? kTrialMark : "";
  if (decision.disableUser) {
    run.actionsTaken.push_back("DISABLE");
    // Only this run's copy of the user record changes here; userChanged decides the write-back
    // below.
    run.user.Set(kFieldDisabled, "YES");
    run.userChanged = true;
    Report(run, "Disable user ............ YES" + mark, "Disable user ............ YES" + mark);
  } else {
    Report(run, "Disable user ............ BYPASS", "Disable user ............ BYPASS");
  }

  if (decision.changeProfile) {
    run.actionsTaken.push_back("MOVE>" + TrimBlanks(plan.newProfile));
    run.user.Set(kFieldProfile, plan.newProfile);
    run.userChanged = true;
    Report(run, "Change profile .......... " + plan.newProfile + mark,
           "Change profile .......... " + plan.newProfile + mark);
  } else {
    Report(run, "Change profile .......... BYPASS", "Change profile .......... BYPASS");
  }

  // Any result other than kGoOn from the notice ends the step at once, before any write-back.
  StepEnd end = DeliverNotice(run, plan);
  if (end != StepEnd::kGoOn) return end;

  // In trial mode the account is not written: the changes above stay in
  // this run's copy of the record.
  if (run.userChanged && !run.trial) {
    end = WriteBack(run);
    if (end != StepEnd::kGoOn) return end;
  }
  return StepEnd::kHandled;
}

}  // namespace tal
