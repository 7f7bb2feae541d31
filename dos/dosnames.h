// DOS names on a Linux file system: 8.3 wildcard matching and the
// case-insensitive resolution of names. Internal to the file layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tal {

// Letters a-z and A-Z compared without case, every other byte exactly.
bool EqualNoCase(std::string_view a, std::string_view b);

// True when s holds "?" or "*".
bool HasWildcards(std::string_view s);

// DOS 8.3 matching of a file name (no directory) against a pattern. Both are
// split at their last "." into base name and extension, and each part is
// matched on its own: "?" matches one character, or nothing once the name
// part has ended (DOS pads names with blanks); "*" matches the rest of the
// part, and pattern characters after it are ignored; letters are compared
// without case. A pattern without "." matches names without an extension
// only, so "*.*" is the pattern for every name.
bool MatchDosPattern(std::string_view pattern, std::string_view name);

// Resolves path element by element: an element is taken as written when
// such an entry exists, else as the single entry of its directory whose
// name equals it without regard to case. From the first element that
// resolves neither way the rest is kept as written, so the caller's system
// call reports the failure for the name it was given.
std::string ResolveName(const std::string& path);

// A pattern split into the (resolved) directory to list and the
// name or pattern inside it.
struct PatternParts {
  std::string directory;  // "" for the current directory, else ends in "/"
  std::string pattern;
};
PatternParts SplitPattern(const std::string& pattern);

// Outcome of listing the regular files of a directory that match a pattern.
struct MatchList {
  int error = 0;                   // errno of a failed directory open, else 0
  std::vector<std::string> names;  // matching names in byte order
};
// Regular files (symbolic links are followed) in split.directory whose names
// match split.pattern. A pattern without wildcards matches the entry of that
// exact name, else the single entry equal to it without regard to case.
MatchList ListMatches(const PatternParts& split);

}  // namespace tal
