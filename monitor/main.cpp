// TALLIVOS, the drop monitor: started on a node after each call, with
// WCNODEID naming the node. It takes no arguments and always ends with
// status 0.
#include "dos/system.h"
#include "monitor/run.h"

int main(int argc, char** argv) {
  tal::SetProgramArguments(argc, argv);
  return tal::MonitorMain();
}
