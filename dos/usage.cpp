/*
 * Builds the text that --help and --version print and answers those two options for a program.
 * UsageText lays out the synopsis forms, the summary, the details and the lists through
 * AppendWrapped and AppendList, so every line breaks at blanks within 79 columns. FindOption scans
 * main's arguments (ArgumentsAfterName drops the program's name) for the first option.
 * AnswerOptions turns what it finds into text on out or err plus an exit status, or returns
 * nullopt so the program carries on as usual.
 */
#include "dos/usage.h"

#include <algorithm>

namespace tal {
namespace {

// Lines are kept within 79 columns, as a terminal of 80 shows them.
constexpr std::size_t kWidth = 79;

// Appends text after first (the line's start), wrapped at blanks within
// kWidth; a continuation line starts with indent blanks. A word longer than
// the room left stands on a line of its own.
void AppendWrapped(std::string& out, std::string_view first, std::size_t indent,
                   std::string_view text) {
  std::string line(first);
  bool lineHasWord = false;
  std::size_t at = 0;
  while (at < text.size()) {
    // find gives npos when no blank follows, and min turns that into the text's end, so the last
    // word runs to the end.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    // This can step one past the end, which ends the loop.
    at = end + 1;
    // A run of blanks yields empty words, so several blanks between words print as one.
    if (word.empty()) continue;
    // The check on lineHasWord puts at least one word on every line, even when it overflows, for
    // example after a long first. With a line of 75 characters and a word of 5, 75 + 1 + 5 = 81 >
    // 79, so the word starts a new line.
    if (lineHasWord && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line.assign(indent, ' ');
      lineHasWord = false;
    }
    if (lineHasWord) line += ' ';
    line += word;
    lineHasWord = true;
  }
  out += line + "\n";
}

// A heading and its list, each term in a column of its own.
void AppendList(std::string& out, std::string_view heading, const std::vector<UsageItem>& items) {
  if (items.empty()) return;
  std::size_t column = 0;
  for (const UsageItem& item : items) column = std::max(column, item.term.size());
  // For a longest term "--version" (9), the column is 13, and each meaning starts there.
  column += 4;  // two blanks before the term, at least two after it
  out += "\n";
  out += heading;
  out += ":\n";
  for (const UsageItem& item : items) {
    std::string first = "  ";
    first += item.term;
    // Pads with blanks up to the column; it never cuts, since the column exceeds every term by at
    // least 4.
    first.resize(column, ' ');
    AppendWrapped(out, first, column, item.meaning);
  }
}

}  // namespace

std::string_view SystemVersion() { return TAL_VERSION; }

std::string UsageText(const ProgramUsage& usage, std::string_view programDir) {
  std::string out;
  // Later forms get seven blanks, the width of "Usage: ", so the program names line up under each
  // other.
  std::string_view lead = "Usage: ";
  for (std::string_view form : usage.forms) {
    std::string first(lead);
    first += usage.name;
    if (!form.empty()) first += ' ';
    // Wrapped words of a form are indented to just past the name. An empty form prints the name
    // alone.
    AppendWrapped(out, first, first.size(), form);
    lead = "       ";
  }
  AppendWrapped(out, "", 0, usage.summary);
  if (!usage.details.empty()) AppendWrapped(out, "", 0, usage.details);

  std::vector<UsageItem> arguments = usage.arguments;
  arguments.push_back({"--help", "show this help and exit"});
  arguments.push_back({"--version", "show the version and exit"});
  // Tested on the program's own arguments, before --help and --version are added. It is true when
  // there are none, so the heading is then "Options".
  const bool onlyOptions =
      std::all_of(usage.arguments.begin(), usage.arguments.end(),
                  [](const UsageItem& item) { return item.term.starts_with('-'); });
  AppendList(out, onlyOptions ? "Options" : "Arguments", arguments);
  AppendList(out, "Environment", usage.environment);
  AppendList(out, "Exit status", usage.exitStatus);

  // Without a program directory the path stays relative, and the sentence says where it lies
  // instead.
  const std::string docDir =
      programDir.empty() ? std::string("doc/") : std::string(programDir) + "doc/";
  const std::string page = std::string(usage.name) + "." + std::string(usage.manSection);
  out += "\n";
  AppendWrapped(out, "", 0,
                "See " + std::string(usage.name) + "(" + std::string(usage.manSection) + ") and " +
                    docDir + "sysop-guide.md" +
                    (programDir.empty() ? " in the program directory." : "."));
  AppendWrapped(out, "", 0, "Read the manual page with: man -l " + docDir + page);
  return out;
}

std::string VersionText(std::string_view name) {
  return std::string(name) + " (Tallivos) " + std::string(SystemVersion()) + "\n";
}

std::span<const char* const> ArgumentsAfterName(int argc, const char* const* argv) {
  // An argc below 2 holds at most the name, so no arguments follow.
  if (argc < 2 || argv == nullptr) return {};
  return {argv + 1, static_cast<std::size_t>(argc - 1)};
}

OptionFound FindOption(std::span<const char* const> args) {
  for (const char* arg : args) {
    if (arg == nullptr) break;
    const std::string_view word(arg);
    if (word == "--") break;
    // Plain words and a lone "-" are passed over, so options may follow operands.
    if (!word.starts_with('-') || word == "-") continue;
    if (word == "--help") return {OptionFound::Kind::kHelp, {}};
    if (word == "--version") return {OptionFound::Kind::kVersion, {}};
    // Any other word starting with "-" (say "-x" or "--size=3") stops the scan. So "--size=3
    // --help" reports an unknown option, not the help.
    return {OptionFound::Kind::kUnknown, std::string(word)};
  }
  return {};
}

std::optional<int> AnswerOptions(std::span<const char* const> args, const ProgramUsage& usage,
                                 std::string_view programDir, std::FILE* out, std::FILE* err) {
  const OptionFound found = FindOption(args);
  std::string text;
  switch (found.kind) {
    case OptionFound::Kind::kNone:
      return std::nullopt;
    case OptionFound::Kind::kHelp:
      text = UsageText(usage, programDir);
      break;
    case OptionFound::Kind::kVersion:
      text = VersionText(usage.name);
      break;
    // The error line and the full usage both go to err, with usage.wrongOptionStatus as the exit
    // status.
    case OptionFound::Kind::kUnknown:
      text = std::string(usage.name) + ": unknown option '" + found.word + "'\n" +
             UsageText(usage, programDir);
      std::fwrite(text.data(), 1, text.size(), err);
      std::fflush(err);
      return usage.wrongOptionStatus;
  }
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
  return 0;
}

}  // namespace tal
