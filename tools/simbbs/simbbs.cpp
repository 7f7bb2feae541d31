#include "tools/simbbs/simbbs.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "tools/simbbs/journal.h"
#include "tools/simbbs/sim_io.h"
#include "tools/simbbs/userdb.h"

#ifndef TAL_SIMBBS_BIN_DIR
// With no build directory given, the second search path becomes just "/", which InstallStandIns
// skips.
#define TAL_SIMBBS_BIN_DIR ""
#endif

namespace tal::simbbs {
namespace {

// The programs an installation gets from the build: the stand-in utilities,
// and the display-file viewer under the name the configuration's default
// viewer path gives it.
struct StandIn {
  const char* built;      // in the build's bin/
  const char* installed;  // in the Wildcat directory
};
constexpr StandIn kStandIns[] = {
    {"KEMBRIX3.EXE", "KEMBRIX3.EXE"},
    {"KEMBRIX2.EXE", "KEMBRIX2.EXE"},
    {"talview", "PAGEVIEW.EXE"},
};

// WILDCAT.EXE is only ever tested for existence.
constexpr const char* kWildcatExeText = "Simulated Wildcat installation: this file only has to exist.\r\n";

std::string TooLong(const std::string& what, const std::string& value, std::size_t capacity) {
  return what + " \"" + value + "\" is longer than " + std::to_string(capacity) + " characters";
}

// localtime_r fills a local copy of the time; eight bytes hold "HH:MM" and its NUL.
std::string NowHhMm() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[8];
  std::strftime(buf, sizeof buf, "%H:%M", &local);
  return buf;
}

std::string MakewildBlock(const InstallOptions& o, const std::string& nodeInfoDir) {
  // The block starts zero-filled, so bytes outside the four fields and past each text read as NUL.
  // CheckOptions has already made sure that every text fits its field, which PutCounted requires.
  std::string block(kMakewildSize, '\0');
  io::PutCounted(block, kMakewildSysopFirst, o.sysopFirst);
  io::PutCounted(block, kMakewildSysopLast, o.sysopLast);
  io::PutCounted(block, kMakewildBbsName, o.bbsName);
  io::PutCounted(block, kMakewildNodeInfoDir, nodeInfoDir);
  return block;
}

Status CheckOptions(const std::string& dir, const InstallOptions& o) {
  // Activity logs are named with three digits, so 999 is the highest node that ActivityLogName can
  // tell apart.
  if (o.nodes < 1 || o.nodes > 999) return {"node count must lie in 1-999"};
  if (o.sysopFirst.size() > kMakewildSysopFirstCapacity) {
    return {TooLong("sysop first name", o.sysopFirst, kMakewildSysopFirstCapacity)};
  }
  if (o.sysopLast.size() > kMakewildSysopLastCapacity) {
    return {TooLong("sysop last name", o.sysopLast, kMakewildSysopLastCapacity)};
  }
  if (o.bbsName.size() > kMakewildBbsNameCapacity) {
    return {TooLong("BBS name", o.bbsName, kMakewildBbsNameCapacity)};
  }
  // The stored value is the full path, so the limit applies to the directory plus the
  // subdirectory, not to the subdirectory alone; the same holds for the display directories below.
  std::string nodeInfoDir = dir + io::WithSlash(o.nodeInfoSubdir);
  if (nodeInfoDir.size() > kMakewildNodeInfoDirCapacity) {
    return {TooLong("NODEINFO.DAT directory", nodeInfoDir, kMakewildNodeInfoDirCapacity)};
  }
  for (const std::string& p : o.profiles) {
    if (p.size() > kProfileNameCapacity) return {TooLong("profile name", p, kProfileNameCapacity)};
  }
  for (const ConferenceEntry& c : o.conferences) {
    if (c.name.size() > kConfNameCapacity) return {TooLong("conference name", c.name, kConfNameCapacity)};
    std::string displayDir = dir + io::WithSlash(c.displaySubdir);
    if (displayDir.size() > kConfDisplayDirCapacity) {
      return {TooLong("display-file directory", displayDir, kConfDisplayDirCapacity)};
    }
  }
  return {};
}

Status WriteNodeInfo(const std::string& path, int nodes) {
  // There is one entry per node plus entry 0, indexed by node number as SetNodeCaller does it:
  // four nodes give five zero-filled entries.
  std::string block(static_cast<std::size_t>(nodes + 1) * kNodeEntrySize, '\0');
  return {io::WriteWhole(path, block)};
}

}  // namespace

