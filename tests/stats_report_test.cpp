// TALSTATS's parts: the rule that marks a node far above the others, the
// command line, the counts of hand-made records, and the details of the
// three forms (columns, colours, quoting, escaping).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/history.h"
#include "dos/dates.h"
#include "stats/far_above.h"
#include "stats/options.h"
#include "stats/report.h"
#include "stats/tally.h"
#include "tests/testkit/testkit.h"

namespace tal::stats {
namespace {

// ---- The far-above rule ------------------------------------------------------------

struct RuleCase {
  // Label streamed after each failed expectation, so a failure names the case it came from.
  const char* what;
  // Each entry is a node number, its calls and its drops; for example, {4, 1000, 200} is node 4
  // with a 20% drop rate.
  std::vector<NodeCalls> nodes;
  // Listed in input order, because the loop below collects them in the order the nodes were given.
  std::vector<int> marked;  // node numbers
  // Node numbers the rule had enough calls and enough comparable others to judge, also in input
  // order.
  std::vector<int> judged;
};

// The cases pin down the rule's limits. A node with 19 calls is never judged. When one of four
// nodes has 19 calls, no node is judged at all, and three nodes are never judged either. So a node
// is judged only when it has enough calls and at least three others with enough calls. A quiet
// node is never marked. A node whose rate lies within the others' wide scatter is not marked
// either.
TEST(FarAbove, MarksOnlyNodesFarAboveTheOthers) {
  // In the eight-node case, the others' rates lie near 7.5% to 8.7% and node 5's rate is 360/1205,
  // about 30%, which is far above them.
  const RuleCase cases[] = {
      {"one noisy node among eight",
       {{1, 1200, 96},
        {2, 1180, 101},
        {3, 1210, 90},
        {4, 1190, 99},
        {5, 1205, 360},
        {6, 1195, 93},
        {7, 1220, 104},
        {8, 1185, 95}},
       {5},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"all alike: none",
       {{1, 1000, 100}, {2, 1000, 100}, {3, 1000, 100}, {4, 1000, 100}},
       {},
       {1, 2, 3, 4}},
      // MAD 0: only the chance of the node's own calls sets the spread.
      {"others identical, a little more: not marked",
       {{1, 1000, 100}, {2, 1000, 100}, {3, 1000, 100}, {4, 1000, 120}},
       {},
       {1, 2, 3, 4}},
      {"others identical, far more: marked",
       {{1, 1000, 100}, {2, 1000, 100}, {3, 1000, 100}, {4, 1000, 200}},
       {4},
       {1, 2, 3, 4}},
      {"others without drops, a few drops: marked",
       {{1, 500, 0}, {2, 500, 0}, {3, 500, 0}, {4, 500, 10}},
       {4},
       {1, 2, 3, 4}},
      {"others without drops, one drop: not marked",
       {{1, 500, 0}, {2, 500, 0}, {3, 500, 0}, {4, 500, 1}},
       {},
       {1, 2, 3, 4}},
      {"too few calls to judge",
       {{1, 1000, 100}, {2, 1000, 100}, {3, 1000, 100}, {4, 1000, 100}, {5, 19, 19}},
       {},
       {1, 2, 3, 4}},
      {"too few calls to be compared with",
       {{1, 1000, 100}, {2, 1000, 100}, {3, 1000, 100}, {4, 19, 19}},
       {},
       {}},
      {"three nodes: each has only two others",
       {{1, 1000, 100}, {2, 1000, 100}, {3, 1000, 900}},
       {},
       {}},
      {"two noisy nodes of nine: both",
       {{1, 800, 64},
        {2, 800, 70},
        {3, 800, 58},
        {4, 800, 300},
        {5, 800, 66},
        {6, 800, 61},
        {7, 800, 290},
        {8, 800, 67},
        {9, 800, 63}},
       {4, 7},
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"nodes that scatter widely: a high one within the scatter",
       {{1, 900, 45}, {2, 900, 90}, {3, 900, 135}, {4, 900, 180}, {5, 900, 225}},
       {},
       {1, 2, 3, 4, 5}},
      {"a quiet node is never marked",
       {{1, 1000, 100}, {2, 1000, 105}, {3, 1000, 95}, {4, 1000, 0}},
       {},
       {1, 2, 3, 4}},
  };
  for (const RuleCase& c : cases) {
    // JudgeNodes returns one judgement per input node in the same order, which the size check and
    // the index below rely on.
    const std::vector<NodeJudgement> judgements = JudgeNodes(c.nodes);
    // ASSERT rather than EXPECT: a short result would make judgements[i] read past its end.
    ASSERT_EQ(judgements.size(), c.nodes.size()) << c.what;
    std::vector<int> marked, judged;
    for (std::size_t i = 0; i < c.nodes.size(); ++i) {
      if (judgements[i].farAbove) marked.push_back(c.nodes[i].node);
      if (judgements[i].judged) judged.push_back(c.nodes[i].node);
    }
    EXPECT_EQ(marked, c.marked) << c.what;
    EXPECT_EQ(judged, c.judged) << c.what;
  }
}

// Checks the numbers behind one mark rather than only the yes-or-no result.
TEST(FarAbove, MedianAndThresholdOfTheOthers) {
  // Node 4 against 10%, 12%, 14%: median 12%, MAD 2 points, spread
  // 1.4826 x 0.02 (above the chance sqrt(0.12 x 0.88 / 1000) = 0.0103).
  const std::vector<NodeCalls> nodes = {
      {1, 1000, 100}, {2, 1000, 120}, {3, 1000, 140}, {4, 1000, 300}};
  // Index 3 is node 4. Its median and threshold come from nodes 1 to 3 only, not from its own 30%.
  const NodeJudgement j = JudgeNodes(nodes)[3];
  EXPECT_TRUE(j.farAbove);
  // The median of 0.10, 0.12 and 0.14 is 0.12. Node 4's 0.30 is left out; with it, the median
  // would be 0.13.
  EXPECT_DOUBLE_EQ(j.median, 0.12);
  EXPECT_NEAR(j.spread, 1.4826 * 0.02, 1e-12);
  // 3 × 1.4826 × 0.02 = 0.088956, so the threshold is about 0.209, and node 4's 0.30 lies above
  // it.
  EXPECT_NEAR(j.threshold, 0.12 + 3 * 1.4826 * 0.02, 1e-12);
}

// ---- The command line ----------------------------------------------------------------

TEST(Options, PeriodsAndForms) {
  // A fixed "today" keeps the default and open-ended periods independent of the clock. DateToNum
  // takes MM-DD-YYYY, while the options take YYYY-MM-DD.
  const int today = DateToNum("03-30-2025");
  const auto day = [](const char* mmddyyyy) { return DateToNum(mmddyyyy); };
  // The cases show that every period includes both its ends. With no options, the period is 30
  // days ending today (03-01 to 03-30). "--days 7" ends today and starts 6 days earlier. "--to"
  // alone also gives 30 days, 01-30 to 02-28. "--from" with "--days" counts forward, and "--to"
  // with "--days" counts backward. The 2024 case spans 02-29. The last case shows that 1980-01-01
  // is day number 1.
  const struct {
    std::vector<const char*> args;
    int first, last;
    bool csv;
    std::string html;
  } cases[] = {
      {{}, day("03-01-2025"), today, false, ""},
      {{"--days", "7"}, day("03-24-2025"), today, false, ""},
      {{"--days=1"}, today, today, false, ""},
      {{"--from", "2025-03-10"}, day("03-10-2025"), today, false, ""},
      {{"--to", "2025-02-28"}, day("01-30-2025"), day("02-28-2025"), false, ""},
      {{"--from=2024-02-28", "--to=2024-03-01"}, day("02-28-2024"), day("03-01-2024"), false, ""},
      {{"--from", "2025-01-01", "--days", "31"}, day("01-01-2025"), day("01-31-2025"), false, ""},
      {{"--to", "2025-01-31", "--days", "31"}, day("01-01-2025"), day("01-31-2025"), false, ""},
      {{"--csv", "--html", "out.html"}, day("03-01-2025"), today, true, "out.html"},
      {{"--from", "1980-01-01", "--to", "1980-01-01"}, 1, 1, false, ""},
  };
  // A fresh StatsOptions for each case, so no value carries over from an earlier parse.
  for (const auto& c : cases) {
    StatsOptions options;
    std::string problem;
    // Stops at the first failed parse and prints the first argument and ParseOptions' problem
    // text; the later checks would mean nothing on a failed parse.
    ASSERT_EQ(ParseOptions(c.args, today, options, problem), Parsed::kRun)
        << (c.args.empty() ? "" : c.args[0]) << ": " << problem;
    EXPECT_EQ(options.firstDay, c.first) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(options.lastDay, c.last) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(options.csv, c.csv);
    EXPECT_EQ(options.htmlFile, c.html);
  }
}

// Each wrong command line must return kWrong and set problem to exactly the text given, quoting
// the offending value as typed. Dates are checked for existence (02-30) and for format, and must
// lie within 1980-01-01 to 2065-11-17. A start after the end fails even when the end is the
// default today. "--days" conflicts only when both ends are given.
TEST(Options, WrongOnesAreNamed) {
  const int today = DateToNum("03-30-2025");
  const struct {
    std::vector<const char*> args;
    std::string problem;
  } cases[] = {
      {{"--days", "0"}, "--days '0' is not a number of days (1 or more)"},
      {{"--days", "-3"}, "--days '-3' is not a number of days (1 or more)"},
      {{"--days", "x"}, "--days 'x' is not a number of days (1 or more)"},
      {{"--days"}, "option --days needs a value"},
      {{"--from", "2025-02-30"},
       "--from '2025-02-30' is not a date YYYY-MM-DD between 1980-01-01 and 2065-11-17"},
      {{"--to", "03/01/2025"},
       "--to '03/01/2025' is not a date YYYY-MM-DD between 1980-01-01 and 2065-11-17"},
      {{"--from", "1979-12-31"},
       "--from '1979-12-31' is not a date YYYY-MM-DD between 1980-01-01 and 2065-11-17"},
      {{"--from", "2025-03-10", "--to", "2025-03-01"},
       "the period's start 2025-03-10 is after its end 2025-03-01"},
      {{"--from", "2025-04-01"}, "the period's start 2025-04-01 is after its end 2025-03-30"},
      {{"--from", "2025-01-01", "--to", "2025-01-31", "--days", "3"},
       "--days cannot be given with both --from and --to"},
      {{"--to", "1980-01-10", "--days", "11"},
       "the period must lie between 1980-01-01 and 2065-11-17"},
      {{"--html"}, "option --html needs a value"},
      {{"--html="}, "option --html needs a file name"},
      {{"--colour"}, "unknown option '--colour'"},
      {{"--csv=yes"}, "unknown option '--csv=yes'"},
      {{"-x"}, "unknown option '-x'"},
      {{"report"}, "unexpected argument 'report'"},
  };
  for (const auto& c : cases) {
    StatsOptions options;
    std::string problem;
    // The expected text is streamed so that a wrong return value shows which case failed.
    EXPECT_EQ(ParseOptions(c.args, today, options, problem), Parsed::kWrong) << c.problem;
    EXPECT_EQ(problem, c.problem);
  }
  // Outside the table: "--help" still returns kHelp after an invalid "--days 0", so a wrong option
  // ahead of it does not hide the help.
  StatsOptions options;
  std::string problem;
  EXPECT_EQ(
      ParseOptions(std::vector<const char*>{"--days", "0", "--help"}, today, options, problem),
      Parsed::kHelp);
  EXPECT_EQ(ParseOptions(std::vector<const char*>{"--version"}, today, options, problem),
            Parsed::kVersion);
}

// ---- Counting records ------------------------------------------------------------------

std::string Call(const std::string& name, const std::string& date, const std::string& time,
                 int node, bool dropped, int count, const std::string& profile = "",
                 const std::string& actions = "") {
  // Builds one history record as a string by filling the fields and composing them. Node, flag and
  // drop count go through the Field helpers, so the test never writes those columns by hand.
  HistoryRecord r;
  r.userName = name;
  r.callDate = date;
  r.callTime = time;
  r.node = HistoryRecord::NodeField(node);
  r.dropped = HistoryRecord::DroppedField(dropped);
  r.dropCount = HistoryRecord::DropCountField(count);
  r.profile = profile;
  r.actions = actions;
  return r.Compose();
}

// The period 03-01 to 03-03 covers three days. Of the 13 records, 2 fall outside it, 1 is deleted
// and 5 are damaged: blank node, bad flag, 02-30, hour 25 and a short line. That leaves 5 calls,
// of which ANN's 4 are drops.
TEST(Tally, CountsThePeriodAndPassesOverTheRest) {
  HistoryTally tally(DateToNum("03-01-2025"), DateToNum("03-03-2025"));
  std::string deleted = Call("ANN", "20250301", "10:00:00", 1, true, 1);
  // A '*' in the first byte marks the record deleted.
  deleted[0] = '*';
  std::string badNode = Call("ANN", "20250301", "10:00:00", 1, true, 1);
  // Blanks the three node bytes, so the node number cannot be read.
  badNode.replace(kHistoryNodeOffset, 3, "   ");
  std::string badFlag = Call("ANN", "20250301", "10:00:00", 1, true, 1);
  badFlag[kHistoryDroppedOffset] = '?';
  const std::string records[] = {
      Call("ANN", "20250301", "10:00:00", 1, true, 1, "NEWUSER", "NOTICE"),
      Call("ANN", "20250302", "23:59:59", 2, true, 2, "NEWUSER", "NOTICE MESSAGE"),
      // The same moment again: the later record is the last drop.
      Call("ANN", "20250302", "23:59:59", 2, true, 3, "NEWUSER", "MOVE>PENALTY"),
      // An earlier drop read later does not replace the last one.
      Call("ANN", "20250301", "09:00:00", 3, true, 0, "OLD", "OLD"),
      Call("BOB", "20250303", "00:00:00", 3, false, 0),
      Call("BOB", "20250228", "12:00:00", 3, true, 1),  // before the period
      Call("BOB", "20250304", "12:00:00", 3, true, 1),  // after it
      deleted,
      badNode,
      badFlag,
      Call("BOB", "20250230", "12:00:00", 3, true, 1),  // no such date
      Call("BOB", "20250302", "25:00:00", 3, true, 1),  // no such time
      std::string(" SHORT"),
  };
  // Every record passes through Add, the damaged and short ones included, so the test also covers
  // parsing.
  for (const std::string& r : records) tally.Add(r);
  EXPECT_EQ(tally.records, 13u);
  EXPECT_EQ(tally.deleted, 1u);
  EXPECT_EQ(tally.damaged, 5u);
  EXPECT_EQ(tally.total.calls, 5u);
  // The four drops are all ANN's. BOB's only call in the period, 03-03, is not a drop.
  EXPECT_EQ(tally.total.drops, 4u);
  EXPECT_EQ(tally.nodes[1].calls, 1u);
  EXPECT_EQ(tally.nodes[2].drops, 2u);
  EXPECT_EQ(tally.nodes[3].calls, 2u);
  // Node 3's calls are ANN's 03-01 09:00 drop and BOB's 03-03 call; only the first is a drop.
  EXPECT_EQ(tally.nodes[3].drops, 1u);
  // Both 23:59:59 records fall in hour 23.
  EXPECT_EQ(tally.hours[23].drops, 2u);
  EXPECT_EQ(tally.hours[0].calls, 1u);
  // 2025-03-01 was a Saturday.
  EXPECT_EQ(tally.weekdays[6].calls, 2u);
  // Index 0 is Sunday (03-02), so index 6, Saturday, is 03-01 with its two calls.
  EXPECT_EQ(tally.weekdays[0].drops, 2u);
  ASSERT_EQ(tally.days.size(), 3u);
  // days[k] is the k-th day of the period: 0 is 03-01, 1 is 03-02 and 2 is 03-03.
  EXPECT_EQ(tally.days[0].calls, 2u);
  EXPECT_EQ(tally.days[1].drops, 2u);
  EXPECT_EQ(tally.days[2].drops, 0u);
  // Only ANN has a drop in the period and intact, so only ANN is listed.
  ASSERT_EQ(tally.callers.size(), 1u);

  // BuildReport turns the raw counts into report rows. Its callers list is ranked, and each entry
  // keeps the details of that caller's last drop.
  const Report report = BuildReport(tally);
  ASSERT_EQ(report.callers.size(), 1u);
  const CallerRow& ann = report.callers[0];
  EXPECT_EQ(ann.name, "ANN");
  EXPECT_EQ(ann.drops, 4u);
  EXPECT_EQ(ann.lastDay, DateToNum("03-02-2025"));
  // 23 × 3600 + 59 × 60 + 59 = 86399, the last second of the day.
  EXPECT_EQ(ann.lastSecond, 86399);
  // Both records share 03-02 23:59:59; the one added later, with count 3, wins the tie. Its
  // profile and actions come along with it.
  EXPECT_EQ(ann.dropCount, 3);
  EXPECT_EQ(ann.profile, "NEWUSER");
  EXPECT_EQ(ann.actions, "MOVE>PENALTY");
}

// Records of whatever bytes: each is counted once, as a call, a deleted,
// a damaged record or one outside the period, and every count stays in its
// table (the sanitizer build watches the indexes).
TEST(Tally, AnyBytesAreCountedOnceAndNothingElse) {
  // A seven-day period, first to first + 6, which the good record's date 03-03 lies within.
  const int first = DateToNum("03-01-2025");
  HistoryTally tally(first, first + 6);
  // A fixed-seed linear congruential generator, so every run mutates the records the same way. It
  // returns the high bits of the state.
  std::uint64_t state = 7;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state >> 33);
  };
  // The good record lies within the period and is a drop on node 9, so an unchanged copy counts as
  // a call.
  const std::string good = Call("ANN", "20250303", "12:00:00", 9, true, 4, "P", "NOTICE");
  std::uint64_t outside = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string record = good;
    // A few bytes of a good record changed, or all of them.
    const int changes =
        i % 10 == 0 ? static_cast<int>(record.size()) : 1 + static_cast<int>(next() % 4);
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = i % 10 == 0 ? static_cast<std::size_t>(c) : next() % record.size();
      const char pool[] = {' ', '*', '0', '1', '2', '3', '9', ':', 'T', 'F', '?', '\0', '\xFF'};
      // Every third record takes fully random bytes. The rest take bytes from the pool, which hold
      // blanks, digits, separators, flag letters, NUL and 0xFF and come close to valid fields.
      record[at] = i % 3 == 0 ? static_cast<char>(next()) : pool[next() % sizeof pool];
    }
    // The test sorts out records outside the period itself: not deleted, with a readable date, but
    // outside first to first + 6. These are counted in none of the tally's fields.
    const int day = HistoryRecord::CallDay(record.substr(kHistoryCallDateOffset, 8));
    if (record[0] != '*' && day != kHistoryNoValue && (day < first || day > first + 6)) ++outside;
    tally.Add(record);
  }
  EXPECT_EQ(tally.records, 20000u);
  // Each record must land in exactly one of the four counts, so a record counted twice or lost
  // breaks the sum.
  EXPECT_EQ(tally.total.calls + tally.deleted + tally.damaged + outside, tally.records);
  std::uint64_t nodeCalls = 0, dayCalls = 0;
  // The node and day tables must each add up to the total, so no call is dropped from a table or
  // counted twice in it.
  for (const CallCount& c : tally.nodes) nodeCalls += c.calls;
  for (const CallCount& c : tally.days) dayCalls += c.calls;
  EXPECT_EQ(nodeCalls, tally.total.calls);
  EXPECT_EQ(dayCalls, tally.total.calls);
  // With this seed, some records stay good and some are damaged, so both paths are exercised.
  EXPECT_GT(tally.total.calls, 0u);
  EXPECT_GT(tally.damaged, 0u);
}

