// The large drop tables of the benchmarks, made through the table layer in a
// program directory that already holds the delivered DROPUSER.DBF and its two
// indexes.
#pragma once

#include <cstdint>
#include <string>

#include "data/records.h"
#include "dbase/dbase.h"

namespace talbench {

// Appends callers records: record i holds nameOf(i), its last drop on day
// lastDay - i mod 60 and the count i mod 99 + 1, with both keys.
template <typename NameOf>
void FillDropTable(const std::string& prog, long callers, long lastDay, NameOf nameOf) {
  tal::Table table;
  tal::Index names, counts;
  tal::TableOpen(table, prog + "DROPUSER.DBF", tal::kOpenSingle);
  tal::IndexOpen(names, prog + "DROPUSER.NDX", tal::kOpenSingle);
  tal::IndexOpen(counts, prog + "DRPCOUNT.NDX", tal::kOpenSingle);
  tal::DropRecord drop;
  for (long i = 0; i < callers; ++i) {
    drop.userName = nameOf(i);
    drop.lastDrop = tal::DropRecord::LastDropField(lastDay - i % 60);
    drop.dropCount = tal::DropRecord::DropCountField(static_cast<int>(i % 99) + 1);
    std::int32_t number = 0;
    tal::RecordWrite(table, number, drop.Compose());
    tal::IndexAddKey(names, drop.NameKey(), number);
    tal::IndexAddKey(counts, drop.CountKey(), number);
  }
  tal::IndexClose(names);
  tal::IndexClose(counts);
  tal::TableClose(table, tal::kCloseStrict);
}

}  // namespace talbench
