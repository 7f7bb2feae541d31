// Helpers shared by the dBASE layer's tests: a whole-index check through the
// tree's own invariant walk. Keys are padded with tal::PadRight
// (dos/strings.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbase/dbase.h"
#include "dbase/dbf.h"
#include "dbase/dbfile.h"
#include "dbase/ndx.h"
#include "dos/strings.h"

namespace dbtest {

struct IndexContents {
  int status = -1;
  std::string problem;
  int depth = 0;
  std::vector<tal::ndx::Entry> entries;
};

// Reads the index file afresh and checks every invariant of the tree.
inline IndexContents ReadIndexFile(const std::string& path) {
  IndexContents out;
  tal::DbFile file;
  out.status = file.Open(path);
  if (out.status != tal::kDbOk) return out;
  tal::ndx::Tree tree;
  out.status = tree.Load(&file);
  if (out.status != tal::kDbOk) return out;
  out.status = tree.Check(&out.entries, &out.problem, &out.depth);
  return out;
}

}  // namespace dbtest
