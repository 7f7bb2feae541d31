// The action engine: what the sysop configured for the caller's security
// profile and this drop number, carried out in a fixed order: delete the
// account (and stop), or disable it, change its profile, leave a notice,
// and write the changed user record back. The profile record is laid out in
// data/records.h (ProfileRecord).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tal {

struct RunContext;
enum class StepEnd : int;

// Record numbers above this get a message instead of a display file.
inline constexpr long kMaxDisplayFileNumber = 9999;

struct ActionPlan {
  std::string deleteAt2;   // the two stored characters of the thresholds
  std::string disableAt2;
  int deleteAt = 0;        // D
  int disableAt = 0;       // L
  std::string header;      // base names, trimmed
  std::string comment;
  std::string message;
  std::string newProfile;
  bool messageMode = false;
  // Resolved file names (plain names with extension, or "N/A").
  std::string headerFile;
  std::string commentFile;
  std::string messageFile;
};

// Takes the thresholds and the entry of drop number count out of a profile
// record string (a short record reads as blanks).
ActionPlan PlanFromRecord(std::string_view record, int count);

// Which actions a drop takes.
struct Decision {
  bool deleteUser = false;   // run "/D"; nothing else follows
  bool disableUser = false;
  bool changeProfile = false;
  bool writeBack = false;
};
Decision Decide(int count, int deleteAt, int disableAt, bool hasNewProfile);

// Resolves base name + extension in programDir: "" or "N/A" give "N/A"; no
// match "N/A"; one match the candidate unchanged; several matches the one
// at INT(random * n) + 1 in the directory listing. random() gives a value
// in [0, 1).
std::string ResolveFileName(const std::string& programDir, const std::string& name,
                            const std::string& extension, const std::function<double()>& random);

// Profile look-up and actions; ends the run (outcome 1, or a fatal error).
StepEnd ApplyActions(RunContext& run);

}  // namespace tal
