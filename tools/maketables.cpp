// Writes the tables and indexes delivered with the system into the folder
// given as the only argument: maketables <dir>
#include <cstdio>
#include <string>

#include "data/tables.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: maketables <dir>\n");
    return 2;
  }
  std::string dir = argv[1];
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::string problem;
  if (tal::tables::WriteDelivered(dir, problem) != 0) {
    std::fprintf(stderr, "maketables: %s\n", problem.c_str());
    return 1;
  }
  return 0;
}
