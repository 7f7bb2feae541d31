// Stand-in KEMBRIX2.EXE of the simulated installation (see simbbs.h).
#include <csignal>
#include <string>
#include <vector>

#include "tools/simbbs/kembrix.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = tal::simbbs::RunStandIn(tal::simbbs::Utility::Kembrix2, args);
  if (code > 255) {
    std::signal(code - 256, SIG_DFL);
    std::raise(code - 256);
  }
  return code;
}
