/*
 * Runs one DOS program under DOSBox and turns its exit code into the process's own status. Main
 * reads the settings, takes the program either from the name it was started under or from the
 * first argument, translates the arguments and the start directory into DOS terms, and builds a
 * scratch directory holding the drive links, RUN.BAT and dosbox.conf. Holding the BoardLock, it
 * runs DOSBox through RunDosbox, then reads the RC.TXT that the batch file wrote and parses it
 * with ParseExitCode. Each failure goes to stderr through Fail with a kExit status.
 */
#include "tools/dosrun/dosrun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "dos/system.h"
#include "dos/usage.h"

extern char** environ;

namespace tal::dosrun {
namespace {

namespace fs = std::filesystem;

// DosArguments checks the command tail against this limit, counting each argument together with
// the blank before it.
constexpr std::size_t kMaxTail = 126;
// Upper bound for the timeout setting: one day, 86400 seconds.
constexpr int kMaxTimeout = 24 * 60 * 60;
constexpr const char* kExitFile = "RC.TXT";

// The runner's --help. An unknown option ends with the status of unusable
// arguments, never with one a DOS program could have given.
const ProgramUsage kUsage{
    .name = "dosrun",
    .manSection = "1",
    .forms = {"PROGRAM.EXE [ARGUMENT]..."},
    .summary = "Run one of the board's DOS programs under DOSBox and return its exit code.",
    .details = "Linked under a utility's name (KEMBRIX3.EXE) that DOSRUN.CFG maps to a real DOS "
               "program, it runs that program instead, and every argument is the program's.",
    .arguments =
        {
            {"PROGRAM.EXE", "the DOS program: an 8.3 name ending in .EXE or .COM"},
            {"ARGUMENT", "handed to the program; the Wildcat directory and what lies in it "
                         "become the same place on C:"},
        },
    .environment =
        {
            {"DOSRUN_CONFIG", "the settings file (default: DOSRUN.CFG beside the runner)"},
            {"TMPDIR", "where the run's scratch directory is made (default /tmp)"},
        },
    .exitStatus =
        {
            {"0-255", "the DOS program's own exit code"},
            {"125", "the settings or the arguments cannot be used; an unknown option"},
            {"126", "DOSBox could not start, ran past the time limit or gave no exit code; "
                    "or DOSRUN.LCK cannot be locked"},
            {"127", "the DOS program does not exist"},
        },
    .wrongOptionStatus = kExitSettings,
};

// Strips blanks, tabs and CRs from both ends, so CR LF settings lines parse like LF ones; empty or
// all-blank input gives an empty string.
std::string Trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

// Changes only the ASCII letters a-z and does not depend on the C locale.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Characters DOS allows in a file name besides letters and digits.
bool IsDosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// What DOS's command interpreter reads as plain text in a command tail.
bool IsPlainTailChar(char c) {
  // Rejects the blank and every byte below it, DEL and every byte above it, and the five listed
  // characters; the cast keeps bytes above 127 from comparing as negative.
  const auto u = static_cast<unsigned char>(c);
  return u > ' ' && u < 127 && std::string_view("<>|\"%").find(c) == std::string_view::npos;
}

// Keeps the trailing slash, so "a/b.exe" gives "a/" and a bare name gives "./", and the result can
// be joined to a file name directly.
std::string Dirname(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string Basename(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name the runner stands in for a DOS utility under (way A): a DOS program's
// name, 8.3 and ending in .EXE or .COM.
bool IsDosProgramName(const std::string& name) {
  // The extension is upper-cased here while IsDosName checks the characters, so "kem.exe" passes
  // as well as "KEM.EXE".
  const auto dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : Upper(name.substr(dot + 1));
  return IsDosName(name) && (ext == "EXE" || ext == "COM");
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  // On error the path comes back unchanged; otherwise lexically_normal folds "." and ".." elements
  // without looking at the file system.
  return ec ? path : p.lexically_normal().string();
}

bool ReadWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return true;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // A failed open leaves out in a failed state, so the flush's result covers both an unopenable
  // file and a short write.
  return static_cast<bool>(out.flush());
}

// Prints the text on stderr and returns status, so a caller can write return Fail(...).
int Fail(int status, const std::string& text) {
  std::fprintf(stderr, "dosrun: %s\n", text.c_str());
  return status;
}

// The scratch directory: made fresh for one run and removed with everything
// in it when the run ends. Its links are removed, never followed.
class Scratch {
 public:
  Scratch() {
    // Spelled on DOSBox's own command lines (the mounts), so it holds only
    // characters those lines take as they stand.
    std::string base = "/tmp";
    // TMPDIR is used only when it is absolute and made of letters, digits, '/', '.', '_' and '-';
    // otherwise /tmp is used.
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && *tmp == '/' &&
        std::all_of(tmp, tmp + std::strlen(tmp), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' ||
                 c == '-';
        })) {
      base = tmp;
    }
    std::string pattern = WithSlash(base) + "dosrun.XXXXXX";
    // mkdtemp replaces the X's in place. On failure path_ stays empty, which Main checks, and Main
    // then reports errno as the reason.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
  }
  ~Scratch() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// An exclusive lock on DOSRUN.LCK in the Wildcat directory for as long as it
// lives: DOSBox keeps DOS file locks to itself, so two nodes' utilities
// working on the user database at once would not see each other's locks.
// Another run's lock is waited for; a lock file that cannot be opened or
// locked is an error, never a reason to run without the lock.
class BoardLock {
 public:
  BoardLock() = default;
  ~BoardLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

