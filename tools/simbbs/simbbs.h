// A simulated Wildcat installation for tests and the demo.
//
// CreateInstallation writes a complete Wildcat directory: WILDCAT.EXE,
// MAKEWILD.DAT, NODEINFO.DAT, CONFDESC.DAT, SECLEVEL.DAT, an activity log and
// a work area per node, the conference display-file directories, a user
// database, the stand-in user-database utilities KEMBRIX3.EXE and
// KEMBRIX2.EXE, and PAGEVIEW.EXE, the configuration's default file viewer,
// which is the project's viewer talview (all real executables, copied from
// the build's bin/ folder).
// The other functions change or read such an installation in-process; the
// `simbbs` command offers the same from a shell.
//
// Every directory argument is the Wildcat directory (`wildcatDir`); a missing
// trailing "/" is added. Paths written into the Wildcat files end in "/".
//
// Files of the simulation itself, in the Wildcat directory:
//   SIMUSERS.TXT   the user database (one user per line, 62 TAB-separated
//                  fields, LF line ends; see the stand-ins' description below)
//   SIMJOURN.TXT   journal of every stand-in call (ReadJournal)
//   SIMMSGS.TXT    messages posted by KEMBRIX2.EXE (ReadMessages)
//   KEMBRIX3.NXT,  forced exit of the next call of that stand-in
//   KEMBRIX2.NXT   (ForceNextExit; removed by the call that uses it)
//
// The stand-ins. Both are started with the command tail as their arguments
// (rejoined with one blank) and work on exchange files in their CURRENT
// directory, lines ending in CR LF:
//   KEMBRIX3.EXE /1 dir    reads the user name from KEMBRIX3.NAM (first line,
//                          trimmed, letters compared without case) and writes
//                          the user's 62 fields as 62 lines to KEMBRIX3.TXT
//   KEMBRIX3.EXE /D dir    deletes the user named in KEMBRIX3.NAM
//   KEMBRIX3.EXE /U dir    rewrites the user whose record number is line 1
//                          of KEMBRIX3.TXT with its 62 lines (trimmed)
//   KEMBRIX2.EXE /A dir c  posts KEMBRIX2.TXT into conference c (0-based);
//                          line 4 must name a user
// "dir" is the Wildcat directory that holds SIMUSERS.TXT.
// Exit codes (kExit... below): 0 success; 1 bad command line; 2 user not
// found; 3 user database missing or unreadable; 4 exchange file missing or
// malformed; 5 a file could not be written; 6 no such conference.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/simbbs/wildcat_layout.h"

namespace tal::simbbs {

// ---------------------------------------------------------------------------
// Results

// Outcome of an operation: empty error = success.
struct Status {
  std::string error;
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
};

// ---------------------------------------------------------------------------
// Users

inline constexpr int kUserFieldCount = 62;
// Fields (1-based) that the system interprets.
inline constexpr int kFieldRecordNumber = 1;
inline constexpr int kFieldName = 2;
inline constexpr int kFieldProfile = 8;
inline constexpr int kFieldAlias = 16;  // the user's short reference
inline constexpr int kFieldDisabled = 37;  // "YES" / "NO"
inline constexpr int kFieldConference = 45;  // 0-based CONFDESC.DAT record

// Exit codes of the stand-ins.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitNoUser = 2;
inline constexpr int kExitNoDatabase = 3;
inline constexpr int kExitBadExchange = 4;
inline constexpr int kExitWriteFailed = 5;
inline constexpr int kExitNoConference = 6;

// One user record: fields[n - 1] holds field n, as text.
struct User {
  std::array<std::string, kUserFieldCount> fields;

