#include "bbs/kembrix.h"

#include <algorithm>
#include <cstdlib>

#include "dos/files.h"
#include "dos/system.h"

namespace tal {
namespace {

constexpr char kCtrlZ = 26;

// Blanks and NULs count alike, as everywhere in the system.
bool IsPad(char c) { return c == ' ' || c == '\0'; }

std::string Trimmed(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsPad(s[b])) ++b;
  while (e > b && IsPad(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// The cause lines of this run's failed utility starts, oldest first.
std::vector<std::string>& PendingStartNotes() {
  static std::vector<std::string> notes;
  return notes;
}

}  // namespace

std::string UtilityStartNote(std::string_view programName, std::string_view utility,
                             std::string_view path, std::string_view reason,
                             std::string_view programDir) {
  std::string note(programName);
  note += ": ";
  note += utility;
  note += " could not be started: ";
  note += path;
  note += ": ";
  note += reason;
  note += " (see ";
  note += programDir;
  note += kInstalledGuide;
  note += ", ";
  note += kUtilityGuideSection;
  note += ")";
  return note;
}

int RunUtility(const std::string& wildcatDir, const char* utility,
               const std::vector<std::string>& args) {
  const std::string path = wildcatDir + utility;
  const int result = RunProgram(path, args);
  const std::string reason = StartFailureReason();
  if (!reason.empty()) {
    const std::string exe = ExeName();
    const std::string note =
        UtilityStartNote(exe.substr(exe.rfind('/') + 1), utility, path, reason, ProgramDir());
    std::vector<std::string>& notes = PendingStartNotes();
    if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
  }
  return result;
}

void WriteUtilityStartNotes(std::FILE* stream) {
  for (const std::string& note : PendingStartNotes()) std::fprintf(stream, "%s\n", note.c_str());
  std::fflush(stream);
  PendingStartNotes().clear();
}

void WriteUtilityStartNotesAtExit() {
  // The list is made before the handler is registered, so that it is
  // destroyed only after the handler has run.
  PendingStartNotes();
  std::atexit([] { WriteUtilityStartNotes(stderr); });
}

std::string LookupFailureText(int exitCode, std::string_view userName) {
  switch (exitCode) {
    case 0:
      return "";
    case 1:
    case 3:
    case 4:
    case 5:
      // The code is shown the way BASIC's STR$ writes a number: with the
      // blank that stands for its sign.
      return "[UNDETERMINE KEMBRIX ERROR - Err Code: " + std::to_string(exitCode) + "]";
    case 2:
      return "User Name: " + std::string(userName) + " does not exist in Wildcat data base";
    default:
      return "Not enought memory to run KEMBRIX";
  }
}

bool IsRecordNumber(std::string_view field1) {
  return !field1.empty() &&
         std::all_of(field1.begin(), field1.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ParseUserFields(std::string_view bytes, UserFields& out) {
  size_t pos = 0;
  for (int field = 1; field <= kUserFieldCount; ++field) {
    // One read of up to the buffer size, as the file layer's line input does.
    std::string_view chunk = bytes.substr(std::min(pos, bytes.size()), kUserFieldLineLimit);
    if (chunk.empty()) return false;  // fewer than 62 lines
    std::string_view line;
    size_t cr = chunk.find('\r');
    if (cr != std::string_view::npos) {
      line = chunk.substr(0, cr);
      pos += cr + 2;  // the LF after the CR is skipped unseen
    } else if (chunk.size() < static_cast<size_t>(kUserFieldLineLimit)) {
      line = chunk;  // the last line, without a line end
      pos += chunk.size();
    } else {
      return false;  // a line of 70 or more characters
    }
    if (!line.empty() && line.back() == kCtrlZ) line.remove_suffix(1);
    // A line feed inside a field would split it into two lines when the
    // record is written back or copied into a message request, shifting
    // every field after it, and a DOS program reading the file as text stops
    // at a Ctrl-Z, losing the fields after it; such an answer is not a record.
    if (line.find_first_of("\n\x1a") != std::string_view::npos) return false;
    out.Set(field, Trimmed(line));
  }
  return true;
}

std::string FormatUserFields(const UserFields& fields) {
  std::string bytes;
  for (int field = 1; field <= kUserFieldCount; ++field) {
    bytes += fields.Get(field);
    bytes += "\r\n";
  }
  return bytes;
}

namespace {

// Every line an answer can hold for 62 fields: each line uses at most its
// 69 characters and the CR LF.
constexpr long kLongestAnswer = kUserFieldCount * (kUserFieldLineLimit + 1);

// Creates path, writes bytes and closes; false with the layer error set at
// the first failing step.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  FileCreate(path);
  if (DosErrorFlag()) return false;
  FileHandle file(path, kAccessWrite, kDenyNone);
  if (!file.IsOpen()) return false;
  FilePut(file.handle(), bytes);
  if (DosErrorFlag()) return false;
  return file.Close();
}

}  // namespace

bool WriteNameFile(const std::string& path, std::string_view userName) {
  // One write of name + CR LF: an empty name still gives an empty line.
  return WriteWhole(path, std::string(userName) + "\r\n");
}

bool WriteUserFile(const std::string& path, const UserFields& fields) {
  return WriteWhole(path, FormatUserFields(fields));
}

bool ReadUserFile(const std::string& path, UserFields& out) {
  FileHandle file(path, kAccessRead, kDenyNone);
  if (!file.IsOpen()) return false;
  long length = FileLength(file.handle());
  bool parsed = false;
  if (length > 0) {
    std::string bytes(static_cast<size_t>(std::min(length, kLongestAnswer)), '\0');
    FileGet(file.handle(), bytes);
    parsed = DosErrorFlag() == 0 && ParseUserFields(bytes, out);
  }
  // Closed whether or not the answer parsed: the caller sees the close's
  // own error number.
  const bool closed = file.Close();
  return parsed && closed;
}

}  // namespace tal
