#include "editor/text_file.h"

#include <algorithm>

#include "dos/files.h"

namespace tal::editor {
namespace {

constexpr char kCtrlZ = 26;
// The file is read in pieces of this size.
constexpr long kReadChunk = 16384;

}  // namespace

std::size_t SplitText(std::string_view bytes, Lines& lines) {
  const int maxLines = static_cast<int>(lines.size()) - 1;
  if (!bytes.empty() && bytes.back() == kCtrlZ) bytes.remove_suffix(1);
  for (auto& line : lines) line.clear();
  std::size_t pos = 0;
  for (int n = 1; n <= maxLines && pos < bytes.size(); ++n) {
    const std::size_t start = pos;
    while (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n' &&
           pos - start < static_cast<std::size_t>(kLoadPiece)) {
      ++pos;
    }
    lines[static_cast<std::size_t>(n)].assign(bytes.substr(start, pos - start));
    if (pos == bytes.size()) break;
    if (bytes[pos] == '\r') {
      ++pos;
      if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
    } else if (bytes[pos] == '\n') {
      ++pos;
    }
    // Otherwise the piece filled its 250 characters and the line goes on in
    // the next element.
  }
  return pos;
}

std::string JoinText(const Lines& lines, int count) {
  std::string data;
  for (int n = 1; n <= count && n < static_cast<int>(lines.size()); ++n) {
    data += lines[static_cast<std::size_t>(n)];
    data += "\r\n";
  }
  return data;
}

LoadedFile LoadTextFile(const std::string& fileName, Lines& lines) {
  LoadedFile loaded;
  for (auto& line : lines) line.clear();
  if (FileExists(fileName) == 0) return loaded;
  loaded.exists = true;
  auto fail = [&loaded] {
    loaded.unreadable = true;
    loaded.reason = ErrorText(DosErrorCode());
    return loaded;
  };
  FileHandle file(fileName, kAccessRead, kDenyNone);
  if (!file.IsOpen()) return fail();
  const long size = FileLength(file.handle());
  if (size < 0) return fail();
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  for (long done = 0; done < size;) {
    std::string chunk(static_cast<std::size_t>(std::min(kReadChunk, size - done)), '\0');
    FileGet(file.handle(), chunk);
    if (DosErrorFlag() != 0) return fail();
    bytes += chunk;
    done += static_cast<long>(chunk.size());
  }
  if (!file.Close()) return fail();
  const std::size_t used = SplitText(bytes, lines);
  // What follows the last line kept, unless it is only the end mark.
  if (used < bytes.size() && bytes.substr(used) != std::string(1, kCtrlZ)) {
    loaded.tail = bytes.substr(used);
  }
  return loaded;
}

namespace {

// The scratch file a save writes first: the file's own name with the
// extension "$$$", in the file's directory.
std::string ScratchName(const std::string& fileName) {
  const auto slash = fileName.rfind('/');
  const auto dot = fileName.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? fileName.substr(0, dot) : fileName) + ".$$$";
}

// Removes the scratch file after a failed step, keeping the error number of
// that step for the caller's message.
bool GiveUp(const std::string& scratch) {
  const int error = DosErrorCode();
  FileDelete(scratch);
  SetDosError(error);
  return false;
}

}  // namespace

bool SaveTextFile(const std::string& fileName, const std::string& data) {
  // The text replaces the file in one step once every byte of it is on disk,
  // so a save that fails half-way (a full disk) leaves the old file whole.
  const std::string scratch = ScratchName(fileName);
  FileCreate(scratch);
  if (DosErrorFlag() != 0) return false;
  {
    FileHandle file(scratch, kAccessWrite, kDenyNone);
    if (!file.IsOpen()) return GiveUp(scratch);
    if (!data.empty()) {
      FilePut(file.handle(), data);
      if (DosErrorFlag() != 0) return GiveUp(scratch);
    }
    if (!file.Close()) return GiveUp(scratch);
  }
  FileSync(scratch);
  if (DosErrorFlag() != 0) return GiveUp(scratch);
  FileRename(scratch, fileName);
  if (DosErrorFlag() != 0) return GiveUp(scratch);
  return true;
}

}  // namespace tal::editor