// More profiles than one page of the setup program's profile list holds
// (28), names longer than 10 characters among them.
std::vector<std::string> DefaultProfiles() {
  return {"NEW",       "NORMAL",       "PREFERRED",   "SYSOP",       "COSYSOP",
          "TWIT",      "LIFETIME MEMBER", "SUBSCRIBER", "CONTRIBUTORS", "VALIDATED",
          "GUEST",     "VERIFIED",     "DONOR",       "PATRON",      "MODERATOR",
          "FILE ADMIN", "REMOTE SYSOP", "BETA TESTER", "AUTHOR",     "STUDENT",
          "SENIOR",    "FAMILY",       "CLUB MEMBER", "HAM RADIO",   "NETMAIL",
          "ECHOMAIL",  "DOWNLOADER",   "UPLOADER",    "TRIAL",       "EXPIRED"};
}

// A dozen conferences, so that a conference number of two digits can be
// chosen; one name is longer than the 25 characters a list shows.
std::vector<ConferenceEntry> DefaultConferences() {
  return {{"Main Board", "DISP/MAIN/"},
          {"Local Chatter", "DISP/LOCAL/"},
          {"Programming and Hardware", "DISP/PROG/"},
          {"Sysop Corner", "DISP/SYSOP/"},
          {"Ham Radio Operators", "DISP/HAM/"},
          {"Retro Computing", "DISP/RETRO/"},
          {"Games and Doors", "DISP/GAMES/"},
          {"For Sale and Wanted", "DISP/SALE/"},
          {"Music Makers", "DISP/MUSIC/"},
          {"Science Fiction and Fantasy Readers", "DISP/SCIFI/"},
          {"Local Weather Watch", "DISP/WEATHER/"},
          {"Announcements", "DISP/NEWS/"}};
}

// The numbers are fixed, and number 1 is left free for the sysop that CreateInstallation can add.
// Every conference given here lies among the twelve defaults.
std::vector<NewUser> DefaultUsers() {
  std::vector<NewUser> users;
  auto add = [&users](std::string name, std::string profile, int conference, long number,
                      bool disabled = false) {
    NewUser u;
    u.name = std::move(name);
    u.profile = std::move(profile);
    u.conference = conference;
    u.number = number;
    u.disabled = disabled;
    users.push_back(std::move(u));
  };
  add("ALICE WONG", "NORMAL", 0, 2);
  add("BOB MARTIN", "NEW", 1, 3);
  add("CAROL DIAZ", "PREFERRED", 2, 4);
  add("DAVE O'BRIEN", "NORMAL", 0, 5);
  add("FREDERICK WILLIAMSON-BOYD", "LIFETIME MEMBER", 1, 17);  // exactly 25 characters
  add("GREG HOLT", "NORMAL", 0, 123);
  add("HANNA BERG", "NORMAL", 3, 12345);  // above 9999: messages instead of display files
  add("IVAN PETROV", "TWIT", 0, 6, true);
  return users;
}

std::string ActivityLogName(int node) {
  // Node 7 gives "0007", whose last three digits make ACTIVITY.007; node 123 gives "000123" and so
  // ACTIVITY.123.
  std::string digits = "000" + std::to_string(node);
  return "ACTIVITY." + digits.substr(digits.size() - 3);
}