  // Opens (or creates) the lock file and waits until the lock is ours; false
  // with the file and the system's reason in error when it cannot be had.
  bool Take(const std::string& path, std::string& error) {
    // O_CLOEXEC keeps the descriptor from passing into the DOSBox child at exec, so only this
    // process holds the lock.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    int rc = fd_ < 0 ? -1 : 0;
    // flock blocks until the lock is free; a wait interrupted by a signal is retried, and any
    // other error ends the loop with rc nonzero.
    while (fd_ >= 0 && (rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc == 0) return true;
    // errno is saved before close, which may change it.
    const int reason = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    error = "cannot lock " + path + ": " + std::strerror(reason);
    return false;
  }

 private:
  int fd_ = -1;
};

// The last lines of DOSBox's log, for a run that went wrong.
std::string LogTail(const std::string& path) {
  std::string text;
  if (!ReadWhole(path, text)) return "(no log)";
  // Keeps the last 600 bytes behind a "..." prefix; a shorter log is returned whole.
  constexpr std::size_t kTail = 600;
  if (text.size() > kTail) text = "..." + text.substr(text.size() - kTail);
  return text;
}

// Starts DOSBox headless and waits for it at most timeoutSeconds. True when
// it ended by itself with status 0, else false with a text for the sysop in
// error.
bool RunDosbox(const Settings& settings, const std::string& scratch, std::string& error) {
  std::vector<std::string> env;
  // Copies the environment without the SDL driver and HOME entries, which are then added with
  // fixed values, so each appears exactly once.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("SDL_VIDEODRIVER=") || entry.starts_with("SDL_AUDIODRIVER=") ||
        entry.starts_with("HOME=")) {
      continue;
    }
    env.emplace_back(entry);
  }
  env.emplace_back("SDL_VIDEODRIVER=dummy");
  env.emplace_back("SDL_AUDIODRIVER=dummy");
  // DOSBox may keep its own files under HOME; the user's home stays untouched.
  env.push_back("HOME=" + scratch);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string program = settings.dosbox;
  std::string confOption = "-conf";
  std::string conf = scratch + "dosbox.conf";
  std::string exitOption = "-exit";
  // argv and envp point into these local strings, which must stay alive until posix_spawn returns.
  std::vector<char*> argv = {program.data(), confOption.data(), conf.data(), exitOption.data(),
                             nullptr};

  const std::string log = scratch + "dosbox.log";
  // In the child, stdin reads /dev/null, and stdout and stderr both go to dosbox.log, which
  // LogTail reads when the run fails.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  // posix_spawn takes program as a path and does not search PATH, so the dosbox setting must name
  // the file itself.
  const int err = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    error = "DOSBox could not be started: " + program + ": " + std::strerror(err);
    return false;
  }
  // Polls with WNOHANG every 10 ms instead of blocking, so the deadline can be checked between
  // polls.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(settings.timeoutSeconds);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) {
      error = std::string("waiting for DOSBox: ") + std::strerror(errno);
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      // The killed child is reaped, retrying on EINTR, so it does not stay behind as a zombie.
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      error = "the DOS program ran longer than " + std::to_string(settings.timeoutSeconds) +
              " seconds and was stopped; DOSBox's log: " + LogTail(log);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A death by signal is reported as 128 plus the signal number, so SIGKILL (9) shows as 137.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "DOSBox ended with status " +
            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) +
            "; its log: " + LogTail(log);
    return false;
  }
  return true;
}

}  // namespace

