// TALSETUP, the sysop's configuration program. An "M" in the arguments forces
// the monochrome colour set.
#include "dos/system.h"
#include "setup/program.h"

int main(int argc, char** argv) {
  tal::SetProgramArguments(argc, argv);
  return tal::SetupMain();
}