std::string NodeInfoPath(const std::string& wildcatDir) {
  std::optional<std::string> makewild = io::ReadWhole(io::WithSlash(wildcatDir) + "MAKEWILD.DAT");
  // The file must hold the whole node-info field, both the length byte and the full capacity;
  // otherwise "" reports the failure to the caller. The stored directory already ends in "/".
  if (!makewild || makewild->size() < kMakewildNodeInfoDir + 1 + kMakewildNodeInfoDirCapacity) return "";
  return io::GetCounted(*makewild, kMakewildNodeInfoDir, kMakewildNodeInfoDirCapacity) + "NODEINFO.DAT";
}

Status InstallStandIns(const std::string& wildcatDir) {
  std::string dir = io::WithSlash(wildcatDir);
  // Beside the running program first (tests, bin/simbbs), then the build's bin/.
  for (const StandIn& standIn : kStandIns) {
    std::optional<std::string> bytes;
    // The first location that holds the file wins. SelfDir gives "" when it cannot find the
    // program, and that entry is skipped.
    for (const std::string& from : {io::SelfDir(), std::string(TAL_SIMBBS_BIN_DIR) + "/"}) {
      if (from == "/" || from.empty()) continue;
      if ((bytes = io::ReadWhole(from + standIn.built))) break;
    }
    if (!bytes) return {std::string("cannot find the stand-in ") + standIn.built + " (build it first)"};
    if (std::string error = io::WriteWhole(dir + standIn.installed, *bytes, true); !error.empty()) {
      return {error};
    }
  }
  return {};
}

Status CreateInstallation(const std::string& wildcatDir, const InstallOptions& o) {
  if (wildcatDir.empty()) return {"no Wildcat directory given"};
  // The paths written into the files must be absolute: the programs use them
  // from other current directories.
  std::error_code ec;
  // lexically_normal removes "." and ".." parts, so the stored paths are short and fixed.
  std::string dir = io::WithSlash(std::filesystem::absolute(wildcatDir, ec).lexically_normal().string());
  if (ec) return {"cannot resolve " + wildcatDir + ": " + ec.message()};
  // All limits are checked before anything is written, so options that are rejected leave the
  // directory unchanged.
  if (Status s = CheckOptions(dir, o); !s) return s;
  std::string nodeInfoDir = dir + io::WithSlash(o.nodeInfoSubdir);

  auto make = [](const std::string& path) { return Status{io::MakeDirs(path)}; };
  auto write = [](const std::string& path, const std::string& bytes) {
    return Status{io::WriteWhole(path, bytes)};
  };
  if (Status s = make(dir); !s) return s;
  if (Status s = make(nodeInfoDir); !s) return s;
  if (Status s = write(dir + "WILDCAT.EXE", kWildcatExeText); !s) return s;
  if (Status s = write(dir + "MAKEWILD.DAT", MakewildBlock(o, nodeInfoDir)); !s) return s;
  if (Status s = WriteNodeInfo(nodeInfoDir + "NODEINFO.DAT", o.nodes); !s) return s;

  std::string confdesc;
  // Conference numbers are record positions in CONFDESC.DAT, counted from 0. Each display
  // directory is created while its record is built.
  for (const ConferenceEntry& c : o.conferences) {
    std::string record(kConfRecordSize, '\0');
    std::string displayDir = dir + io::WithSlash(c.displaySubdir);
    io::PutCounted(record, kConfName, c.name);
    io::PutCounted(record, kConfDisplayDir, displayDir);
    confdesc += record;
    if (Status s = make(displayDir); !s) return s;
  }
  if (Status s = write(dir + "CONFDESC.DAT", confdesc); !s) return s;

  std::string seclevel;
  for (const std::string& p : o.profiles) {
    std::string record(kProfileRecordSize, '\0');
    io::PutCounted(record, kProfileName, p);
    seclevel += record;
  }
  if (Status s = write(dir + "SECLEVEL.DAT", seclevel); !s) return s;

  // Node directories and empty activity logs are numbered from 1; node 0 has only its NODEINFO.DAT
  // entry.
  for (int node = 1; node <= o.nodes; ++node) {
    if (Status s = make(dir + "WCWORK/NODE" + std::to_string(node)); !s) return s;
    if (Status s = write(dir + ActivityLogName(node), ""); !s) return s;
  }

  std::vector<User> users;
  long next = 1;
  // A user without a number takes one above the highest used so far: after the sysop (1) and a
  // user numbered 17, a numberless user gets 18. A duplicate name or number ends the installation.
  auto addUser = [&](const NewUser& newUser) -> Status {
    long number = newUser.number > 0 ? newUser.number : next;
    if (userdb::FindByNumber(users, number) >= 0) {
      return {"user number " + std::to_string(number) + " is used twice"};
    }
    if (userdb::FindByName(users, newUser.name) >= 0) return {"user " + newUser.name + " is listed twice"};
    users.push_back(MakeUser(newUser, number));
    next = std::max(next, number + 1);
    return {};
  };
  if (o.addSysopUser) {
    NewUser sysop;
    // The sysop's database name is the first and last name joined by a blank and upper-cased,
    // always with record number 1.
    sysop.name = io::Upper(o.sysopFirst + " " + o.sysopLast);
    sysop.profile = "SYSOP";
    sysop.number = 1;
    if (Status s = addUser(sysop); !s) return s;
  }
  for (const NewUser& newUser : o.users) {
    if (Status s = addUser(newUser); !s) return s;
  }
  if (Status s = WriteUsers(dir, users); !s) return s;
  // A fresh installation starts with no calls, messages or forced results.
  for (const std::string& path :
       {JournalPath(dir), MessagesPath(dir), dir + "KEMBRIX3.NXT", dir + "KEMBRIX2.NXT"}) {
    // The result of remove is ignored, so a file that does not exist is not an error.
    std::remove(path.c_str());
  }
  if (o.standIns) return InstallStandIns(dir);
  return {};
}

