// The notice a caller gets for a drop: the display file USERnnnn.BBS built
// from the sysop's header and comment files, or, for record numbers above
// 9999, a message request KEMBRIX2.TXT posted through KEMBRIX2.EXE.
//
// Display file, in order (every line ends in CR LF):
//   "@NOSTOP@"
//   the header lines, then one empty line        (only with a header)
//   one empty line
//   the comment lines with the macros filled in  (only with a comment)
//   "@PAUSE@"
//
// Message request KEMBRIX2.TXT, 27 lines:
//   1 "1"                     10    "YES"          25 "<<" + message file
//   2 sysop name, upper case  11-19 "NO"           26 ""
//   3 sysop's reference       20-21 "0"            27 the footer (50 chars)
//   4 user field 2            22-24 ""
//   5 user field 16
//   6 "Please log off normally"
//   7 MM/DD/YY HH:MM:SS
//   8 "  /  /     :  :"
//   9 "YES"
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tal {

struct RunContext;
struct ActionPlan;
enum class StepEnd : int;

inline constexpr std::string_view kNotApplicable = "N/A";
inline constexpr std::string_view kMessageFooter = "-- Posted by the drop carrier monitor of this BBS.";
static_assert(kMessageFooter.size() == 50);

// The values of the comment macros, fixed before the comment is read.
struct MacroValues {
  std::string drops;     // "@D@": the count as 3 digits ("005")
  std::string lastDrop;  // "@LASTDROP@": MM-DD-YYYY
  std::string resetDay;  // "@RESETDAY@": MM-DD-YYYY
  std::string deleteAt;  // "@K@": 3 digits, or "N/A" for 0
  std::string disableAt; // "@L@": 3 digits, or "N/A" for 0
};

// count2: the two-character drop count; deleteAt2 / disableAt2: the two
// stored characters of the thresholds.
MacroValues MakeMacroValues(std::string_view count2, std::string_view lastDrop,
                            std::string_view resetDay, std::string_view deleteAt2,
                            std::string_view disableAt2);

// Replaces every occurrence of macro in line by value, searching on after
// each inserted value (a value is never searched for the same macro).
std::string ReplaceMacro(std::string line, std::string_view macro, std::string_view value);
// All five macros, in the order @D@, @LASTDROP@, @RESETDAY@, @K@, @L@.
std::string ExpandMacros(std::string line, const MacroValues& values);

// The run log and screen texts of the display file step, before the file
// names are added.
std::string CreateUserLogText(std::string_view field1);
std::string CreateUserScreenText(std::string_view field1);
// The finished texts for the resolved header and comment names ("N/A" for
// none).
std::string CreateUserLogLine(std::string_view field1, std::string_view header,
                              std::string_view comment);
std::string CreateUserScreenLine(std::string_view field1, std::string_view header,
                                 std::string_view comment);

struct MessageRequest {
  std::string sysopName;    // as read from MAKEWILD.DAT
  std::string sysopRef;     // configuration positions 71-80, trimmed
  std::string userField2;
  std::string userField16;
  std::string dateText;     // MM-DD-YYYY
  std::string timeText;     // HH:MM:SS
  std::string messageFile;  // plain name with ".IMP"
};
std::vector<std::string> MessageRequestLines(const MessageRequest& request);

// "USER" + field 1 + ".BBS".
std::string DisplayFileName(std::string_view field1);

// The notice that follows the account actions: the display file (record
// numbers up to 9999) or the message. Ends the run only through a fatal
// error.
StepEnd DeliverNotice(RunContext& run, const ActionPlan& plan);

}  // namespace tal
