// The drop table as tests make and read it through the table layer, in a
// program directory that already holds DROPUSER.DBF and its two indexes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/records.h"
#include "dbase/dbase.h"

namespace tal::droptest {

// An index's keys with their record numbers, in key order.
using Keys = std::vector<std::pair<std::string, int>>;

// Appends record (a DROPUSER.DBF record string) with both its keys, as the
// monitor adds a new caller.
inline void AddDropRecord(const std::string& prog, const std::string& record) {
  Table table;
  Index names, counts;
  ASSERT_EQ(TableOpen(table, prog + "DROPUSER.DBF", kOpenSingle), 0);
  ASSERT_EQ(IndexOpen(names, prog + "DROPUSER.NDX", kOpenSingle), 0);
  ASSERT_EQ(IndexOpen(counts, prog + "DRPCOUNT.NDX", kOpenSingle), 0);
  std::int32_t number = 0;
  ASSERT_EQ(RecordWrite(table, number, record), 0);
  DropRecord drop;
  DropRecord::Parse(record, drop);
  ASSERT_EQ(IndexAddKey(names, drop.NameKey(), number), 0);
  ASSERT_EQ(IndexAddKey(counts, drop.CountKey(), number), 0);
  ASSERT_EQ(IndexClose(names), 0);
  ASSERT_EQ(IndexClose(counts), 0);
  ASSERT_EQ(TableClose(table, kCloseStrict), 0);
}

inline Keys ScanIndex(const std::string& path) {
  Keys keys;
  Index index;
  EXPECT_EQ(IndexOpen(index, path, kOpenSingle), 0) << path;
  std::int32_t number = 0;
  for (int status = IndexLocate(index, "", kLocateFirst, number); status == 0;
       status = IndexLocate(index, "", kLocateNext, number)) {
    keys.emplace_back(index.CurrentKey(), number);
  }
  IndexClose(index);
  return keys;
}

// A table's record strings in table order.
inline std::vector<std::string> TableRecords(const std::string& path) {
  std::vector<std::string> records;
  Table table;
  EXPECT_EQ(TableOpen(table, path, kOpenSingle), 0) << path;
  for (std::int32_t n = 1; n <= table.RecordCount(); ++n) {
    std::string record;
    EXPECT_EQ(RecordRead(table, n, record), 0);
    records.push_back(record);
  }
  TableClose(table, kCloseStrict);
  return records;
}

// DROPUSER.DBF's record strings in table order.
inline std::vector<std::string> DropTableRecords(const std::string& prog) {
  return TableRecords(prog + "DROPUSER.DBF");
}

}  // namespace tal::droptest
