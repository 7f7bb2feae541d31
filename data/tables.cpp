/*
 * Builds the dBASE field lists for the drop-user, profile and node-mark tables and writes the
 * delivered set of table and index files into a directory. WriteDelivered creates each table with
 * dbf::CreateTable and each index through MakeIndex, which opens a new index with its key
 * expression and closes it at once. The steps run in a fixed order and stop at the first failure,
 * reporting that file's name and status. NODEMARK.DBF is reopened after it is created so that one
 * blank record per node can be appended.
 */
#include "data/tables.h"

#include <cstdio>

#include "data/records.h"
#include "dbase/dbase.h"

namespace tal::tables {
namespace {

constexpr int Width(std::size_t width) { return static_cast<int>(width); }

}  // namespace

std::vector<dbf::Field> DropUserFields() {
  return {{"USERNAME", 'C', Width(kDropUserNameWidth), 0},
          {"LASTDROP", 'N', Width(kDropLastDropWidth), 0},
          {"DROPCTR", 'C', Width(kDropCountWidth), 0}};
}

std::vector<dbf::Field> ProfileFields() {
  std::vector<dbf::Field> fields = {{"PROFILE", 'C', Width(kProfileNameWidth), 0},
                                    {"DELETEAT", 'C', Width(kProfileThresholdWidth), 0},
                                    {"DISABLEAT", 'C', Width(kProfileThresholdWidth), 0}};
  // Each drop number gets its own field, named with two digits: drop 7 gives DROP07. The
  // eight-byte buffer holds DROP, the two digits and the terminator.
  for (int drop = 1; drop <= kProfileDrops; ++drop) {
    char name[8];
    std::snprintf(name, sizeof name, "DROP%02d", drop);
    fields.push_back({name, 'C', Width(kActionEntryWidth), 0});
  }
  return fields;
}

std::vector<dbf::Field> NodeMarkFields() { return {{"LOGSIZE", 'N', Width(kNodeMarkLogSizeWidth), 0}}; }

std::vector<std::string> DeliveredFileNames() {
  return {"TALLIVOS.DBF", "TALLIVOS.NDX", "NODEMARK.DBF", "DROPUSER.ORG",
          "DROPUSER.DBF", "DROPUSER.NDX", "DRPCOUNT.NDX"};
}

namespace {

// Creates an empty index file by opening it through the overload that takes an expression and key
// length, and then closing it. The close flushes the new tree to disk. The status of the first
// failing step is returned.
int MakeIndex(const std::string& path, const char* expression, std::size_t keyLength) {
  Index index;
  if (int rc = IndexOpen(index, path, expression, static_cast<int>(keyLength), kOpenSingle + 6);
      rc != kDbOk) {
    return rc;
  }
  return IndexClose(index);
}

}  // namespace

bool WriteDelivered(const std::string& dir, std::string& file, int& status) {
  file.clear();
  // Keeps a step's status; false, with the file named, when it failed.
  const auto step = [&](const char* name, int stepStatus) {
    status = stepStatus;
    if (stepStatus != kDbOk) file = name;
    return stepStatus == kDbOk;
  };
  const std::vector<dbf::Field> dropUser = DropUserFields();
  // The || chain stops at the first failed step, so later files are not attempted once one fails.
  if (!step("TALLIVOS.DBF", dbf::CreateTable(dir + "TALLIVOS.DBF", ProfileFields())) ||
      !step("TALLIVOS.NDX",
            MakeIndex(dir + "TALLIVOS.NDX", kProfileIndexExpression, kProfileKeyLength)) ||
      !step("NODEMARK.DBF", dbf::CreateTable(dir + "NODEMARK.DBF", NodeMarkFields()))) {
    return false;
  }
  {
    // A blank mark for every node, so that each node's first run can store
    // its mark by rewriting its own record.
    Table table;
    if (!step("NODEMARK.DBF", TableOpen(table, dir + "NODEMARK.DBF", kOpenSingle))) {
      return false;
    }
    const std::string blank = NodeMarkRecord().Compose();
    for (int node = 1; node <= kDeliveredNodes; ++node) {
      // A record number of 0 makes RecordWrite append after the last record, so the loop adds
      // kDeliveredNodes blank records in order.
      std::int32_t number = 0;
      if (!step("NODEMARK.DBF", RecordWrite(table, number, blank))) return false;
    }
    // A strict close writes the header date, the record count and the end-of-file mark, and
    // reports the first error.
    if (!step("NODEMARK.DBF", TableClose(table, kCloseStrict))) return false;
  }
  // DROPUSER.ORG and DROPUSER.DBF are built from the same field list, so both start empty with the
  // same layout.
  return step("DROPUSER.ORG", dbf::CreateTable(dir + "DROPUSER.ORG", dropUser)) &&
         step("DROPUSER.DBF", dbf::CreateTable(dir + "DROPUSER.DBF", dropUser)) &&
         step("DROPUSER.NDX",
              MakeIndex(dir + "DROPUSER.NDX", kDropNameIndexExpression, kDropNameKeyLength)) &&
         step("DRPCOUNT.NDX",
              MakeIndex(dir + "DRPCOUNT.NDX", kDropCountIndexExpression, kDropCountKeyLength));
}

}  // namespace tal::tables
