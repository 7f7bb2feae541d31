// File helpers shared by the simulated installation and the stand-in
// utilities. They work on plain POSIX files and never on the system's own
// file layer, so a fault there cannot hide in the simulation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tal::simbbs::io {

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> ReadWhole(const std::string& path);

// Replaces the file with bytes (written to a temporary file beside it, then
// renamed over it). Returns "" or an error text.
std::string WriteWhole(const std::string& path, const std::string& bytes, bool executable = false);

// Appends bytes in one write under an exclusive advisory lock, so calls on
// several nodes at once never interleave. Returns "" or an error text.
std::string AppendLocked(const std::string& path, const std::string& bytes);

// Writes bytes at offset, extending the file with zeros first when needed.
std::string Patch(const std::string& path, std::uint64_t offset, const std::string& bytes);

// Puts a length-prefixed text at offset of a block: the length byte, then
// the text. Pre: text.size() <= capacity <= 255 and the block is large enough.
void PutCounted(std::string& block, std::size_t offset, std::string_view text);

// The value of a length-prefixed text at offset; a length byte above the
// capacity yields the capacity; bytes beyond the block are not read.
std::string GetCounted(std::string_view block, std::size_t offset, std::size_t capacity);

// Text split into lines ending in CR LF; a last line without CR LF counts.
std::vector<std::string> SplitCrLf(std::string_view text);

// Without leading and trailing blanks and NULs.
std::string Trim(std::string_view text);

// Letters a-z as A-Z.
std::string Upper(std::string_view text);

// path with a "/" appended when it does not end in one ("" stays "").
std::string WithSlash(const std::string& path);

// mkdir -p; returns "" or an error text.
std::string MakeDirs(const std::string& path);

// The directory of the running executable, ending in "/".
std::string SelfDir();

// The current directory, ending in "/".
std::string CurrentDir();

}  // namespace tal::simbbs::io