// All drops fall on one day. Callers rank by drop count first, then by the later last drop (LATE
// TWO at 09:00 before EARLY TWO at 08:00), then by name. The name order is by bytes, so "ONE 10"
// and "ONE 11" come before "ONE 2".
TEST(Tally, CallersRankedByDropsThenLastDropThenName) {
  HistoryTally tally(DateToNum("03-01-2025"), DateToNum("03-01-2025"));
  const auto drops = [&](const std::string& name, int times, const char* time) {
    for (int i = 0; i < times; ++i) tally.Add(Call(name, "20250301", time, 1, true, i + 1));
  };
  drops("EARLY TWO", 2, "08:00:00");
  drops("LATE TWO", 2, "09:00:00");
  drops("THREE", 3, "01:00:00");
  drops("B SAME", 1, "05:00:00");
  drops("A SAME", 1, "05:00:00");
  for (int i = 0; i < 12; ++i) drops("ONE " + std::to_string(i), 1, "00:00:01");
  const Report report = BuildReport(tally);
  // 17 callers dropped, and the list is cut to kTopCallers, so "ONE 3" to "ONE 9" are left out.
  ASSERT_EQ(report.callers.size(), kTopCallers);
  const std::vector<std::string> expected = {"THREE", "LATE TWO", "EARLY TWO", "A SAME", "B SAME",
                                             "ONE 0", "ONE 1",    "ONE 10",    "ONE 11", "ONE 2"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(report.callers[i].name, expected[i]) << i;
  }
}

