/*
 * Provides the shared test helpers: a temporary directory that deletes itself, paths to built
 * programs, installing through cmake, running a child process over pipes, and reading or writing
 * whole files. Run builds the child's environment from the current one plus the options, then
 * forks and execs the child. DrainPipes then feeds standard input and collects standard output and
 * standard error until both close. Failures are reported with gtest's ADD_FAILURE instead of
 * exceptions, and the caller gets a RunResult whose exitCode stays -1.
 */
#include "tests/testkit/testkit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace testkit {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp replaces the six trailing X's in place, so the template is copied into a writable,
  // NUL-terminated buffer.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tallivos-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
    // The fallback still ends in "/" so operator/ joins names the same way.
    path_ = "/nonexistent/";
    return;
  }
  path_ = std::string(buf.data()) + "/";
}

TempDir::~TempDir() {
  // The error_code overloads keep the destructor from throwing, and iteration stops at the first
  // error.
  std::error_code ec;
  // A test may leave read-only folders behind; make them writable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // remove_all needs write permission on each folder to unlink its entries, so owner permissions
    // are added before removing.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string BuiltProgram(const std::string& name) { return std::string(TAL_BIN_DIR) + "/" + name; }

bool InstallProgramDir(const std::string& dir) {
  // Run finds cmake on PATH; on failure both output streams go into the failure message.
  RunResult r = Run({"cmake", "--install", TAL_BINARY_DIR, "--prefix", dir});
  if (r.exitCode != 0) {
    ADD_FAILURE() << "cmake --install failed (" << r.exitCode << "): " << r.out << r.err;
    return false;
  }
  return true;
}

namespace {

// Polls output and input together in one loop, so a child blocked on a full output pipe cannot
// deadlock against the parent writing its input.
void DrainPipes(int outFd, int errFd, int inFd, const std::string& input, RunResult& result) {
  size_t sent = 0;
  // With no input, the child's standard input is closed at once so it sees end of file
  // immediately.
  if (inFd >= 0 && input.empty()) {
    close(inFd);
    inFd = -1;
  }
  char buf[65536];
  // Ends only when both output pipes have reached end of file or failed; standard input may still
  // be open if the child never read it.
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3];
    int n = 0;
    int outIdx = -1, errIdx = -1, inIdx = -1;
    if (outFd >= 0) { outIdx = n; fds[n++] = {outFd, POLLIN, 0}; }
    if (errFd >= 0) { errIdx = n; fds[n++] = {errFd, POLLIN, 0}; }
    if (inFd >= 0) { inIdx = n; fds[n++] = {inFd, POLLOUT, 0}; }
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto pump = [&](int idx, int& fd, std::string& into) {
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t got = read(fd, buf, sizeof buf);
      if (got > 0) {
        into.append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
      }
    };
    pump(outIdx, outFd, result.out);
    pump(errIdx, errFd, result.err);
    if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // Partial writes advance sent. When the child has closed its end, the write fails because
      // SIGPIPE is ignored, and the pipe is closed.
      ssize_t put = write(inFd, input.data() + sent, input.size() - sent);
      if (put > 0) sent += static_cast<size_t>(put);
      if (put < 0 || sent == input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  if (argv.empty()) return result;

  // A sorted map of name to value: unsetEnv is removed first and options.env applied after, so a
  // name in both ends up set. Entries without '=' are dropped.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& name : options.unsetEnv) env.erase(name);
  for (const auto& [k, v] : options.env) env[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // execvpe takes non-const char*, so the arguments are copied into strings the process owns.
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  int outPipe[2], errPipe[2], inPipe[2];
  // O_CLOEXEC keeps the pipe ends out of the executed program; dup2 onto 0, 1 and 2 gives
  // descriptors without that flag.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0 ||
      pipe2(inPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // 126 and 127 follow the shell's codes for "cannot run" and "not found".
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    execvpe(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  // The parent closes the child's ends so that reads see end of file once the child and its
  // descendants close theirs.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    ADD_FAILURE() << "fork failed";
    return result;
  }
  DrainPipes(outPipe[0], errPipe[0], inPipe[1], options.input, result);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exitCode = 256 + WTERMSIG(status);
  return result;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file yields an empty string, the same as an empty file.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // False when the file could not be opened or the write failed.
  return static_cast<bool>(out);
}

bool Exists(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a dangling link reports false.
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops '\n' but keeps '\r', and a final newline adds no empty line: "a\n\nb\n" gives
  // {"a", "", "b"}.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace testkit
