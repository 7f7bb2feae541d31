// The call history: the built monitor after calls of every kind (a new
// caller, a known one, a normal log-off, each sanction, trial mode, a profile
// without drop settings) leaves one DROPHIST.DBF record each, and Perl's
// XBase and python3-dbf read them as the same values.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/history.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "tests/monitor_fixture.h"

namespace tal::monitortest {
namespace {

const std::string kInterop = std::string(TAL_SOURCE_DIR) + "/tests/interop/";

// A record as the test expects it, in one form for both readers: name,
// date YYYYMMDD, node, T/F, count, profile, actions.
using Row = std::vector<std::string>;

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  std::string cell;
  while (std::getline(in, cell, '\t')) cells.push_back(cell);
  return cells;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The rows one reader gives, the time of day left out (it is the time of
// the run). Fields: flag, USERNAME, CALLDATE, CALLTIME, NODE, DROPPED,
// DROPCTR, PROFILE, ACTIONS.
std::vector<Row> ReadWith(const std::vector<std::string>& argv, std::string& header) {
  const testkit::RunResult r = testkit::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<Row> rows;
  const std::vector<std::string> lines = testkit::Lines(r.out);
  if (lines.empty()) return rows;
  header = lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> c = Cells(lines[i]);
    c.resize(9);
    std::string date = c[2];
    std::erase(date, '-');
    const std::string dropped = c[5] == "1" || c[5] == "True" ? "T" : c[5] == "0" || c[5] == "False" ? "F" : c[5];
    rows.push_back({TrimRight(c[1]), date, c[4], dropped, c[6], TrimRight(c[7]), TrimRight(c[8])});
  }
  return rows;
}

class MonitorHistoryTest : public MonitorFixture {};

TEST_F(MonitorHistoryTest, EveryKindOfCallIsOneRecordBothReadersAgreeOn) {
  // NORMAL: a notice (or, past record number 9999, a message) at drop 1; at
  // drop 2 disabled and moved to TWIT. PREFERRED and TWIT delete at drop 1.
  SetProfile("NORMAL", 0, 2, {{1, {"WARN", "", "BYE", ""}}, {2, {"", "", "", "TWIT"}}});
  SetProfile("PREFERRED", 1, 0, {});
  SetProfile("TWIT", 1, 0, {});
  ASSERT_TRUE(testkit::WriteFile(prog() + "WARN.HDR", "Hello\r\n"));
  ASSERT_TRUE(testkit::WriteFile(prog() + "BYE.IMP", "Bye\r\n"));

  Call(1, "ALICE WONG");  // a new caller: a notice
  RunMonitor("1");
  Call(2, "ALICE WONG", false);  // a normal log-off
  RunMonitor("2");
  Call(1, "ALICE WONG");  // known: disabled and moved
  RunMonitor("1");
  Call(3, "HANNA BERG");  // a message instead of a display file
  RunMonitor("3");
  Call(1, "CAROL DIAZ");  // deleted, in trial mode
  RunMonitor("1", {{"TALLIVOS_TRIAL", "1"}});
  Call(1, "IVAN PETROV");  // deleted
  RunMonitor("1");
  Call(12, "BOB MARTIN");  // NEW has no drop settings
  RunMonitor("12");

  const std::string today = HistoryRecord::CallDateField(Today());
  const std::vector<Row> expected = {
      {"ALICE WONG", today, "1", "T", "1", "NORMAL", "NOTICE"},
      {"ALICE WONG", today, "2", "F", "1", "", ""},
      {"ALICE WONG", today, "1", "T", "2", "NORMAL", "DISABLE MOVE>TWIT"},
      {"HANNA BERG", today, "3", "T", "1", "NORMAL", "MESSAGE"},
      {"CAROL DIAZ", today, "1", "T", "1", "PREFERRED", "TRIAL DELETE"},
      {"IVAN PETROV", today, "1", "T", "1", "TWIT", "DELETE"},
      {"BOB MARTIN", today, "12", "T", "1", "NEW", "NOTCONFIGURED"},
  };
  const std::string table = prog() + kHistoryFileName;
  std::string perlHeader, pythonHeader;
  EXPECT_EQ(ReadWith({"/usr/bin/perl", kInterop + "read_dbf.pl", table}, perlHeader), expected);
  EXPECT_EQ(ReadWith({"/usr/bin/python3", kInterop + "read_dbf.py", table}, pythonHeader), expected);
  // The field types other dBASE tools take as they are.
  EXPECT_EQ(perlHeader,
            "USERNAME,CALLDATE,CALLTIME,NODE,DROPPED,DROPCTR,PROFILE,ACTIONS\tC,D,C,N,L,N,C,C\t"
            "25,8,8,3,1,2,10,60");
  // The time of day is the run's: HH:MM:SS.
  Table history;
  ASSERT_EQ(TableOpen(history, table, kOpenSingle), kDbOk);
  std::string bytes;
  ASSERT_EQ(RecordRead(history, 1, bytes), kDbOk);
  HistoryRecord first;
  ASSERT_TRUE(HistoryRecord::Parse(bytes, first));
  EXPECT_NE(HistoryRecord::CallSecond(first.callTime), kHistoryNoValue) << first.callTime;
}

// A history that cannot be written changes nothing of the drop's handling;
// the run log names it.
TEST_F(MonitorHistoryTest, AHistoryThatCannotBeWrittenIsOnlyNamedInTheRunLog) {
  std::filesystem::remove(prog() + kHistoryFileName);
  std::filesystem::create_directory(prog() + kHistoryFileName);
  Call(1, "ALICE WONG");
  const RunOutput r = RunMonitor("1");
  EXPECT_EQ(r.lines.back(), "Updating top 10 user display file");
  EXPECT_EQ(DropRecords().records.size(), 1u);
  const std::vector<std::string> log = RunLog("TALLIVOS.001");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().substr(0, 34), "      Error updating [DROPHIST.DBF");
  EXPECT_EQ(TalboardCalls(), Lines({"MOZIBURN"}));
}

}  // namespace
}  // namespace tal::monitortest