  std::string& field(int n) { return fields[static_cast<std::size_t>(n - 1)]; }
  const std::string& field(int n) const { return fields[static_cast<std::size_t>(n - 1)]; }
  long recordNumber() const;  // field 1 as a number; 0 when not numeric
};

// The description of field n (1..62), e.g. "Security profile".
const char* UserFieldName(int n);

// What AddUser and CreateInstallation need to make a plausible user.
struct NewUser {
  std::string name;                // field 2, stored as given
  std::string profile = "NORMAL";  // field 8
  int conference = 0;              // field 45
  long number = 0;                 // field 1; 0 = one above the highest in use
  std::string alias;               // field 16; "" = name without blanks, upper case, cut to 12
  bool disabled = false;           // field 37
};

// A complete 62-field record for the new user (numbers as given).
User MakeUser(const NewUser& newUser, long number);

// ---------------------------------------------------------------------------
// Creating an installation

struct ConferenceEntry {
  std::string name;
  std::string displaySubdir;  // display-file directory below the Wildcat directory, ends in "/"
};

std::vector<std::string> DefaultProfiles();
std::vector<ConferenceEntry> DefaultConferences();
// A set of callers apart from the sysop: several profiles and conferences,
// a 25-character name, record numbers 123 and 12345 (above 9999), one
// disabled account.
std::vector<NewUser> DefaultUsers();

struct InstallOptions {
  int nodes = 4;                      // nodes 1..nodes get a log and a work area
  std::string sysopFirst = "Morgan";  // MAKEWILD.DAT
  std::string sysopLast = "Reyes";
  std::string bbsName = "Harbor Lights BBS";
  // Directory of NODEINFO.DAT below the Wildcat directory; "" = the Wildcat
  // directory itself. A folder of its own by default, so a reader that
  // ignores MAKEWILD.DAT's pointer finds nothing.
  std::string nodeInfoSubdir = "NODEDATA/";
  std::vector<std::string> profiles = DefaultProfiles();
  std::vector<ConferenceEntry> conferences = DefaultConferences();
  bool addSysopUser = true;  // the sysop as user 1, profile SYSOP
  std::vector<NewUser> users = DefaultUsers();
  bool standIns = true;      // copy KEMBRIX3.EXE and KEMBRIX2.EXE
};

// Writes a complete installation into wildcatDir (created when missing;
// existing files of the same names are replaced). Fails when a name or a
// path does not fit its field (see wildcat_layout.h).
Status CreateInstallation(const std::string& wildcatDir, const InstallOptions& options = {});

// Copies the stand-ins and PAGEVIEW.EXE from the build's bin/ folder into
// wildcatDir.
Status InstallStandIns(const std::string& wildcatDir);

// ---------------------------------------------------------------------------
// Reading an installation back

struct Conference {
  std::string name;
  std::string displayDir;
};

struct Installation {
  std::string sysopFirst, sysopLast, bbsName;
  std::string nodeInfoDir;               // from MAKEWILD.DAT
  std::vector<std::string> nodeCallers;  // index = node number (0 unused)
  std::vector<Conference> conferences;   // index = conference number
  std::vector<std::string> profiles;
};

Status ReadInstallation(const std::string& wildcatDir, Installation& out);

// "ACTIVITY." + the node number as three digits (node 12: "ACTIVITY.012").
std::string ActivityLogName(int node);
std::string NodeInfoPath(const std::string& wildcatDir);  // via MAKEWILD.DAT; "" on failure
std::string UserDatabasePath(const std::string& wildcatDir);
std::string JournalPath(const std::string& wildcatDir);
std::string MessagesPath(const std::string& wildcatDir);

// ---------------------------------------------------------------------------
// Changing an installation

// Writes bytes at offset of a file (extending it with zeros when shorter),
// for tests that need a damaged or unusual field.
Status PatchFile(const std::string& path, std::uint64_t offset, const std::string& bytes);

// Sets the caller of a node in NODEINFO.DAT (cut to 25 characters); the file
// grows when the node lies beyond its end.
Status SetNodeCaller(const std::string& wildcatDir, int node, const std::string& name);

struct CallOptions {
  bool drop = true;    // end with "Off by DROPPING CARRIER." or with a normal log-off
  std::string time;    // "HH:MM" in front of each line; "" = now
  std::vector<std::string> linesAfter;  // written after the last line of the call
};

// A call on a node as Wildcat leaves it: the caller in NODEINFO.DAT and the
// call's lines appended to ACTIVITY.nnn (CR LF lines).
Status SimulateCall(const std::string& wildcatDir, int node, const std::string& name,
                    const CallOptions& options = {});

// Appends raw bytes to the node's activity log (created when missing).
Status AppendActivity(const std::string& wildcatDir, int node, const std::string& bytes);

// Adds a user; the record number used goes to *number when given. A name
// already in use, or a number already in use, fails.
Status AddUser(const std::string& wildcatDir, const NewUser& newUser, long* number = nullptr);

Status ReadUsers(const std::string& wildcatDir, std::vector<User>& out);
Status WriteUsers(const std::string& wildcatDir, const std::vector<User>& users);
// The user of that name (trimmed, letters compared without case).
std::optional<User> FindUser(const std::string& wildcatDir, const std::string& name);

// ---------------------------------------------------------------------------
// The stand-ins' side channels

enum class Utility { Kembrix3, Kembrix2 };
const char* UtilityName(Utility utility);  // "KEMBRIX3.EXE" / "KEMBRIX2.EXE"

// The next call of the utility does nothing but journal itself and end with
// exit code `code` (0-255); the call removes the request.
Status ForceNextExit(const std::string& wildcatDir, Utility utility, int code);
// The next call ends by signal `signo` instead (the caller sees 256 + signo).
Status ForceNextSignal(const std::string& wildcatDir, Utility utility, int signo);

// One call of a stand-in, as journaled when it ended.
struct JournalEntry {
  std::string program;  // "KEMBRIX3.EXE" or "KEMBRIX2.EXE"
  std::string tail;     // the arguments joined by one blank
  std::string cwd;      // current directory, ends in "/"
  // Exchange files present in cwd when the call began, by name, exact bytes.
  std::map<std::string, std::string> exchange;
  int exitCode = 0;     // for a forced signal: 256 + signal number
  bool forced = false;  // the result came from ForceNextExit / ForceNextSignal
};

// Calls in order; a missing journal is an empty list.
Status ReadJournal(const std::string& wildcatDir, std::vector<JournalEntry>& out);

struct PostedMessage {
  int conference = 0;
  std::string text;                 // KEMBRIX2.TXT as posted, exact bytes
  std::vector<std::string> lines;   // text split at CR LF
};

// Posted messages in order; a missing file is an empty list.
Status ReadMessages(const std::string& wildcatDir, std::vector<PostedMessage>& out);

// A readable summary of the installation (what `simbbs show` prints).
std::string Describe(const std::string& wildcatDir);

}  // namespace tal::simbbs
