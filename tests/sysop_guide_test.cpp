// The sysop's guide (docs/sysop-guide.md) keeps a row for every message a
// sysop can meet: in a run log, on the monitor's window, in TALSETUP, and the
// texts that follow " - " in a fatal error. The messages are taken from the
// system itself, so a message added anywhere shows up here as a missing row:
//
// - the layers' own tables, read through their code: the file layer's error
//   texts for every condition it raises, the table layer's status texts, the
//   look-up utility's failure texts, the fatal-error completion and the
//   cause line of a utility that cannot start;
// - the programs' messages, read from their sources (monitor/, bulletin/,
//   setup/, editor/): the string literals of every statement that hands a
//   text to one of the message outlets below (a failure step, a window line,
//   a prompt, a run-log line), and of the definitions of the names such a
//   statement passes on (kLookupFailed = "...", prefix = "... ").
//
// A literal is covered when it stands, blanks trimmed, inside the message of
// one of the guide's rows; a message put together from pieces ("Delete user "
// + name + "  (Y)es  (N)o ?") is one row with its variable part in <angle
// brackets>.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bbs/kembrix.h"
#include "data/fatal_error.h"
#include "dbase/dbase.h"
#include "dos/doserrors.h"
#include "dos/files.h"
#include "tests/testkit/testkit.h"

namespace tal {
namespace {

const std::string kSource = std::string(TAL_SOURCE_DIR) + "/";

// Calls that put a text in front of the sysop.
const std::set<std::string> kOutlets = {
    "fail_run", "Fail",   "FailTable", "Failure", "Report",  "Print",
    "Show",     "Ask",       "Choose", "Success",   "WriteLog", "line",   "Say",
    "fputs",    "fprintf",   "puts",   "printf",    "Unfinished", "Working",
    "Tell",     "Failed",    "SystemFailure",
};

// The messages of the guide's troubleshooting tables: every `quoted` text in
// the first cell of a row between the markers.
std::vector<std::string> GuideMessages() {
  const std::string guide = testkit::ReadFile(kSource + "docs/sysop-guide.md");
  const auto begin = guide.find("<!-- messages -->");
  const auto end = guide.find("<!-- /messages -->");
  EXPECT_NE(begin, std::string::npos) << "docs/sysop-guide.md has no <!-- messages --> marker";
  EXPECT_NE(end, std::string::npos) << "docs/sysop-guide.md has no <!-- /messages --> marker";
  std::vector<std::string> messages;
  if (begin == std::string::npos || end == std::string::npos) return messages;
  static const std::regex quoted("`([^`]+)`");
  for (const std::string& line : testkit::Lines(guide.substr(begin, end - begin))) {
    if (!line.starts_with("|")) continue;
    // The first cell ends at the first "|" that is not written "\|" (a bar
    // inside a message, as Markdown tables take it).
    std::size_t bar = 1;
    while ((bar = line.find('|', bar)) != std::string::npos && line[bar - 1] == '\\') ++bar;
    std::string cell = line.substr(1, bar == std::string::npos ? std::string::npos : bar - 1);
    for (std::size_t at; (at = cell.find("\\|")) != std::string::npos;) cell.erase(at, 1);
    for (std::sregex_iterator it(cell.begin(), cell.end(), quoted), e; it != e; ++it) {
      messages.push_back((*it)[1]);
    }
  }
  return messages;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Decodes the escapes the sources use in message literals.
std::string Unescape(const std::string& body) {
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\' || i + 1 == body.size()) {
      out += body[i];
      continue;
    }
    const char c = body[++i];
    if (c == 'n' || c == 'r') continue;
    if (c == 'x') {
      std::size_t n = 0;
      const int value = std::stoi(body.substr(i + 1, 2), &n, 16);
      out += static_cast<char>(value);
      i += n;
      continue;
    }
    out += c;
  }
  return out;
}

// A C++ source cut into statements (at ; { }), with the string literals of
// each: adjacent literals are one ("abc" "def"), comments are dropped.
struct Statement {
  std::string code;                   // literals replaced by ""
  std::vector<std::string> literals;  // decoded
};

std::vector<Statement> Statements(const std::string& text) {
  std::vector<Statement> out(1);
  bool lastWasLiteral = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i = text.find("*/", i);
      if (i == std::string::npos) break;
      ++i;
      continue;
    }
    if (c == '\'') {  // a character literal, possibly '"' or ';'
      const auto close = text.find('\'', i + (text[i + 1] == '\\' ? 3 : 2));
      out.back().code += "' '";
      i = close;
      continue;
    }
    if (c == '"' && i > 0 && text[i - 1] == 'R') {  // raw string: not used for messages
      i = text.find(")\"", i);
      continue;
    }
    if (c == '"') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      std::string literal = Unescape(text.substr(i + 1, j - i - 1));
      Statement& s = out.back();
      if (lastWasLiteral) {
        s.literals.back() += literal;
      } else {
        s.literals.push_back(literal);
        s.code += "\"\"";
      }
      lastWasLiteral = true;
      i = j;
      continue;
    }
    if (c != ' ' && c != '\n') lastWasLiteral = false;
    if (c == ';' || c == '{' || c == '}') {
      out.emplace_back();
      continue;
    }
    out.back().code += c;
  }
  return out;
}

