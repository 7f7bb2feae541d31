// The stand-in user-database utilities KEMBRIX3.EXE and KEMBRIX2.EXE (their
// behaviour is described in simbbs.h). Their main functions only call
// RunStandIn.
#pragma once

#include <string>
#include <vector>

#include "tools/simbbs/simbbs.h"

namespace tal::simbbs {

// Handles one call with the program's arguments (argv[1] on), journals it
// in the directory of the running executable, and returns the exit code;
// 256 + n asks the caller to end by signal n.
int RunStandIn(Utility utility, const std::vector<std::string>& args);

}  // namespace tal::simbbs
