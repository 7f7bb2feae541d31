// TALSETUP from start to end: the steps its main sequences.
#pragma once

namespace tal {

// Needs a terminal: without one it says so on stderr and returns 2. With one
// it never returns; the program ends through the exit question or a fatal
// error.
int SetupMain();

}  // namespace tal
