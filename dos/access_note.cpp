/*
 * Collects one-line explanations of why the running user cannot use a file that failed, and writes
 * them to stderr when the program ends. NoteAccessCause takes the file name from a failure message
 * and tries it in each given directory. For each candidate it asks AccessCauseLine, which stats
 * the file and checks access for the real user. The first non-empty line not already held goes
 * into the shared Pending list. WriteAccessCausesAtExit registers the handler that prints and
 * clears that list, so it must run before the program exits.
 */
#include "dos/access_note.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dos/system.h"

namespace tal {
namespace {

std::vector<std::string>& Pending() {
  static std::vector<std::string> lines;
  return lines;
}

std::string UserName(uid_t uid) {
  const struct passwd* pw = ::getpwuid(uid);
  return pw != nullptr ? pw->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  const struct group* gr = ::getgrgid(gid);
  return gr != nullptr ? gr->gr_name : std::to_string(gid);
}

std::string Octal(unsigned mode) {
  char text[8];
  // Keeps only permission and special bits; a regular file with mode 0100644 prints "0644".
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

// The program's own name, as the sysop typed it.
std::string ProgramName() {
  const std::string exe = ExeName();
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? exe : exe.substr(slash + 1);
}

}  // namespace

std::string AccessCauseLine(const std::string& path, bool writing) {
  struct stat st {};
  // A missing file, or one stat cannot read, gives no line, so NoteAccessCause goes on to its next
  // directory.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return "";
  const int wanted = writing ? (R_OK | W_OK) : R_OK;
  if (::access(path.c_str(), wanted) == 0) return "";
  const std::string program = ProgramName();
  // When reading is allowed the refusal can only be the write bit, so the line says "write";
  // otherwise it says "read".
  const bool canRead = ::access(path.c_str(), R_OK) == 0;
  return program + ": " + path + " belongs to " + UserName(st.st_uid) + ":" +
         GroupName(st.st_gid) + " (mode " + Octal(st.st_mode) + ") and " + program +
         " runs as " + UserName(::getuid()) + ", which may not " +
         (canRead ? "write" : "read") + " it (see " + ProgramDir() +
         "doc/sysop-guide.md, \"The board's user\")";
}

bool MayBeAccessDenied(bool tableFailure, int code) {
  constexpr int kAccessDenied = 5;     // DOS error number
  constexpr int kTableCannotOpen = 3;  // table layer status
  constexpr int kTableWriteError = 5;
  return tableFailure ? (code == kTableCannotOpen || code == kTableWriteError)
                      : code == kAccessDenied;
}

std::string BracketedName(std::string_view message) {
  const std::size_t open = message.find('[');
  // The search for "]" starts at "[", so "a]b[c]" gives "c": open is 3, close is 5, and the name
  // is the one character between them.
  const std::size_t close = message.find(']', open == std::string_view::npos ? 0 : open);
  if (open == std::string_view::npos || close == std::string_view::npos) return "";
  std::string name(message.substr(open + 1, close - open - 1));
  // Some messages pad the name with blanks ("[ /home/bbs/wc/MAKEWILD.DAT ]").
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  // Trims blanks at both ends, so "[ X.DAT ]" gives "X.DAT".
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

void NoteAccessCause(std::string_view message, std::initializer_list<std::string> directories) {
  std::string name = BracketedName(message);
  if (name.empty() && message.starts_with("Error reading configuration file")) name = "TALLIVOS.CFG";
  if (name.empty()) return;
  const auto endsWith = [&name](std::string_view tail) {
    if (name.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
      const char c = name[name.size() - tail.size() + i];
      // Upper-cases only ASCII letters of the name; tails are given in upper case, so "users.dbf"
      // matches ".DBF".
      if ((c >= 'a' && c <= 'z' ? c - 32 : c) != tail[i]) return false;
    }
    return true;
  };
  const bool writing = endsWith(".DBF") || endsWith(".NDX") ||
                       message.starts_with("Error updating") ||
                       message.starts_with("Error writing") || message.starts_with("Error creating");
  // A name with its path (the bulletin's) stands for itself.
  const std::initializer_list<std::string> itself = {std::string()};
  // An absolute name is tried once with an empty prefix; any other is tried in each directory in
  // order, skipping empty entries. The first directory that yields a line ends the search.
  for (const std::string& dir : name.front() == '/' ? itself : directories) {
    if (dir.empty() && name.front() != '/') continue;
    const std::string line = AccessCauseLine(dir + name, writing);
    if (line.empty()) continue;
    for (const std::string& kept : Pending()) {
      // An identical line already held ends the call, so repeated failures on one file print once.
      if (kept == line) return;
    }
    Pending().push_back(line);
    return;
  }
}

void WriteAccessCauses() {
  for (const std::string& line : Pending()) std::fprintf(stderr, "%s\n", line.c_str());
  Pending().clear();
}

void WriteAccessCausesAtExit() {
  static bool registered = false;
  // Guards against registering the handler twice, which would print the lines twice.
  if (registered) return;
  registered = true;
  Pending();  // constructed before the handler is registered: destroyed after it runs
  std::atexit([] { WriteAccessCauses(); });
}

}  // namespace tal