// What a literal must hold to be a message: two letters in a row, and not a
// hot-key list ("(Y)es,(N)o") or a Wildcat display code ("@PAUSE@").
bool LooksLikeMessage(const std::string& literal) {
  static const std::regex letters("[A-Za-z]{2}");
  static const std::regex hotKeys(R"(^\([A-Z]\)[a-z]+(,\([A-Z]\)[a-z]+)*$)");
  static const std::regex displayCode("^@[A-Z0-9]+@$");
  return std::regex_search(literal, letters) && !std::regex_match(literal, hotKeys) &&
         !std::regex_match(literal, displayCode);
}

// The body of the function name defined in text, "" when it is not.
std::string FunctionBody(const std::string& text, const std::string& name) {
  const std::regex head("\\b" + name + R"(\([^;{]*\)\s*(const\s*)?\{)");
  std::smatch m;
  if (!std::regex_search(text, m, head)) return {};
  const std::size_t open = static_cast<std::size_t>(m.position(0) + m.length(0));
  int depth = 1;
  std::size_t i = open;
  for (; i < text.size() && depth > 0; ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}') --depth;
  }
  return text.substr(open, i - open);
}

// The message literals of one program source (and of its header, where the
// names it passes on may be defined). folder is every source of its folder,
// where the functions that make a text may be defined.
std::set<std::string> SourceMessages(const std::string& path, const std::string& folder) {
  const std::string text = testkit::ReadFile(path);
  std::string header = path.substr(0, path.size() - 4) + ".h";
  const std::string both = text + (testkit::Exists(header) ? testkit::ReadFile(header) : "");
  const std::vector<Statement> statements = Statements(both);
  static const std::regex call(R"(([A-Za-z_][A-Za-z_0-9]*)\s*\()");
  static const std::regex name(R"([A-Za-z_][A-Za-z_0-9]*)");
  // A window's text, or a line added to the lines a step hands to the run log.
  static const std::regex windowText(R"(\.text\s*=[^=]|[Ll]ines\s*\.\s*push_back\s*\()");
  static const std::regex textMaker("(Line|Text|Note)$");
  std::set<std::string> names;  // passed on by an outlet statement
  std::set<std::string> found;
  for (const Statement& s : statements) {
    bool outlet = std::regex_search(s.code, windowText);
    for (std::sregex_iterator it(s.code.begin(), s.code.end(), call), end; it != end; ++it) {
      outlet = outlet || kOutlets.count((*it)[1]) > 0;
    }
    if (!outlet) continue;
    for (const std::string& literal : s.literals) found.insert(literal);
    for (std::sregex_iterator it(s.code.begin(), s.code.end(), name), end; it != end; ++it) {
      names.insert((*it)[0]);
    }
  }
  for (const std::string& n : names) {
    // The definitions of those names: "name = ..." or "name{...}".
    const std::regex definition("\\b" + n + R"(\s*(=[^=]|\{))");
    for (const Statement& s : statements) {
      if (!s.literals.empty() && std::regex_search(s.code, definition)) {
        for (const std::string& literal : s.literals) found.insert(literal);
      }
    }
  }
  // The functions of this file that make the text (CreateUserScreenLine),
  // and those they call to make it.
  std::vector<std::string> makers;
  for (const std::string& n : names) {
    if (std::regex_search(n, textMaker)) makers.push_back(n);
  }
  std::set<std::string> done;
  while (!makers.empty()) {
    const std::string n = makers.back();
    makers.pop_back();
    if (!done.insert(n).second) continue;
    const std::string body = FunctionBody(folder, n);
    for (const Statement& s : Statements(body)) {
      for (const std::string& literal : s.literals) found.insert(literal);
    }
    for (std::sregex_iterator it(body.begin(), body.end(), call), end; it != end; ++it) {
      if (std::regex_search((*it)[1].str(), textMaker)) makers.push_back((*it)[1]);
    }
  }
  std::set<std::string> messages;
  for (const std::string& literal : found) {
    if (LooksLikeMessage(literal)) messages.insert(literal);
  }
  return messages;
}

