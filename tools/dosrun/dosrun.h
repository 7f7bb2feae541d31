// dosrun: runs one of the board's DOS utilities (KEMBRIX3.EXE, KEMBRIX2.EXE)
// under DOSBox, headless, and hands back its exit code, so that the monitor
// and TALSETUP can start it like any Linux program.
//
// It is started in one of two ways:
//   - in place of the utility: the runner is copied or linked to the
//     utility's name in the Wildcat directory (KEMBRIX3.EXE), and the settings
//     name the real DOS program for that name;
//   - as the interpreter of DOS executables (binfmt_misc), or by hand:
//     `dosrun PROGRAM.EXE ARGS...`, the real DOS program left in place.
//
// Drives inside DOSBox:
//   C:  the Wildcat directory
//   D:  the directory that holds the real DOS program
//   E:  the current directory, when it is not inside the Wildcat directory
//       (inside it, the program starts in the same place on C:)
//   F:  the runner's scratch directory (the batch file and the exit code)
// An argument that starts with the Wildcat directory is handed over as the
// same place on C: ("/home/bbs/wc/" becomes "C:\"); the others as they stand.
//
// Exit status: the DOS program's exit code (0-255), or
//   125  the settings or the arguments cannot be used (said on stderr)
//   126  DOSBox could not be started, ran past the time limit, or ended
//        without the program's exit code (said on stderr, with DOSBox's log);
//        or the lock file DOSRUN.LCK in the Wildcat directory cannot be
//        opened, created or locked, in which case the program is not run at
//        all and stderr says "dosrun: cannot lock <path>: <the system's reason>"
//   127  the real DOS program does not exist
//
// Only one DOS program runs at a time on a board: the runner holds an
// exclusive lock on DOSRUN.LCK in the Wildcat directory for the whole DOSBox
// run, and a runner that finds the lock held by another waits for it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tal::dosrun {

inline constexpr int kExitSettings = 125;
inline constexpr int kExitDosbox = 126;
inline constexpr int kExitNoProgram = 127;

// The settings file, DOSRUN.CFG beside the runner's executable unless the
// environment variable DOSRUN_CONFIG names another. Lines "name = value";
// blank lines and lines starting with "#" are skipped; names are compared
// without regard to case.
//   wildcat   the Wildcat directory (default: the directory of the name the
//             utility was started under)
//   dosbox    the DOSBox program (default /usr/bin/dosbox)
//   timeout   seconds the DOS program may run (default 120)
//   <NAME>    any other name, e.g. KEMBRIX3.EXE: the real DOS program that
//             the runner stands in for when started under that name
struct Settings {
  std::string wildcat;
  std::string dosbox = "/usr/bin/dosbox";
  int timeoutSeconds = 120;
  std::map<std::string, std::string> programs;  // upper-cased name -> path
};

// Parses the settings text; false with error naming the line that cannot be
// used.
bool ParseSettings(std::string_view text, Settings& out, std::string& error);

// True for a name DOS can use as one 8.3 path element (case ignored).
bool IsDosName(std::string_view name);

// The arguments as the DOS program gets them: the Wildcat directory (which
// ends in "/") and what follows it become the same place on C:. Fails with
// error when an argument holds a character DOS's command line would act on
// (blank, < > | " %, control characters, bytes above 126) or the command
// tail grows past DOS's 126 characters.
bool DosArguments(const std::vector<std::string>& args, const std::string& wildcat,
                  std::vector<std::string>& out, std::string& error);

// Where the program starts inside DOSBox: a drive letter and the path on it
// ("\" for the root). cwd and wildcat end in "/". Inside the Wildcat
// directory it is the same place on C: when every element is a DOS name;
// anywhere else it is the root of E:, which the runner mounts on cwd.
struct DosPlace {
  char drive = 'E';
  std::string path = "\\";
};
DosPlace StartPlace(const std::string& cwd, const std::string& wildcat);

// The batch file DOSBox runs: change to place, run D:\program with args,
// write the exit code to F:\RC.TXT through a chain of IF ERRORLEVEL tests
// (DOSBox itself ends with 0 whatever the program returned), and leave
// DOSBox. Lines end in CR LF.
std::string BatchFile(const DosPlace& place, const std::string& program,
                      const std::vector<std::string>& args);

// The exit code in F:\RC.TXT's text ("RC n"), when it holds one.
std::optional<int> ParseExitCode(std::string_view text);

// DOSBox's configuration: no sound, no joystick or serial ports, cycles at
// the maximum, the mounts (each a link in the scratch directory, so that no
// host path is ever spelled on a DOS command line) and the batch file.
std::string DosboxConfig(const std::string& scratch, bool mountCurrent);

// The whole runner: argv as main got it. Returns the exit status.
int Main(int argc, char** argv);

}  // namespace tal::dosrun