Status ReadInstallation(const std::string& wildcatDir, Installation& out) {
  out = Installation{};
  std::string dir = io::WithSlash(wildcatDir);
  std::optional<std::string> makewild = io::ReadWhole(dir + "MAKEWILD.DAT");
  if (!makewild) return {"cannot read " + dir + "MAKEWILD.DAT"};
  out.sysopFirst = io::GetCounted(*makewild, kMakewildSysopFirst, kMakewildSysopFirstCapacity);
  out.sysopLast = io::GetCounted(*makewild, kMakewildSysopLast, kMakewildSysopLastCapacity);
  out.bbsName = io::GetCounted(*makewild, kMakewildBbsName, kMakewildBbsNameCapacity);
  out.nodeInfoDir = io::GetCounted(*makewild, kMakewildNodeInfoDir, kMakewildNodeInfoDirCapacity);

  // NODEINFO.DAT is read from the directory stored in MAKEWILD.DAT, not from wildcatDir.
  std::optional<std::string> nodeinfo = io::ReadWhole(out.nodeInfoDir + "NODEINFO.DAT");
  if (!nodeinfo) return {"cannot read " + out.nodeInfoDir + "NODEINFO.DAT"};
  // Only whole entries are read, and a partial entry at the end is skipped. nodeCallers[n] is node
  // n, with entry 0 included.
  for (std::size_t at = 0; at + kNodeEntrySize <= nodeinfo->size(); at += kNodeEntrySize) {
    out.nodeCallers.push_back(io::GetCounted(*nodeinfo, at + kNodeCallerName, kNodeCallerNameCapacity));
  }

  std::optional<std::string> confdesc = io::ReadWhole(dir + "CONFDESC.DAT");
  if (!confdesc) return {"cannot read " + dir + "CONFDESC.DAT"};
  for (std::size_t at = 0; at + kConfRecordSize <= confdesc->size(); at += kConfRecordSize) {
    out.conferences.push_back({io::GetCounted(*confdesc, at + kConfName, kConfNameCapacity),
                               io::GetCounted(*confdesc, at + kConfDisplayDir, kConfDisplayDirCapacity)});
  }

  std::optional<std::string> seclevel = io::ReadWhole(dir + "SECLEVEL.DAT");
  if (!seclevel) return {"cannot read " + dir + "SECLEVEL.DAT"};
  for (std::size_t at = 0; at + kProfileRecordSize <= seclevel->size(); at += kProfileRecordSize) {
    out.profiles.push_back(io::GetCounted(*seclevel, at + kProfileName, kProfileNameCapacity));
  }
  return {};
}

