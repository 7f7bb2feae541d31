// Writes the tables and indexes delivered with the system into the folder
// given as the only argument: maketables <dir>
#include <cstdio>
#include <string>

#include "data/history.h"
#include "data/tables.h"
#include "dbase/dbase.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: maketables <dir>\n");
    return 2;
  }
  std::string dir = argv[1];
  if (dir.empty() || dir.back() != '/') dir += '/';
  std::string file;
  int status = 0;
  if (!tal::tables::WriteDelivered(dir, file, status)) {
    std::fprintf(stderr, "maketables: %s: %s\n", file.c_str(), tal::TableErrorText(status).c_str());
    return 1;
  }
  // The call history, empty: the monitor appends to it, TALSTATS reads it.
  if (status = tal::CreateHistoryTable(dir + tal::kHistoryFileName); status != tal::kDbOk) {
    std::fprintf(stderr, "maketables: %s: %s\n", tal::kHistoryFileName,
                 tal::TableErrorText(status).c_str());
    return 1;
  }
  return 0;
}
