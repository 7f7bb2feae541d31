// Program starts and the running program's own identity.
//
// Programs are started directly with an argument vector, never through a
// shell, so a name or argument with blanks or shell characters can neither
// break nor change what runs. RunShell is the one deliberate exception.
#include "dos/system.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos/doserrors.h"
#include "dos/dosnames.h"
#include "dos/files.h"

extern char** environ;

namespace tal {
namespace {

std::vector<std::string>& ProgramArguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

std::string& StartFailure() {
  static std::string reason;
  return reason;
}

constexpr int kSignalBase = 256;
constexpr std::size_t kMaxScrambleKey = 44;
constexpr unsigned char kScrambleStep = 17;

// Splits a DOS command tail into words at blanks.
std::vector<std::string> SplitTail(const std::string& params) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : params) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

void SetProgramArguments(int argc, const char* const* argv) {
  std::vector<std::string>& arguments = ProgramArguments();
  arguments.clear();
  for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    arguments.emplace_back(argv[i]);
  }
}

int RunProgram(const std::string& program, const std::vector<std::string>& args) {
  SetDosError(0);
  StartFailure().clear();
  if (program.empty() || program.find('\0') != std::string::npos) {
    StartFailure() = std::strerror(EINVAL);
    SetCondition(kCondBadName);
    return kCondBadName;
  }
  const std::string path = ResolveName(program);
  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.push_back(path);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // What this program wrote so far comes before anything the child writes.
  std::fflush(nullptr);
  // The child starts with every signal at its default and none blocked,
  // whatever this program ignores or blocks while it runs.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t all;
  sigset_t none;
  ::sigfillset(&all);
  ::sigemptyset(&none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  const int err = ::posix_spawn(&child, path.c_str(), nullptr, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  if (err != 0) {
    // The exec's own errno comes back from posix_spawn: ENOEXEC for a file
    // the kernel has no loader for is the case a sysop meets most, a DOS
    // utility left in place without its runner.
    StartFailure() = std::strerror(err);
    const int condition = ConditionForErrno(err, path);
    SetCondition(condition);
    return condition;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      const int condition = ConditionForErrno(errno);
      SetCondition(condition);
      return condition;
    }
  }
  if (WIFSIGNALED(status)) return kSignalBase + WTERMSIG(status);
  return WEXITSTATUS(status);
}

std::string StartFailureReason() { return StartFailure(); }

bool StartFailedForFormat() { return StartFailure() == std::strerror(ENOEXEC); }

int RunProgram(const std::string& program, const std::string& params) {
  return RunProgram(program, SplitTail(params));
}

int RunShell(const std::string& commandLine) {
  return RunProgram("/bin/sh", std::vector<std::string>{"-c", commandLine});
}

std::string ExeName() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

std::string ProgramDir() {
  const std::string exe = ExeName();
  const auto slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  return exe.substr(0, slash + 1);
}

std::string CommandTail() {
  std::string tail;
  for (const std::string& argument : ProgramArguments()) {
    if (!tail.empty()) tail += ' ';
    tail += argument;
  }
  for (char& c : tail) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  const auto first = tail.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : tail.substr(first);
}

std::string EnvValue(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return {};
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? value : "";
}

int DosVersion() {
  SetDosError(0);
  return 330;
}

void Scramble(std::string& data, const std::string& key) {
  if (key.empty() || key.size() > kMaxScrambleKey) return;
  // The work area restarts from the key on every call, so a second call
  // with the same key undoes the first.
  std::string work = key;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::size_t k = i % work.size();
    work[k] = static_cast<char>(static_cast<unsigned char>(work[k]) + kScrambleStep);
    data[i] = static_cast<char>(data[i] ^ work[k]);
  }
}

}  // namespace tal
