// demo_setup PROGRAMDIR WILDCATDIR: configures a freshly installed program
// directory for the demo: TALLIVOS.CFG (the bulletin in WILDCATDIR/BULLET/,
// the default viewer WILDCATDIR/PAGEVIEW.EXE, which the simulated installation
// provides as talview), the demo's security profiles and their notice files.
#include <cstdio>
#include <string>

#include "tools/demo/demo_board.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: demo_setup PROGRAMDIR WILDCATDIR\n", stderr);
    return 2;
  }
  std::string programDir = argv[1];
  std::string wildcatDir = argv[2];
  if (programDir.empty() || programDir.back() != '/') programDir += '/';
  if (wildcatDir.empty() || wildcatDir.back() != '/') wildcatDir += '/';

  tal::demo::BoardSettings settings;
  settings.wildcatDir = wildcatDir;
  settings.sysopRef = "MORGANREYE";
  std::string problem;
  if (!tal::demo::WriteDemoBoard(programDir, settings, problem)) {
    std::fprintf(stderr, "demo_setup: %s\n", problem.c_str());
    return 1;
  }
  return 0;
}