// ---- The forms ------------------------------------------------------------------------------

Report SmallReport() {
  // Five nodes with 40 calls each, spread over two days. Node 4 drops every other call (20, 50%)
  // and the rest drop every tenth (4, 10%), so node 4 should be marked. Node 4's caller name holds
  // byte 0x9A and the characters that CSV and HTML must escape, and its actions are long enough to
  // wrap.
  HistoryTally tally(DateToNum("03-01-2025"), DateToNum("03-02-2025"));
  for (int node = 1; node <= 5; ++node) {
    for (int i = 0; i < 40; ++i) {
      const bool dropped = node == 4 ? i % 2 == 0 : i % 10 == 0;
      char time[16];
      // The hour is i % 24 and the minute is the node number.
      std::snprintf(time, sizeof time, "%02d:%02d:00", i % 24, node);
      tally.Add(Call(node == 4 ? "M\x9ALLER <&> \"X\"" : "CALLER " + std::to_string(node),
                     i % 2 ? "20250301" : "20250302", time, node, dropped, i / 2 % 100, "REGULAR",
                     node == 4 ? "MOVE>PENALTY MESSAGE NOTICE DISABLE TRIAL DELETE "
                                 "NOTCONFIGURED NOTICE MESSAGE"
                               : "NOTICE"));
    }
  }
  return BuildReport(tally);
}