// The loop runs while from <= size, so a last line without a newline is still read, and a trailing
// newline yields one empty line that is skipped. Lines are counted from 1 for the error text.
bool ParseSettings(std::string_view text, Settings& out, std::string& error) {
  int number = 0;
  std::size_t from = 0;
  while (from <= text.size()) {
    const auto end = std::min(text.find('\n', from), text.size());
    const std::string line = Trim(text.substr(from, end - from));
    from = end + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const auto eq = line.find('=');
    // A line without '=' gets an empty name and value, and so does "= x" get an empty name; both
    // fail the test below, as does "name =".
    const std::string name = eq == std::string::npos ? "" : Upper(Trim(line.substr(0, eq)));
    const std::string value = eq == std::string::npos ? "" : Trim(line.substr(eq + 1));
    if (name.empty() || value.empty()) {
      error = "line " + std::to_string(number) + " is not \"name = value\": " + line;
      return false;
    }
    if (name == "WILDCAT") {
      out.wildcat = WithSlash(value);
    } else if (name == "DOSBOX") {
      out.dosbox = value;
    } else if (name == "TIMEOUT") {
      // At most five digits keeps atoi within int; "0", "86401" and "2m" all reach the error,
      // since a value with a non-digit gives 0.
      const bool digits = value.size() <= 5 && value.find_first_not_of("0123456789") == std::string::npos;
      const int seconds = digits ? std::atoi(value.c_str()) : 0;
      if (seconds < 1 || seconds > kMaxTimeout) {
        error = "line " + std::to_string(number) + ": timeout must be 1-" +
                std::to_string(kMaxTimeout) + " seconds: " + value;
        return false;
      }
      out.timeoutSeconds = seconds;
    } else {
      // Any other name maps to a program and is stored under the upper-cased name that Main looks
      // up; a repeated name keeps its last value.
      out.programs[name] = value;
    }
  }
  return true;
}

// Splits at the first dot, so "A.B.C" has the extension "B.C" and fails because '.' is not a name
// character. "README" passes without an extension, "A." fails, and a nine-character base fails.
bool IsDosName(std::string_view name) {
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  return std::all_of(base.begin(), base.end(), IsDosNameChar) &&
         std::all_of(ext.begin(), ext.end(), IsDosNameChar);
}

bool DosArguments(const std::vector<std::string>& args, const std::string& wildcat,
                  std::vector<std::string>& out, std::string& error) {
  out.clear();
  std::size_t tail = 0;
  // wildcat ends in '/', so bare is the same directory spelled without it.
  const std::string bare = wildcat.substr(0, wildcat.size() - 1);
  for (const std::string& arg : args) {
    std::string dos = arg;
    // With wildcat "/bbs/wc/", "/bbs/wc/DATA/U.DAT" becomes C:\DATA\U.DAT and "/bbs/wc" becomes
    // C:\; the min keeps substr in range for bare.
    if (arg.starts_with(wildcat) || arg == bare) {
      dos = "C:\\" + arg.substr(std::min(arg.size(), wildcat.size()));
      std::replace(dos.begin(), dos.end(), '/', '\\');
    }
    // An empty argument is refused together with arguments that hold any character that is not
    // plain.
    if (dos.empty() || !std::all_of(dos.begin(), dos.end(), IsPlainTailChar)) {
      error = "the argument \"" + arg +
              "\" cannot be handed to a DOS program (blanks, < > | \" %, control characters "
              "and bytes above 126 have a meaning of their own on a DOS command line)";
      return false;
    }
    // Each argument costs its length plus the blank before it: "C:\X" and "-A" give 5 + 3 = 8.
    tail += 1 + dos.size();
    out.push_back(std::move(dos));
  }
  if (tail > kMaxTail) {
    error = "the command tail is " + std::to_string(tail) + " characters; DOS takes at most " +
            std::to_string(kMaxTail);
    return false;
  }
  return true;
}

DosPlace StartPlace(const std::string& cwd, const std::string& wildcat) {
  // Outside the Wildcat directory the default DosPlace, the root of E:, is returned; the same
  // happens when any element is not a DOS name, since such a place cannot be spelled on C:.
  if (!cwd.starts_with(wildcat)) return {};
  std::string path = "\\";
  std::stringstream rest(cwd.substr(wildcat.size()));
  // Empty elements from doubled or trailing slashes are skipped. With wildcat "/bbs/wc/", cwd
  // "/bbs/wc/msgs/" gives C: and \MSGS, and a cwd equal to wildcat gives the root.
  for (std::string element; std::getline(rest, element, '/');) {
    if (element.empty()) continue;
    if (!IsDosName(element)) return {};
    if (path.size() > 1) path += '\\';
    path += Upper(element);
  }
  return {'C', path};
}

