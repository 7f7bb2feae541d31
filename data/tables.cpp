#include "data/tables.h"

#include <cstdio>

#include "dbase/dbase.h"

namespace tal::tables {

std::vector<dbf::Field> DropUserFields() {
  return {{"USERNAME", 'C', 25, 0}, {"LASTDROP", 'N', 5, 0}, {"DROPCTR", 'C', 2, 0}};
}

std::vector<dbf::Field> ProfileFields() {
  std::vector<dbf::Field> fields = {
      {"PROFILE", 'C', 10, 0}, {"DELETEAT", 'C', 2, 0}, {"DISABLEAT", 'C', 2, 0}};
  for (int drop = 1; drop <= 99; ++drop) {
    char name[8];
    std::snprintf(name, sizeof name, "DROP%02d", drop);
    fields.push_back({name, 'C', 34, 0});
  }
  return fields;
}

std::vector<dbf::Field> NodeMarkFields() { return {{"LOGSIZE", 'N', 9, 0}}; }

std::vector<std::string> DeliveredFileNames() {
  return {"TALLIVOS.DBF", "TALLIVOS.NDX", "NODEMARK.DBF", "DROPUSER.ORG",
          "DROPUSER.DBF", "DROPUSER.NDX", "DRPCOUNT.NDX"};
}

namespace {

int MakeIndex(const std::string& path, const char* expression, int keyLength) {
  Index index;
  if (int rc = IndexOpen(index, path, expression, keyLength, kOpenSingle + 6); rc != kDbOk) return rc;
  return IndexClose(index);
}

}  // namespace

int WriteDelivered(const std::string& dir, std::string& problem) {
  auto fail = [&](const std::string& name, int status) {
    problem = name + ": " + TableErrorText(status);
    return status;
  };
  const std::vector<dbf::Field> profile = ProfileFields();
  const std::vector<dbf::Field> dropUser = DropUserFields();
  const std::vector<dbf::Field> nodeMark = NodeMarkFields();
  if (int rc = dbf::CreateTable(dir + "TALLIVOS.DBF", profile); rc != kDbOk) {
    return fail("TALLIVOS.DBF", rc);
  }
  if (int rc = MakeIndex(dir + "TALLIVOS.NDX", kProfileExpression, kProfileKeyLength); rc != kDbOk) {
    return fail("TALLIVOS.NDX", rc);
  }
  if (int rc = dbf::CreateTable(dir + "NODEMARK.DBF", nodeMark); rc != kDbOk) {
    return fail("NODEMARK.DBF", rc);
  }
  {
    // A blank mark for every node, so that each node's first run can store
    // its mark by rewriting its own record.
    Table table;
    if (int rc = TableOpen(table, dir + "NODEMARK.DBF", kOpenSingle); rc != kDbOk) {
      return fail("NODEMARK.DBF", rc);
    }
    const std::string blank(kNodeMarkRecordLength, ' ');
    for (int node = 1; node <= kDeliveredNodes; ++node) {
      std::int32_t number = 0;
      if (int rc = RecordWrite(table, number, blank); rc != kDbOk) return fail("NODEMARK.DBF", rc);
    }
    if (int rc = TableClose(table, kCloseStrict); rc != kDbOk) return fail("NODEMARK.DBF", rc);
  }
  if (int rc = dbf::CreateTable(dir + "DROPUSER.ORG", dropUser); rc != kDbOk) {
    return fail("DROPUSER.ORG", rc);
  }
  if (int rc = dbf::CreateTable(dir + "DROPUSER.DBF", dropUser); rc != kDbOk) {
    return fail("DROPUSER.DBF", rc);
  }
  if (int rc = MakeIndex(dir + "DROPUSER.NDX", kDropUserNameExpression, kDropUserNameKeyLength);
      rc != kDbOk) {
    return fail("DROPUSER.NDX", rc);
  }
  if (int rc = MakeIndex(dir + "DRPCOUNT.NDX", kDropCountExpression, kDropCountKeyLength);
      rc != kDbOk) {
    return fail("DRPCOUNT.NDX", rc);
  }
  return kDbOk;
}

}  // namespace tal::tables