Status PatchFile(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  return {io::Patch(path, offset, bytes)};
}

Status SetNodeCaller(const std::string& wildcatDir, int node, const std::string& name) {
  if (node < 0 || node > 999) return {"node number must lie in 0-999"};
  std::string path = NodeInfoPath(wildcatDir);
  if (path.empty()) return {"cannot read " + io::WithSlash(wildcatDir) + "MAKEWILD.DAT"};
  // The field is zero-filled to its full capacity, so a shorter name also clears the rest of the
  // old one; a longer name is cut to the capacity.
  std::string field(1 + kNodeCallerNameCapacity, '\0');
  io::PutCounted(field, 0, std::string_view(name).substr(0, kNodeCallerNameCapacity));
  std::uint64_t entry = static_cast<std::uint64_t>(node) * kNodeEntrySize;
  // Keep the file a whole number of entries when it grows.
  struct stat st {};
  // Writing one NUL at the entry's last byte grows the file so it ends exactly on an entry
  // boundary; for node 5 the file reaches six entries. When stat fails the step is skipped, and
  // Patch creates the file.
  if (::stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) < entry + kNodeEntrySize) {
    if (Status s = PatchFile(path, entry + kNodeEntrySize - 1, std::string(1, '\0')); !s) return s;
  }
  return PatchFile(path, entry + kNodeCallerName, field);
}

Status AppendActivity(const std::string& wildcatDir, int node, const std::string& bytes) {
  if (node < 0 || node > 999) return {"node number must lie in 0-999"};
  return {io::AppendLocked(io::WithSlash(wildcatDir) + ActivityLogName(node), bytes)};
}

Status SimulateCall(const std::string& wildcatDir, int node, const std::string& name,
                    const CallOptions& options) {
  if (Status s = SetNodeCaller(wildcatDir, node, name); !s) return s;
  // Every line gets the same time stamp: the given one, or the current hours and minutes.
  std::string t = options.time.empty() ? NowHhMm() : options.time;
  std::string lines;
  auto line = [&lines, &t](const std::string& text) { lines += t + " " + text + "\r\n"; };
  // Each log entry opens with an empty CR LF line that has no time stamp.
  lines += "\r\n";
  line("Incoming call at 14400 bps, node " + std::to_string(node));
  line(name + " logged on");
  line("Joined conference 0");
  line("Read 4 messages");
  line("Downloaded HARBOR.ZIP (182044 bytes)");
  line(options.drop ? "Off by DROPPING CARRIER." : "Logged off normally.");
  // Extra lines are appended as given, with no time stamp.
  for (const std::string& extra : options.linesAfter) lines += extra + "\r\n";
  return AppendActivity(wildcatDir, node, lines);
}

Status ReadUsers(const std::string& wildcatDir, std::vector<User>& out) {
  std::string path = UserDatabasePath(wildcatDir);
  std::optional<std::string> text = io::ReadWhole(path);
  if (!text) return {"cannot read " + path};
  if (std::string error = userdb::Decode(*text, out); !error.empty()) return {path + ": " + error};
  return {};
}

Status WriteUsers(const std::string& wildcatDir, const std::vector<User>& users) {
  return {io::WriteWhole(UserDatabasePath(wildcatDir), userdb::Encode(users))};
}

std::optional<User> FindUser(const std::string& wildcatDir, const std::string& name) {
  std::vector<User> users;
  // An unreadable database and an unknown name both give nullopt.
  if (!ReadUsers(wildcatDir, users)) return std::nullopt;
  int i = userdb::FindByName(users, name);
  if (i < 0) return std::nullopt;
  return users[static_cast<std::size_t>(i)];
}