std::string BatchFile(const DosPlace& place, const std::string& program,
                      const std::vector<std::string>& args) {
  std::string bat = "@ECHO OFF\r\n";
  bat += std::string(1, place.drive) + ":\r\n";
  bat += "CD " + place.path + "\r\n";
  // The program always runs from D:, where its own directory is mounted, while the current drive
  // and directory stay at the start place set above.
  bat += "D:\\" + Upper(program);
  for (const std::string& arg : args) bat += " " + arg;
  bat += "\r\n";
  // IF ERRORLEVEL n holds for every level from n up, so the first test that
  // holds, counting down, names the level exactly. Each label writes its own
  // file: the shell opens a redirection's file even when the IF before it
  // does not hold.
  for (int level = 255; level >= 1; --level) {
    bat += "IF ERRORLEVEL " + std::to_string(level) + " GOTO C" + std::to_string(level) + "\r\n";
  }
  // Level 0 has no label and is reached only when no test held. Each block ends in EXIT, so no
  // later ECHO runs: code 3 fails the tests for 255 down to 4, jumps to C3 and writes "RC 3".
  for (int level = 0; level <= 255; ++level) {
    if (level > 0) bat += ":C" + std::to_string(level) + "\r\n";
    bat += "ECHO RC " + std::to_string(level) + " >F:\\" + kExitFile + "\r\nEXIT\r\n";
  }
  return bat;
}