// Every literal message of the programs' sources, with the file it is in.
std::vector<std::pair<std::string, std::string>> ProgramMessages() {
  std::vector<std::pair<std::string, std::string>> all;
  for (const char* dir : {"monitor", "bulletin", "setup", "editor", "tools/viewer", "tools/dosrun"}) {
    if (!std::filesystem::is_directory(kSource + dir)) continue;
    std::vector<std::string> files;
    std::string folder;
    for (const auto& entry : std::filesystem::directory_iterator(kSource + dir)) {
      if (entry.path().extension() == ".cpp") files.push_back(entry.path().string());
      if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h") {
        folder += testkit::ReadFile(entry.path().string());
      }
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
      for (const std::string& m : SourceMessages(file, folder)) {
        all.emplace_back(m, file.substr(kSource.size()));
      }
    }
  }
  return all;
}

// The layers' texts, read through their code.
std::vector<std::pair<std::string, std::string>> LayerMessages() {
  std::vector<std::pair<std::string, std::string>> all;
  std::set<std::string> seen;
  auto add = [&](const std::string& text, const std::string& from) {
    if (seen.insert(text).second) all.emplace_back(text, from);
  };
  for (int condition = 1; condition <= 33; ++condition) {
    add(ErrorText(ErrorNumberForCondition(condition)), "dos: condition " + std::to_string(condition));
  }
  for (int status = 1; status < 100; ++status) {
    const std::string text = TableErrorText(status);
    if (text.starts_with("Unknown table error")) continue;
    add(text, "dbase: status " + std::to_string(status));
  }
  add(FatalErrorText(FailKind::kTable, "", kDbCannotLock).substr(3), "data/fatal_error: status 1");
  for (int code = 1; code <= 6; ++code) {
    add(LookupFailureText(code, "<name>"), "bbs/kembrix: look-up exit code " + std::to_string(code));
  }
  add(kUnreadableAnswerText, "bbs/kembrix: unreadable answer");
  add(UtilityStartNote("<program>", "<utility>", "<path>", "<reason>", "<program directory>/"),
      "bbs/kembrix: start failed");
  return all;
}

// Each piece of message between printf conversions ("%ld of %ld records
// read") stands inside one row.
bool Covered(const std::string& message, const std::vector<std::string>& rows) {
  static const std::regex conversion("%[-0-9.]*l?[dsuc]");
  for (std::sregex_token_iterator it(message.begin(), message.end(), conversion, -1), end;
       it != end; ++it) {
    const std::string piece = Trim(*it);
    if (piece.empty()) continue;
    if (std::none_of(rows.begin(), rows.end(), [&](const std::string& row) {
          return row.find(piece) != std::string::npos;
        })) {
      return false;
    }
  }
  return true;
}

TEST(SysopGuide, EveryLayerTextHasARow) {
  const std::vector<std::string> rows = GuideMessages();
  for (const auto& [text, from] : LayerMessages()) {
    EXPECT_TRUE(Covered(text, rows)) << "no row in docs/sysop-guide.md for `" << text << "` ("
                                     << from << ")";
  }
}

TEST(SysopGuide, EveryProgramMessageHasARow) {
  const std::vector<std::string> rows = GuideMessages();
  const auto messages = ProgramMessages();
  // The reading of the sources must find the messages it is known to hold.
  for (const char* known : {"Please set WCNODEID in the environment",
                            "Error running KEMBRIX3.EXE - the configuration is saved with the "
                            "sysop's reference as it was",
                            "           --> Sending User a message... ", "Delete user ",
                            "Exit to dos (Y)es (N)o?", " Activate TALLIVOS for ",
                            "'nd times the user drop carrier"}) {
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [&](const auto& m) { return m.first == known; }))
        << "not found in the sources: " << known;
  }
  for (const auto& [text, file] : messages) {
    EXPECT_TRUE(Covered(text, rows)) << "no row in docs/sysop-guide.md for `" << Trim(text)
                                     << "` (" << file << ")";
  }
}

TEST(SysopGuideReading, StatementsAndLiterals) {
  const auto s = Statements(
      "// \"not this\"\nint f() { fail_run(run, k, \"a\" \"b\", x); char q = ';'; "
      "const std::string prefix = \"c\\x41\"; }");
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s[1].literals, std::vector<std::string>({"ab"}));
  EXPECT_EQ(s[3].literals, std::vector<std::string>({"cA"}));
  EXPECT_TRUE(LooksLikeMessage("No user available."));
  EXPECT_FALSE(LooksLikeMessage("(Y)es,(N)o"));
  EXPECT_FALSE(LooksLikeMessage("@PAUSE@"));
  EXPECT_FALSE(LooksLikeMessage(" - "));
}

}  // namespace
}  // namespace tal