Status AddUser(const std::string& wildcatDir, const NewUser& newUser, long* number) {
  if (io::Trim(newUser.name).empty()) return {"a user needs a name"};
  userdb::Lock lock(wildcatDir);
  if (!lock.ok()) return {"cannot lock the user database in " + wildcatDir};
  std::vector<User> users;
  if (Status s = ReadUsers(wildcatDir, users); !s) return s;
  if (userdb::FindByName(users, newUser.name) >= 0) return {"user " + newUser.name + " exists already"};
  long n = newUser.number;
  // Without a number, the user gets one above the highest record number, and at least 1: records
  // 1, 5 and 17 give 18.
  if (n <= 0) {
    n = 1;
    for (const User& u : users) n = std::max(n, u.recordNumber() + 1);
  } else if (userdb::FindByNumber(users, n) >= 0) {
    return {"user number " + std::to_string(n) + " is in use"};
  }
  users.push_back(MakeUser(newUser, n));
  if (Status s = WriteUsers(wildcatDir, users); !s) return s;
  // number may be null when the caller does not need the number that was assigned.
  if (number) *number = n;
  return {};
}

std::string Describe(const std::string& wildcatDir) {
  std::string dir = io::WithSlash(wildcatDir);
  std::string out = "Wildcat directory " + dir + "\n";
  Installation inst;
  // Describe never fails: errors become lines of the text it returns.
  if (Status s = ReadInstallation(dir, inst); !s) return out + "  " + s.error + "\n";
  out += "  BBS name     " + inst.bbsName + "\n";
  out += "  Sysop        " + inst.sysopFirst + " " + inst.sysopLast + "\n";
  out += "  NODEINFO.DAT in " + inst.nodeInfoDir + "\n";
  out += "  WILDCAT.EXE  " + std::string(std::filesystem::exists(dir + "WILDCAT.EXE") ? "present" : "MISSING") + "\n";
  for (const StandIn& standIn : kStandIns) {
    const char* name = standIn.installed;
    out += std::string("  ") + name + " " + (std::filesystem::exists(dir + name) ? "present" : "MISSING") + "\n";
  }
  out += "Nodes (caller, activity log size):\n";
  // The loop starts at 1 because entry 0 is not a node with an activity log.
  for (std::size_t n = 1; n < inst.nodeCallers.size(); ++n) {
    std::error_code ec;
    auto size = std::filesystem::file_size(dir + ActivityLogName(static_cast<int>(n)), ec);
    out += "  " + std::to_string(n) + "  \"" + inst.nodeCallers[n] + "\"  " +
           (ec ? std::string("no log") : std::to_string(size) + " bytes") + "\n";
  }
  out += "Conferences (number, name, display-file directory):\n";
  for (std::size_t c = 0; c < inst.conferences.size(); ++c) {
    out += "  " + std::to_string(c) + "  " + inst.conferences[c].name + "  " + inst.conferences[c].displayDir + "\n";
  }
  out += "Security profiles:\n";
  for (const std::string& p : inst.profiles) out += "  " + p + "\n";
  std::vector<User> users;
  if (Status s = ReadUsers(dir, users); !s) {
    out += "Users: " + s.error + "\n";
  } else {
    out += "Users (number, name, profile, conference, disabled):\n";
    for (const User& u : users) {
      out += "  " + u.field(kFieldRecordNumber) + "  " + u.field(kFieldName) + "  " + u.field(kFieldProfile) +
             "  " + u.field(kFieldConference) + "  " + u.field(kFieldDisabled) + "\n";
    }
  }
  std::vector<JournalEntry> calls;
  // The count is shown only when the file reads without damage; a missing journal counts as zero
  // calls.
  if (ReadJournal(dir, calls)) out += "Utility calls journaled: " + std::to_string(calls.size()) + "\n";
  std::vector<PostedMessage> messages;
  if (ReadMessages(dir, messages)) out += "Messages posted: " + std::to_string(messages.size()) + "\n";
  return out;
}

}  // namespace tal::simbbs
