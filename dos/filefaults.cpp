/*
 * Holds at most one planned fault and a map from open handles to their names, both in
 * function-local statics shared by every caller. The file layer calls Fires before each operation.
 * Fires checks the operation, then the name, then the skip count, and only then uses the fault up.
 */
#include "dos/filefaults.h"

#include <signal.h>

#include <map>
#include <optional>

#include "dos/files.h"

namespace tal {
namespace {

std::optional<FileFault>& Pending() {
  static std::optional<FileFault> pending;
  return pending;
}

std::map<int, std::string>& HandleNames() {
  static std::map<int, std::string> names;
  return names;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool ContainsNoCase(const std::string& text, const std::string& part) {
  if (part.size() > text.size()) return false;
  // An empty part matches at start 0, so a fault with no name matches every file, including
  // handles with no remembered name.
  for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
    std::size_t k = 0;
    while (k < part.size() && UpperAscii(text[start + k]) == UpperAscii(part[k])) ++k;
    if (k == part.size()) return true;
  }
  return false;
}

}  // namespace

void PlanFileFault(const FileFault& fault) { Pending() = fault; }

void ClearFileFault() { Pending().reset(); }

namespace faults {

bool Fires(FileOperation operation, const std::string& name) {
  std::optional<FileFault>& pending = Pending();
  if (!pending) return false;
  if (pending->operation != FileOperation::kAny && pending->operation != operation) return false;
  if (!ContainsNoCase(name, pending->nameContains)) return false;
  // Only matching operations count down the skip. With skip 2, the third matching call fires.
  if (pending->skip > 0) {
    --pending->skip;
    return false;
  }
  // The fault is dropped before stopping, so the operation goes on once continued.
  if (pending->stopInstead) {
    pending.reset();
    ::raise(SIGSTOP);
    return false;
  }
  const int number = pending->errorNumber;
  pending.reset();
  SetDosError(number);
  return true;
}

void RememberHandle(int handle, const std::string& name) { HandleNames()[handle] = name; }

void ForgetHandle(int handle) { HandleNames().erase(handle); }

std::string HandleName(int handle) {
  const auto it = HandleNames().find(handle);
  return it == HandleNames().end() ? std::string() : it->second;
}

}  // namespace faults
}  // namespace tal
