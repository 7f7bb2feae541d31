// The simulated user database SIMUSERS.TXT: a text file of the simulation's
// own design. Line 1 is a comment starting with "#"; every further line is
// one user, the 62 fields in order separated by TAB, ending in LF. Fields
// never hold TAB, CR or LF (they are stored as blanks).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/simbbs/simbbs.h"

namespace tal::simbbs::userdb {

inline constexpr const char* kFileName = "SIMUSERS.TXT";
inline constexpr const char* kLockName = "SIMUSERS.LCK";

std::string Encode(const std::vector<User>& users);
// Fails (returns an error text) on a line that does not hold 62 fields.
std::string Decode(std::string_view text, std::vector<User>& out);

// Index of the user with that name (trimmed, letters compared without case)
// or with that record number; -1 when there is none.
int FindByName(const std::vector<User>& users, std::string_view name);
int FindByNumber(const std::vector<User>& users, long number);

// Holds the database's lock file exclusively while it lives, so that
// read-modify-write cycles of several processes do not lose updates.
class Lock {
 public:
  explicit Lock(const std::string& wildcatDir);
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace tal::simbbs::userdb