std::optional<int> ParseExitCode(std::string_view text) {
  // Only the first line counts, and Trim removes the CR the DOS ECHO leaves, so "RC 7" followed by
  // CR LF gives 7.
  const std::string line = Trim(text.substr(0, text.find('\n')));
  if (!line.starts_with("RC ")) return std::nullopt;
  const std::string number = Trim(line.substr(3));
  // At most three digits and at most 255, the range the IF ERRORLEVEL chain in BatchFile covers;
  // "RC 256" and "RC x" give no value.
  if (number.empty() || number.size() > 3 ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int code = std::atoi(number.c_str());
  if (code > 255) return std::nullopt;
  return code;
}

std::string DosboxConfig(const std::string& scratch, bool mountCurrent) {
  std::string conf =
      "[sdl]\nfullscreen=false\noutput=surface\n"
      "[dosbox]\nmemsize=16\n"
      "[cpu]\ncore=auto\ncycles=max\n"
      "[mixer]\nnosound=true\n"
      "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
      "[sblaster]\nsbtype=none\n"
      "[gus]\ngus=false\n"
      "[midi]\nmpu401=none\nmididevice=none\n"
      "[joystick]\njoysticktype=none\n"
      "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
      "[dos]\nkeyboardlayout=none\n"
      "[autoexec]\n";
  // Each mount names an entry that Main creates in the scratch directory beforehand under the
  // names c, d, e and f.
  conf += "MOUNT C " + scratch + "c\n";
  conf += "MOUNT D " + scratch + "d\n";
  // E: is mounted only when StartPlace chose it, and that is the only case in which Main makes the
  // e link.
  if (mountCurrent) conf += "MOUNT E " + scratch + "e\n";
  conf += "MOUNT F " + scratch + "f\n";
  // The last autoexec line runs the batch file, whose EXIT leaves DOSBox once the exit code is
  // written.
  conf += "F:\\RUN.BAT\n";
  return conf;
}

int Main(int argc, char** argv) {
  // argc can be 0 when the runner is started with an empty argv.
  if (argc < 1 || argv[0] == nullptr) return Fail(kExitSettings, "started without a name");
  // Under a DOS program's name every argument is that program's. Else a first
  // argument starting with "-" is the runner's own option, answered before
  // the settings are read ("./-X.EXE" names a program whose name starts so).
  if (argc >= 2 && !IsDosProgramName(Basename(argv[0]))) {
    // Only argv[1] is offered to AnswerOptions; when it returns a status, that status ends the run
    // before the settings are read.
    if (const auto status = AnswerOptions(std::span<const char* const>(argv + 1, 1), kUsage,
                                          ProgramDir())) {
      return *status;
    }
  }
  std::error_code ec;

  Settings settings;
  const char* configEnv = std::getenv("DOSRUN_CONFIG");
  std::string configPath;
  if (configEnv != nullptr && *configEnv != '\0') {
    configPath = configEnv;
  } else {
    // Without DOSRUN_CONFIG, the settings are looked for beside the executable as /proc/self/exe
    // resolves it.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) configPath = Dirname(self.string()) + "DOSRUN.CFG";
  }
  std::string text;
  // A default settings file that cannot be read leaves the defaults in Settings; only an
  // unreadable file named in DOSRUN_CONFIG is an error.
  if (!configPath.empty() && ReadWhole(configPath, text)) {
    std::string error;
    if (!ParseSettings(text, settings, error)) return Fail(kExitSettings, configPath + ": " + error);
  } else if (configEnv != nullptr && *configEnv != '\0') {
    return Fail(kExitSettings, "the settings file " + configPath + " cannot be read");
  }

  // In place of a utility, or the DOS program as the first argument.
  const std::string startedAs = argv[0];
  std::string program;
  std::string invoked;
  int first = 1;
  // The key is the upper-cased base name, matching how ParseSettings stores names, so "kem.exe"
  // finds a KEM.EXE entry.
  const auto stand = settings.programs.find(Upper(Basename(startedAs)));
  if (stand != settings.programs.end()) {
    program = stand->second;
    invoked = startedAs;
  } else if (argc >= 2) {
    program = argv[1];
    invoked = argv[1];
    first = 2;
  } else {
    return Fail(kExitSettings, "usage: dosrun PROGRAM.EXE [ARGUMENTS...], or start it under a name "
                               "DOSRUN.CFG maps to a DOS program (" + configPath + ")");
  }
  program = Absolute(program);
  const std::string wildcat =
      WithSlash(Absolute(settings.wildcat.empty() ? Dirname(invoked) : settings.wildcat));
  if (!fs::is_regular_file(program, ec)) return Fail(kExitNoProgram, program + ": no such DOS program");
  const std::string name = Basename(program);
  // For a name without a dot, rfind gives npos and npos + 1 wraps to 0, so ext becomes the whole
  // name; the find('.') test below rejects such a name anyway.
  const std::string ext = Upper(name.substr(std::min(name.size(), name.rfind('.') + 1)));
  if (!IsDosName(name) || name.find('.') == std::string::npos || (ext != "EXE" && ext != "COM")) {
    return Fail(kExitSettings, program + ": not a DOS program name (8.3, ending in .EXE or .COM)");
  }
  if (!fs::is_directory(wildcat, ec)) {
    return Fail(kExitSettings, wildcat + ": the Wildcat directory does not exist");
  }

  std::vector<std::string> args;
  for (int i = first; i < argc; ++i) args.emplace_back(argv[i]);
  std::vector<std::string> dosArgs;
  std::string error;
  if (!DosArguments(args, wildcat, dosArgs, error)) return Fail(kExitSettings, error);

  // WithSlash gives cwd the trailing slash that StartPlace's prefix test needs.
  const std::string cwd = WithSlash(fs::current_path(ec).string());
  if (ec) return Fail(kExitSettings, std::string("no current directory: ") + ec.message());
  const DosPlace place = StartPlace(cwd, wildcat);

  Scratch scratch;
  if (scratch.path().empty()) {
    return Fail(kExitDosbox, std::string("no scratch directory: ") + std::strerror(errno));
  }
  const std::string& s = scratch.path();
  // Each step runs only if the one before it left ec clear, so the first error is the one
  // reported.
  fs::create_directory_symlink(wildcat, s + "c", ec);
  if (!ec) fs::create_directory_symlink(Dirname(program), s + "d", ec);
  if (!ec && place.drive == 'E') fs::create_directory_symlink(cwd, s + "e", ec);
  // f is a real directory: RUN.BAT is written into it, and the batch file writes RC.TXT there.
  if (!ec) fs::create_directory(s + "f", ec);
  if (ec || !WriteWhole(s + "f/RUN.BAT", BatchFile(place, name, dosArgs)) ||
      !WriteWhole(s + "dosbox.conf", DosboxConfig(s, place.drive == 'E'))) {
    return Fail(kExitDosbox, "cannot prepare " + s + ": " + (ec ? ec.message() : "write failed"));
  }

  BoardLock lock;
  // The lock is taken only once the scratch directory is ready and is held through the DOSBox run
  // and the read of the exit code; it is released when lock goes out of scope at return.
  if (!lock.Take(wildcat + "DOSRUN.LCK", error)) return Fail(kExitDosbox, error);
  if (!RunDosbox(settings, s, error)) return Fail(kExitDosbox, error);
  std::string rc;
  // RunDosbox succeeding only means DOSBox itself ended with 0; the program's exit code comes from
  // RC.TXT alone.
  if (!ReadWhole(s + "f/" + kExitFile, rc)) {
    return Fail(kExitDosbox, "DOSBox ended without the program's exit code; its log: " +
                                 LogTail(s + "dosbox.log"));
  }
  const std::optional<int> code = ParseExitCode(rc);
  if (!code) return Fail(kExitDosbox, "unreadable exit code file: " + rc);
  return *code;
}

}  // namespace tal::dosrun
