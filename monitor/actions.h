// The action engine: what the sysop configured for the caller's security
// profile and this drop number, carried out in a fixed order: delete the
// account (and stop), or disable it, change its profile, leave a notice,
// and write the changed user record back.
//
// TALLIVOS.DBF record string, 3381 characters (positions 1-based):
// | Positions      | Width   | Content                                  |
// |----------------|---------|------------------------------------------|
// | 1              | 1       | deletion flag                            |
// | 2-11           | 10      | security profile name (TALLIVOS.NDX key) |
// | 12-13          | 2       | delete threshold, "00" = never           |
// | 14-15          | 2       | disable threshold, "00" = never          |
// | 16 + (d-1)*34  | 34      | action entry of drop number d (1-99)     |
//
// Action entry: header base name (8), comment base name (8), message base
// name (8), new profile (10); blank or "N/A" names mean none.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tal {

struct RunContext;
enum class StepEnd : int;

inline constexpr int kProfileRecordLength = 3381;
inline constexpr size_t kProfileKeyWidth = 10;
inline constexpr size_t kActionEntryWidth = 34;
inline constexpr size_t kFirstActionAt = 15;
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
