// Helpers shared by the test programs: scratch folders, running built
// executables the way a sysop does, and reading and writing whole files.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testkit {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes out of scope. path() ends in "/".
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Installs the built programs and delivered files into dir with
// `cmake --install <build> --prefix dir`, exactly as a sysop installs them.
// Returns false (and reports a test failure) when the install fails.
bool InstallProgramDir(const std::string& dir);

// Path of an executable built by this project (for example "simbbs").
std::string BuiltProgram(const std::string& name);

struct RunResult {
  int exitCode = -1;      // the exit status, or 256 + signal number
  std::string out;        // everything written to standard output
  std::string err;        // everything written to standard error
};

struct RunOptions {
  std::string cwd;                               // "" = current directory
  std::map<std::string, std::string> env;        // added to (or replacing) the environment
  std::vector<std::string> unsetEnv;             // removed from the environment
  std::string input;                             // sent to standard input, then closed
};

// Runs argv[0] directly (no shell) with the given arguments; standard input,
// output and error are pipes, so the program sees no terminal.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options = {});

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
// The text's lines without their "\n" (what a reader tool printed).
std::vector<std::string> Lines(const std::string& text);

}  // namespace testkit
