// TALSETUP from start to end: the steps its main sequences.
#pragma once

#include "setup/app.h"

namespace tal {

// Needs a terminal: without one it says so on stderr and returns 2. With one
// it runs until the exit question is answered "Y", a failure's message has
// been read, or the line hangs up, and returns the exit status (EndProgram
// in setup/app.h). First-time setup left without a directory writes nothing
// and says so in one line on stderr.
int SetupMain();

// The program on a prepared app (colour table, programDir, title band): the
// configuration loaded or made, then the main menu. Returns how it ended,
// every table and lock released; nothing is shown for a failure here.
Outcome RunSetup(SetupApp& app);

}  // namespace tal
