/*
 * Creates, stores, parses and finds simulated user records, and serialises access to their file.
 * MakeUser fills a record's 62 fields. Encode writes a "#" header and one TAB-separated line per
 * user, and Decode reverses it, skipping blank and "#" lines. A Lock held across reading, changing
 * and writing the file keeps processes from losing each other's updates.
 */
#include "tools/simbbs/userdb.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "tools/simbbs/sim_io.h"

namespace tal::simbbs {
namespace {

// Field descriptions, field n at index n - 1. Only 1, 2, 8, 16, 37 and 45
// mean anything to the system; the rest give the records a realistic shape.
constexpr std::array<const char*, kUserFieldCount> kFieldNames = {
    "Record number", "Name", "City", "State", "Country", "Home phone", "Business phone",
    "Security profile", "Birth date", "First call date", "Last call date", "Total calls",
    "Minutes today", "Screen lines", "Terminal type", "Alias", "Uploads", "Downloads",
    "Upload KB", "Download KB", "Messages posted", "Expiration date", "Expired profile",
    "Protocol", "Editor", "Hot keys", "Clear screen", "Page pause", "Colour", "Expert mode",
    "Last message read", "Last file scan", "Comment", "Sysop note", "Credits", "Time bank",
    "Disabled", "Protect from deletion", "Language", "Default archive", "Mail waiting",
    "Message scan", "Daily download KB", "Last conference joined", "Conference number",
    "Computer type", "Modem speed", "Last node", "Logon time", "Time limit", "Minutes left",
    "Kilobytes left", "Sex", "Company", "Address", "Zip code", "Verified phone",
    "Network address", "Sysop-defined 1", "Sysop-defined 2", "Sysop-defined 3",
    "Record flags"};

// Turns TAB, CR and LF into blanks, because Decode splits records on LF and fields on TAB; every
// other byte passes unchanged.
std::string Clean(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

}  // namespace

// Parses field 1 as a whole decimal number; empty text, a leading blank or plus, trailing
// characters ("12a") or a value too large for long all give 0.
long User::recordNumber() const {
  const std::string& text = field(kFieldRecordNumber);
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

std::string UserDatabasePath(const std::string& wildcatDir) {
  return io::WithSlash(wildcatDir) + userdb::kFileName;
}

// Numbers outside 1 to kUserFieldCount give an empty string instead of indexing out of range.
const char* UserFieldName(int n) {
  if (n < 1 || n > kUserFieldCount) return "";
  return kFieldNames[static_cast<std::size_t>(n - 1)];
}

User MakeUser(const NewUser& newUser, long number) {
  User u;
  // Apart from the values taken from newUser, fields are fixed or derived from number: field 6
  // ends in 1000 + number % 9000 (record 42 gives 217-555-1042), and field 12 is 10 + number % 90.
  auto set = [&u](int n, std::string value) { u.field(n) = std::move(value); };
  std::string alias = newUser.alias;
  // Without an alias, one is made from the upper-cased name with its spaces dropped, cut to 12
  // characters, so "John Q Public" gives "JOHNQPUBLIC".
  if (alias.empty()) {
    for (char c : io::Upper(newUser.name)) {
      if (c != ' ' && alias.size() < 12) alias += c;
    }
  }
  set(1, std::to_string(number));
  set(2, Clean(newUser.name));
  set(3, "SPRINGFIELD");
  set(4, "IL");
  set(5, "USA");
  set(6, "217-555-" + std::to_string(1000 + number % 9000));
  set(7, "217-555-0100");
  set(8, Clean(newUser.profile));
  set(9, "04-12-1968");
  set(10, "01-15-1993");
  set(11, "06-30-1994");
  set(12, std::to_string(10 + number % 90));
  set(13, "0");
  set(14, "24");
  set(15, "ANSI");
  set(16, Clean(alias));
  set(17, "3");
  set(18, "41");
  set(19, "812");
  set(20, "6120");
  set(21, "27");
  set(22, "  -  -    ");
  set(23, "");
  set(24, "Z");
  set(25, "FULL SCREEN");
  set(26, "YES");
  set(27, "YES");
  set(28, "YES");
  set(29, "YES");
  set(30, "NO");
  set(31, "1502");
  set(32, "06-28-1994");
  set(33, "");
  set(34, "");
  set(35, "0");
  set(36, "0");
  set(37, newUser.disabled ? "YES" : "NO");
  set(38, "NO");
  set(39, "ENGLISH");
  set(40, "ZIP");
  set(41, "NO");
  set(42, "YES");
  set(43, "0");
  set(44, std::to_string(newUser.conference));
  set(45, std::to_string(newUser.conference));
  set(46, "IBM PC");
  set(47, "14400");
  set(48, "1");
  set(49, "20:15");
  set(50, "60");
  set(51, "60");
  set(52, "2048");
  set(53, "M");
  set(54, "");
  set(55, "12 HARBOR ROAD");
  set(56, "62701");
  set(57, "NO");
  set(58, "");
  set(59, "");
  set(60, "");
  set(61, "");
  set(62, "0");
  return u;
}

namespace userdb {

// Clean runs again so that a TAB or line break set into a field after MakeUser becomes a blank
// instead of splitting the record.
std::string Encode(const std::vector<User>& users) {
  std::string out = "# Simulated Wildcat user database: one user a line, 62 TAB-separated fields\n";
  for (const User& u : users) {
    for (int n = 1; n <= kUserFieldCount; ++n) {
      if (n > 1) out += '\t';
      out += Clean(u.field(n));
    }
    out += '\n';
  }
  return out;
}

// Clears out first, so after an error it holds only the users from earlier lines.
std::string Decode(std::string_view text, std::vector<User>& out) {
  out.clear();
  std::size_t start = 0;
  int lineNo = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    User u;
    std::size_t pos = 0;
    for (int n = 1; n <= kUserFieldCount; ++n) {
      std::size_t tab = line.find('\t', pos);
      bool last = n == kUserFieldCount;
      // A line needs exactly 61 TABs: each field but the last must end at one and the last must
      // not, so a line with fewer or more TABs fails.
      if (last != (tab == std::string_view::npos)) {
        return "line " + std::to_string(lineNo) + " does not hold 62 fields";
      }
      u.field(n) = std::string(line.substr(pos, last ? std::string_view::npos : tab - pos));
      pos = tab + 1;
    }
    out.push_back(std::move(u));
  }
  return "";
}

int FindByName(const std::vector<User>& users, std::string_view name) {
  std::string wanted = io::Upper(io::Trim(name));
  for (std::size_t i = 0; i < users.size(); ++i) {
    if (io::Upper(io::Trim(users[i].field(kFieldName))) == wanted) return static_cast<int>(i);
  }
  return -1;
}

// Numbers of zero or below are refused because recordNumber gives 0 for an unparsable field, which
// would otherwise match broken records.
int FindByNumber(const std::vector<User>& users, long number) {
  if (number <= 0) return -1;
  for (std::size_t i = 0; i < users.size(); ++i) {
    if (users[i].recordNumber() == number) return static_cast<int>(i);
  }
  return -1;
}

// Blocks in flock until the exclusive lock is granted and retries when a signal interrupts the
// wait; any other failure closes the file and leaves fd_ at -1, so ok() is false.
Lock::Lock(const std::string& wildcatDir) {
  std::string path = io::WithSlash(wildcatDir) + kLockName;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

Lock::~Lock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace userdb
}  // namespace tal::simbbs
