#include "tools/simbbs/kembrix.h"

#include <unistd.h>

#include <charconv>
#include <optional>

#include "tools/simbbs/journal.h"
#include "tools/simbbs/sim_io.h"
#include "tools/simbbs/userdb.h"

namespace tal::simbbs {
namespace {

constexpr const char* kNameFile = "KEMBRIX3.NAM";
constexpr const char* kRecordFile = "KEMBRIX3.TXT";
constexpr const char* kMessageFile = "KEMBRIX2.TXT";
constexpr std::size_t kMessageLines = 27;
constexpr std::size_t kRecipientLine = 4;  // 1-based

struct Request {
  std::string action;  // "/1", "/D", "/U" or "/A", letters upper case
  std::string dir;     // Wildcat directory, with a trailing "/"
  std::string conference;
};

// The tail is the action, one blank, the directory, and for "/A" one more
// blank and the conference number. The directory may itself hold blanks.
std::optional<Request> ParseTail(Utility utility, const std::string& tail) {
  std::size_t blank = tail.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  Request r;
  r.action = io::Upper(tail.substr(0, blank));
  std::string rest = io::Trim(tail.substr(blank + 1));
  if (utility == Utility::Kembrix2) {
    if (r.action != "/A") return std::nullopt;
    std::size_t last = rest.rfind(' ');
    if (last == std::string::npos) return std::nullopt;
    r.conference = rest.substr(last + 1);
    rest = io::Trim(rest.substr(0, last));
    if (r.conference.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  } else if (r.action != "/1" && r.action != "/D" && r.action != "/U") {
    return std::nullopt;
  }
  if (rest.empty()) return std::nullopt;
  r.dir = io::WithSlash(rest);
  return r;
}

// The first line of the name file, trimmed; nullopt when it is missing.
std::optional<std::string> ReadName(const std::string& cwd) {
  std::optional<std::string> text = io::ReadWhole(cwd + kNameFile);
  if (!text) return std::nullopt;
  std::size_t end = text->find_first_of("\r\n");
  return io::Trim(text->substr(0, end == std::string::npos ? text->size() : end));
}

// Checked before the lock is taken, so that a call naming a wrong directory
// leaves nothing behind in it.
bool DatabasePresent(const std::string& dir) {
  return ::access((dir + userdb::kFileName).c_str(), F_OK) == 0;
}

int LoadUsers(const std::string& dir, std::vector<User>& users) {
  std::optional<std::string> text = io::ReadWhole(dir + userdb::kFileName);
  if (!text) return kExitNoDatabase;
  if (!userdb::Decode(*text, users).empty()) return kExitNoDatabase;
  return kExitOk;
}

int SaveUsers(const std::string& dir, const std::vector<User>& users) {
  return io::WriteWhole(dir + userdb::kFileName, userdb::Encode(users)).empty() ? kExitOk
                                                                              : kExitWriteFailed;
}

// The users, and the index of the one named in KEMBRIX3.NAM of the exchange
// directory. Pre: the database lock is held.
int FindNamedUser(const Request& r, const std::string& cwd, std::vector<User>& users, int& i) {
  if (int code = LoadUsers(r.dir, users); code != kExitOk) return code;
  std::optional<std::string> name = ReadName(cwd);
  if (!name) return kExitBadExchange;
  i = userdb::FindByName(users, *name);
  return i < 0 ? kExitNoUser : kExitOk;
}

int LookUp(const Request& r, const std::string& cwd) {
  if (!DatabasePresent(r.dir)) return kExitNoDatabase;
  userdb::Lock lock(r.dir);
  std::vector<User> users;
  int i = -1;
  if (int code = FindNamedUser(r, cwd, users, i); code != kExitOk) return code;
  std::string out;
  for (const std::string& field : users[static_cast<std::size_t>(i)].fields) out += field + "\r\n";
  return io::WriteWhole(cwd + kRecordFile, out).empty() ? kExitOk : kExitWriteFailed;
}

int Delete(const Request& r, const std::string& cwd) {
  if (!DatabasePresent(r.dir)) return kExitNoDatabase;
  userdb::Lock lock(r.dir);
  std::vector<User> users;
  int i = -1;
  if (int code = FindNamedUser(r, cwd, users, i); code != kExitOk) return code;
  users.erase(users.begin() + i);
  return SaveUsers(r.dir, users);
}

// The record file must hold 62 lines ending in CR LF; the user is found by
// the record number on line 1, and every field is replaced, trimmed.
int Update(const Request& r, const std::string& cwd) {
  if (!DatabasePresent(r.dir)) return kExitNoDatabase;
  userdb::Lock lock(r.dir);
  std::vector<User> users;
  if (int code = LoadUsers(r.dir, users); code != kExitOk) return code;
  std::optional<std::string> text = io::ReadWhole(cwd + kRecordFile);
  if (!text) return kExitBadExchange;
  std::vector<std::string> lines = io::SplitCrLf(*text);
  if (lines.size() < static_cast<std::size_t>(kUserFieldCount)) return kExitBadExchange;
  User changed;
  for (int n = 1; n <= kUserFieldCount; ++n) {
    changed.field(n) = io::Trim(lines[static_cast<std::size_t>(n - 1)]);
  }
  int i = userdb::FindByNumber(users, changed.recordNumber());
  if (i < 0) return kExitNoUser;
  users[static_cast<std::size_t>(i)] = changed;
  return SaveUsers(r.dir, users);
}

// Posts the message file into the conference; its line 4 must name a user.
int Post(const Request& r, const std::string& cwd) {
  int conference = 0;
  auto [end, ec] = std::from_chars(r.conference.data(), r.conference.data() + r.conference.size(),
                                   conference);
  if (ec != std::errc()) return kExitNoConference;
  std::optional<std::string> confs = io::ReadWhole(r.dir + "CONFDESC.DAT");
  if (!confs) return kExitNoDatabase;
  if (static_cast<std::size_t>(conference) >= confs->size() / kConfRecordSize) {
    return kExitNoConference;
  }
  std::optional<std::string> text = io::ReadWhole(cwd + kMessageFile);
  if (!text) return kExitBadExchange;
  std::vector<std::string> lines = io::SplitCrLf(*text);
  if (lines.size() < kMessageLines) return kExitBadExchange;
  if (!DatabasePresent(r.dir)) return kExitNoDatabase;
  {
    userdb::Lock lock(r.dir);
    std::vector<User> users;
    if (int code = LoadUsers(r.dir, users); code != kExitOk) return code;
    if (userdb::FindByName(users, lines[kRecipientLine - 1]) < 0) return kExitNoUser;
  }
  PostedMessage message;
  message.conference = conference;
  message.text = *text;
  return io::AppendLocked(r.dir + journal::kMessagesName, journal::EncodeMessage(message)).empty()
             ? kExitOk
             : kExitWriteFailed;
}

}  // namespace

int RunStandIn(Utility utility, const std::vector<std::string>& args) {
  JournalEntry entry;
  entry.program = UtilityName(utility);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) entry.tail += ' ';
    entry.tail += args[i];
  }
  entry.cwd = io::CurrentDir();
  for (const char* name : {kNameFile, kRecordFile, kMessageFile}) {
    if (std::optional<std::string> bytes = io::ReadWhole(entry.cwd + name)) {
      entry.exchange[name] = *bytes;
    }
  }
  std::string selfDir = io::SelfDir();
  if (std::optional<int> forced = journal::ClaimForced(selfDir, utility)) {
    entry.forced = true;
    entry.exitCode = *forced;
  } else if (std::optional<Request> request = ParseTail(utility, entry.tail)) {
    if (request->action == "/1") {
      entry.exitCode = LookUp(*request, entry.cwd);
    } else if (request->action == "/D") {
      entry.exitCode = Delete(*request, entry.cwd);
    } else if (request->action == "/U") {
      entry.exitCode = Update(*request, entry.cwd);
    } else {
      entry.exitCode = Post(*request, entry.cwd);
    }
  } else {
    entry.exitCode = kExitUsage;
  }
  // The journal lives beside the executable, so a call with a wrong
  // directory in its tail is still recorded where the tests look.
  io::AppendLocked(selfDir + journal::kJournalName, journal::EncodeEntry(entry));
  return entry.exitCode;
}

}  // namespace tal::simbbs
