// Program starts, the program's own identity and environment, and the
// configuration scrambling routine.
//
// RunProgram, RunShell, EnvValue and DosVersion touch the layer's error
// number as files.h describes; scrambling leaves it alone.
#pragma once

#include <string>
#include <vector>

namespace tal {

// Records the program's arguments for CommandTail. Each main calls it first.
void SetProgramArguments(int argc, const char* const* argv);

// Runs program directly (no shell; the name is resolved like any file name of
// the layer, no search path) with params split on blanks into its arguments.
// Returns the exit code for a normal exit, 256 + the signal number when a
// signal ended it, or, when it could not be started, the DOS-style error code
// (2 not found, 3 path not found, 5 access denied, 1 otherwise) with the
// layer's error number set.
int RunProgram(const std::string& program, const std::string& params);
// The same with an argument vector, for arguments that may hold blanks.
int RunProgram(const std::string& program, const std::vector<std::string>& args);
// Why the last RunProgram could not start its program, as the system words
// it ("No such file or directory", "Permission denied", "Exec format error"
// for a file the system cannot execute, such as a DOS executable with no
// emulator registered for it); "" when that program started.
std::string StartFailureReason();
// Whether the last RunProgram found a file the system has no loader for
// ("Exec format error"): a DOS program with no runner made for it.
bool StartFailedForFormat();
// Runs commandLine through /bin/sh -c; returns as RunProgram does.
int RunShell(const std::string& commandLine);

// Full path of the running executable; "" when it cannot be read.
std::string ExeName();
// Directory of ExeName() ending in "/"; "" when ExeName() is "".
std::string ProgramDir();
// The arguments joined by one blank, a-z upper-cased, leading blanks skipped.
std::string CommandTail();
// Value of an environment variable, "" when absent.
std::string EnvValue(const std::string& name);
// A fixed DOS-like version, 330; clears the error number.
int DosVersion();

// Scrambles or unscrambles data in place with key (applying it twice gives
// the data back). An empty key or one longer than 44 bytes changes nothing.
void Scramble(std::string& data, const std::string& key);

}  // namespace tal