TEST(TextForm, PlainIsAsciiWithinSeventyNineColumns) {
  const Report report = SmallReport();
  ASSERT_EQ(report.nodes.size(), 5u);
  // nodes[3] is node 4, at 50% against the others' 10%.
  EXPECT_TRUE(report.nodes[3].judgement.farAbove);
  const std::string text = TextReport(report, {.colour = false});
  for (const std::string& line : testkit::Lines(text)) {
    // The name's U umlaut is the only byte above 127: two bytes of UTF-8.
    const std::size_t wide = std::count(line.begin(), line.end(), '\xC3');
    EXPECT_LE(line.size() - wide, 79u) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    // No line may end in a blank.
    EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
    const bool highBytes = std::any_of(line.begin(), line.end(),
                                       [](char c) { return static_cast<unsigned char>(c) >= 128; });
    // The only line allowed bytes above 127 is one holding the converted name.
    EXPECT_TRUE(!highBytes || line.find("M\xC3\x9CLLER") != std::string::npos) << line;
  }
  // Bars of the drop rate against the highest: 34 cells for 50%, 7 for 10%.
  EXPECT_NE(
      text.find("\n   4         40       20  50.0%  " + std::string(34, '#') + " ! far above\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("\n   1         40        4  10.0%  #######\n"), std::string::npos) << text;
  // The long actions wrap under their column.
  EXPECT_NE(text.find("MOVE>PENALTY MESSAGE"), std::string::npos);
}

TEST(TextForm, ColourHasEscapesAndBlocks) {
  // With colour on, the same report uses escape codes and full-block characters instead of '#'.
  const std::string text = TextReport(SmallReport(), {.colour = true});
  EXPECT_NE(text.find("\x1b[1;91m"), std::string::npos);                // the marked node
  EXPECT_NE(text.find("\xE2\x96\x88\xE2\x96\x88"), std::string::npos);  // full blocks, UTF-8
  // No "##" anywhere shows that no plain bar is left in the coloured form.
  EXPECT_EQ(text.find("##"), std::string::npos);
  // Every colour is reset on its line.
  for (const std::string& line : testkit::Lines(text)) {
    if (line.find("\x1b[") != std::string::npos) {
      // rfind just checks that a reset occurs somewhere on the line; it does not require the reset
      // to come last.
      EXPECT_NE(line.rfind("\x1b[0m"), std::string::npos) << line;
    }
  }
}

// A field is quoted only when it holds a comma, a quote or a line break, and its quotes are then
// doubled. An empty field stays empty. Apostrophes and outer blanks are left as they are.
TEST(CsvForm, FieldsQuotedByRfc4180) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"O'BRIEN", "O'BRIEN"},
      {" padded ", " padded "},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

TEST(CsvForm, SectionsWithHeaders) {
  const std::string csv = CsvReport(SmallReport());
  std::vector<std::string> headers;
  bool atStart = true;
  std::size_t at = 0;
  while (at < csv.size()) {
    // Every line, the last one included, must end in CR LF; a bare LF or a missing end fails the
    // ASSERT.
    const std::size_t end = csv.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    const std::string line = csv.substr(at, end - at);
    // A header is the first line of the file or a line after an empty one, so empty lines separate
    // the sections.
    if (atStart) headers.push_back(line);
    atStart = line.empty();
    at = end + 2;
  }
  EXPECT_EQ(headers, (std::vector<std::string>{
                         "from,to,days,calls,drops,drop_rate,damaged_records",
                         "node,calls,drops,drop_rate,far_above,others_median,threshold",
                         "hour,calls,drops,drop_rate", "weekday,calls,drops,drop_rate",
                         "rank,name,drops,last_drop_date,last_drop_time,drop_count,profile,actions",
                         "date,calls,drops,drop_rate"}));
  // The rank-1 caller is node 4's: quoted because of its quotes, which are doubled. "<&>" needs no
  // escape in CSV, and the name is converted to UTF-8 as in the other forms.
  EXPECT_NE(csv.find("\r\n1,\"M\xC3\x9CLLER <&> \"\"X\"\"\",20,"), std::string::npos) << csv;
  // The node row gives rates to four decimals and the far_above flag as 1, followed by the others'
  // median.
  EXPECT_NE(csv.find("\r\n4,40,20,0.5000,1,0.1000,"), std::string::npos) << csv;
}

TEST(HtmlForm, EscapedAndSelfContained) {
  // All five characters are escaped, the apostrophe as a numeric reference.
  EXPECT_EQ(HtmlText("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
  EXPECT_EQ(HtmlText("M\x9A\x01"), "M\xC3\x9C\xE2\x98\xBA");  // U umlaut, and 1 as its smiley
  const std::string page = HtmlReport(SmallReport());
  // rfind with position 0 checks that the page starts with the doctype.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("M\xC3\x9CLLER &lt;&amp;&gt; &quot;X&quot;"), std::string::npos);
  // None of these strings may appear, so the page loads no script, style sheet, image or frame
  // from elsewhere.
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import",
                              "http:", "https:", "<link", "<iframe", "<object", "<img"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  EXPECT_EQ(std::count(page.begin(), page.end(), '\0'), 0);
  // One marked row: node 4.
  const std::size_t far = page.find("<tr class=\"far\"><td>4</td>");
  EXPECT_NE(far, std::string::npos);
  // Searching from just after the first match finds no second marked row.
  EXPECT_EQ(page.find("<tr class=\"far\">", far + 1), std::string::npos);
}

}  // namespace
}  // namespace tal::stats
