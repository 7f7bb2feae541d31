// The programs' --help and --version: the usage text in the layout of
// Debian's own tools (the synopsis, one line on what the program does, the
// arguments, the environment, the exit status, where to read more), the
// version line, and the look at the arguments that finds either option.
//
// Each program calls AnswerOptions first thing in main, before it reads its
// configuration or touches the terminal, and before anything upper-cases its
// command tail.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tal {

// The system's version, one for every program (the build's project version).
std::string_view SystemVersion();

// One line of a list in the usage text: a word and what it means.
struct UsageItem {
  std::string_view term;
  std::string_view meaning;
};

struct ProgramUsage {
  std::string_view name;                // "TALBOARD"
  std::string_view manSection;          // the section of its manual page, "1"
  std::vector<std::string_view> forms;  // each synopsis's words after the name
  std::string_view summary;             // one line: what the program does
  std::string_view details;             // more on the forms, a paragraph; may be ""
  std::vector<UsageItem> arguments;     // --help and --version are added
  std::vector<UsageItem> environment;
  std::vector<UsageItem> exitStatus;
  int wrongOptionStatus = 2;  // the exit status for an option it does not know
};

// The usage text, ending in "\n". programDir (ending in "/", as ProgramDir
// gives it) names where the installed sysop's guide lies; "" when unknown.
std::string UsageText(const ProgramUsage& usage, std::string_view programDir);

// "TALBOARD (Tallivos) 1.0\n".
std::string VersionText(std::string_view name);

// main's arguments after the program's name.
std::span<const char* const> ArgumentsAfterName(int argc, const char* const* argv);

// What the arguments ask of the options every program knows.
struct OptionFound {
  enum class Kind { kNone, kHelp, kVersion, kUnknown };
  Kind kind = Kind::kNone;
  std::string word;  // the option as given, for kUnknown
};

// The first argument that is an option decides: "--help", "--version", or
// any other word starting with "-" (unknown). A lone "-" is a plain word, as
// is everything after "--"; "--" itself is neither skipped nor removed, so a
// program that takes it as a plain word goes on doing so.
OptionFound FindOption(std::span<const char* const> args);

// Answers what FindOption found in args: the usage on out (status 0), the
// version on out (status 0), or a line naming an unknown option and the
// usage on err (usage.wrongOptionStatus). nullopt when args hold no option:
// the program goes on as it would without this call.
std::optional<int> AnswerOptions(std::span<const char* const> args, const ProgramUsage& usage,
                                 std::string_view programDir, std::FILE* out = stdout,
                                 std::FILE* err = stderr);

}  // namespace tal
