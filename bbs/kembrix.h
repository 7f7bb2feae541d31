// The caller's side of the two user-database utilities of the BBS
// installation: KEMBRIX3.EXE (look up, delete, update a user record) and
// KEMBRIX2.EXE (post a message). Both are started directly from the
// Wildcat directory with a command tail of at most 126 characters; data
// passes through small CR LF text files in the current directory.
//
// Exchange files (current directory, the node work area for the monitor):
//
// | File         | Written by | Content                                        |
// |--------------|------------|------------------------------------------------|
// | KEMBRIX3.NAM | caller     | one line: the user name                        |
// | KEMBRIX3.TXT | utility    | 62 lines: user record fields 1-62 (look-up)    |
// |              | caller     | the same 62 lines written back (update)        |
// | KEMBRIX2.TXT | caller     | the 27-line message request (see monitor)      |
//
// User record fields the system interprets (1-based):
//   1 record number (digits), 2 and 16 copied into messages, 8 security
//   profile name, 37 disable flag ("YES"), 45 conference number.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tal {

inline constexpr int kUserFieldCount = 62;
// A line of KEMBRIX3.TXT must be shorter than this; the file is read with a
// buffer of this size.
inline constexpr int kUserFieldLineLimit = 70;

inline constexpr int kFieldRecordNumber = 1;
inline constexpr int kFieldMessageName = 2;
inline constexpr int kFieldProfile = 8;
inline constexpr int kFieldMessageRef = 16;
inline constexpr int kFieldDisabled = 37;
inline constexpr int kFieldConference = 45;

inline constexpr const char* kNameFile = "KEMBRIX3.NAM";
inline constexpr const char* kUserFile = "KEMBRIX3.TXT";
inline constexpr const char* kMessageFile = "KEMBRIX2.TXT";
inline constexpr const char* kUserUtility = "KEMBRIX3.EXE";
inline constexpr const char* kMessageUtility = "KEMBRIX2.EXE";

// Where the sysop's guide explains how the board's DOS utilities are made to
// run on Linux, named by every cause line below: the guide as the install
// leaves it in the program directory, and its section.
inline constexpr const char* kInstalledGuide = "doc/sysop-guide.md";
inline constexpr const char* kUtilityGuideSection = "\"The board's DOS utilities\"";

// Starts utility (kUserUtility or kMessageUtility) from wildcatDir directly
// with args and returns as RunProgram does. The caller judges the result as
// before; a start that fails also leaves a cause line (UtilityStartNote)
// for WriteUtilityStartNotes, since the exit code alone cannot tell a
// utility that said "no such user" from one that never ran.
int RunUtility(const std::string& wildcatDir, const char* utility,
               const std::vector<std::string>& args);

// The cause line of a failed start: program name, the utility's path, the
// system's reason and the guide's section, the guide in programDir (ending
// in "/", as ProgramDir gives it), e.g.
//   TALLIVOS: KEMBRIX3.EXE could not be started: /bbs/KEMBRIX3.EXE: Exec
//   format error (see /home/bbs/tallivos/doc/sysop-guide.md, "The board's
//   DOS utilities")
// on one line.
std::string UtilityStartNote(std::string_view programName, std::string_view utility,
                             std::string_view path, std::string_view reason,
                             std::string_view programDir);

// Writes the cause lines of this run's failed starts to stream, one a line,
// each once, and forgets them. The programs call it after their screen is
// given back, so the lines stay readable after a full-screen run.
void WriteUtilityStartNotes(std::FILE* stream);
// Has WriteUtilityStartNotes(stderr) run when the program ends through
// exit(), after every exit handler registered later (such as the one that
// gives the terminal back).
void WriteUtilityStartNotesAtExit();

// The 62 fields of one user record, each trimmed of blanks and NULs.
class UserFields {
 public:
  // field is 1-based (1-62).
  const std::string& Get(int field) const { return fields_[field - 1]; }
  void Set(int field, std::string value) { fields_[field - 1] = std::move(value); }

 private:
  std::array<std::string, kUserFieldCount> fields_;
};

// Text of a failed look-up by its exit code; "" for 0.
//   1, 3, 4, 5: "[UNDETERMINE KEMBRIX ERROR - Err Code: n]"
//   2:          "User Name: <name> does not exist in Wildcat data base"
//   other:      "Not enought memory to run KEMBRIX"
std::string LookupFailureText(int exitCode, std::string_view userName);

// Text of an answer file that cannot be read, or whose record number is not
// a number.
inline constexpr const char* kUnreadableAnswerText = "[UNDETERMINE KEMBRIX ERROR]";

// True when field 1 is a record number the system may use: one or more
// digits and nothing else. The number becomes part of a display file name,
// so nothing else may pass.
bool IsRecordNumber(std::string_view field1);

// The 62 lines of an answer, split as the monitor reads them: each line must
// be shorter than kUserFieldLineLimit; a Ctrl-Z ending a line is dropped;
// fewer than 62 lines fail, and so does a line feed or a Ctrl-Z inside a
// field. Lines after the 62nd are not looked at.
// Returns false for an unreadable answer.
bool ParseUserFields(std::string_view bytes, UserFields& out);

// The bytes of a written-back KEMBRIX3.TXT: fields 1-62, each followed by
// CR LF.
std::string FormatUserFields(const UserFields& fields);

// File operations through the file layer (deny-none sharing). Each returns
// false with the layer's error number set when an operation fails.
bool WriteNameFile(const std::string& path, std::string_view userName);
// Reads KEMBRIX3.TXT; false when it cannot be opened, read (see
// ParseUserFields) or closed.
bool ReadUserFile(const std::string& path, UserFields& out);
bool WriteUserFile(const std::string& path, const UserFields& fields);

}  // namespace tal
