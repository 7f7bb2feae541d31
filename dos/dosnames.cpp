/*
 * Maps DOS-style names onto a case-sensitive Linux file system. ResolveName walks a path one
 * element at a time. It keeps each element that exists as written and otherwise looks it up among
 * its directory's entries through CaseMatches. SplitPattern resolves a pattern's directory part so
 * ListMatches can open it and test each entry with MatchDosPattern. ValidFileName only checks a
 * name's syntax and touches no file.
 */
#include "dos/dosnames.h"

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace tal {
namespace {

// Only a-z are raised, so bytes of 128 and up always compare exactly.
unsigned char UpperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Splits a name at its last "."; the dot belongs to neither part.
std::pair<std::string_view, std::string_view> BaseAndExtension(std::string_view name) {
  // With several dots, as in "a.b.c", the base is "a.b" and the extension is "c".
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// j is the position in part. Trace: "AB?" against "ab" matches a and b, then "?" finds the part
// used up and consumes nothing, so j ends at 2 and the result is true. "A" against "ab" fails with
// j at 1, because bytes are left over.
bool MatchPart(std::string_view pattern, std::string_view part) {
  std::size_t j = 0;
  for (const char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      if (j < part.size()) ++j;
      continue;
    }
    if (j >= part.size() || UpperAscii(p) != UpperAscii(part[j])) return false;
    ++j;
  }
  return j == part.size();
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// lstat does not follow a symbolic link, so a link to a missing target still counts as an entry.
bool EntryExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names of directory (as a path usable with opendir) equal to name without
// regard to case. Sets err to the errno of a failed open.
std::vector<std::string> CaseMatches(const std::string& directory, std::string_view name,
                                     int& err) {
  std::vector<std::string> found;
  err = 0;
  DirHandle dir(::opendir(directory.empty() ? "." : directory.c_str()));
  if (!dir) {
    err = errno;
    return found;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    if (EqualNoCase(entryName, name)) found.emplace_back(entryName);
  }
  return found;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

bool HasWildcards(std::string_view s) { return s.find_first_of("?*") != std::string_view::npos; }

bool MatchDosPattern(std::string_view pattern, std::string_view name) {
  const auto [patternBase, patternExt] = BaseAndExtension(pattern);
  const auto [nameBase, nameExt] = BaseAndExtension(name);
  return MatchPart(patternBase, nameBase) && MatchPart(patternExt, nameExt);
}

std::string ResolveName(const std::string& path) {
  std::string resolved;
  std::size_t pos = 0;
  // A relative path starts from "", which CaseMatches opens as ".".
  if (!path.empty() && path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  while (pos < path.size()) {
    const std::size_t start = pos;
    auto slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string element = path.substr(start, slash - start);
    const std::string separator = slash < path.size() ? "/" : "";
    pos = slash + 1;
    // Empty elements from doubled slashes are kept unchanged, as are "." and "..". The name is
    // checked against resolved, which is empty or ends in "/".
    if (element.empty() || element == "." || element == ".." ||
        EntryExists(resolved + element)) {
      resolved += element + separator;
      continue;
    }
    int err = 0;
    const std::vector<std::string> matches = CaseMatches(resolved, element, err);
    // No match, or several that differ only in case, stops resolution. For example, "Data/x" with
    // no entry like "Data" comes back as given.
    if (matches.size() != 1) return resolved + path.substr(start);
    resolved += matches[0] + separator;
  }
  return resolved;
}

PatternParts SplitPattern(const std::string& pattern) {
  const auto slash = pattern.rfind('/');
  if (slash == std::string::npos) return {"", pattern};
  return {ResolveName(pattern.substr(0, slash + 1)), pattern.substr(slash + 1)};
}

MatchList ListMatches(const PatternParts& split) {
  MatchList result;
  if (!HasWildcards(split.pattern)) {
    // A plain name: the exact entry, else its single case-insensitive twin.
    if (split.pattern.empty()) return result;
    std::string name = split.pattern;
    // error is set only when CaseMatches cannot open the directory; a missing or ambiguous name
    // just lists nothing.
    if (!EntryExists(split.directory + name)) {
      const std::vector<std::string> matches = CaseMatches(split.directory, name, result.error);
      if (matches.size() != 1) return result;
      name = matches[0];
    }
    if (IsRegularFile(split.directory + name)) result.names.push_back(name);
    return result;
  }
  DirHandle dir(::opendir(split.directory.empty() ? "." : split.directory.c_str()));
  if (!dir) {
    result.error = errno;
    return result;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // IsRegularFile follows links, so directories are skipped and a link to a file is listed under
    // its own name.
    if (MatchDosPattern(split.pattern, name) && IsRegularFile(split.directory + name)) {
      result.names.push_back(name);
    }
  }
  std::sort(result.names.begin(), result.names.end());
  return result;
}

}  // namespace tal

// Well-formed DOS path and file name, with "/" as the element separator.
// "\" names no separator here and, like the other characters DOS refused in
// a name, is refused.
namespace tal {

// Returns -1 for a well-formed name and 0 otherwise. dotInElement allows one "." per element.
// Trace: "C:/A.B" passes, "A..B" fails at its second dot, and "C:" fails at the end.
int ValidFileName(const std::string& name) {
  constexpr std::size_t kMaxDosPath = 64;
  if (name.empty() || name.size() > kMaxDosPath) return 0;
  constexpr std::string_view kRefused = "\"\\[]*?|<>+=;,";
  bool dotInElement = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const char previous = i > 0 ? name[i - 1] : '\0';
    if (c == '.') {
      if (i == 0 || previous == '/' || previous == ':' || dotInElement) return 0;
      dotInElement = true;
    } else if (c < 33 || kRefused.find(static_cast<char>(c)) != std::string_view::npos) {
      return 0;
    } else if (c == '/') {
      if (previous == '/') return 0;
      dotInElement = false;
    } else if (c == ':') {
      const auto drive = static_cast<unsigned char>(name[0]);
      const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
      // A colon is allowed only as the second byte, after a drive letter.
      if (i != 1 || !letter) return 0;
    }
  }
  if (name.back() == ':' || name.back() == '/') return 0;
  return -1;
}

}  // namespace tal
