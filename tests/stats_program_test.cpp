// TALSTATS as the sysop runs it: the built program in a temporary program
// directory, over a simulated month of calls on eight nodes of which one
// drops carrier far more often. The expected figures are counted here from
// the simulation's list of calls, apart from TALSTATS's own code; the HTML
// page is opened in headless Chromium and photographed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "data/history.h"
#include "data/records.h"
#include "data/tables.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "stats/simulate.h"
#include "tests/testkit/testkit.h"
#include "tests/tmuxkit/tmux.h"

namespace {

namespace fs = std::filesystem;
using tal::stats::SimulatedCall;
using tal::stats::SimulationPlan;

// In MonthPlan this node drops at 300 per mille against 80 for the others, and the reports must
// single it out as far above the rest.
constexpr int kNoisyNode = 5;

// 2025-03-01, a Saturday, and the simulated month around it.
const int kFirst = tal::DateToNum("03-01-2025");
const int kLast = tal::DateToNum("03-31-2025");
// kFirst falls on this weekday, counting Sunday as 0; Count uses it to give every day its weekday.
constexpr int kSaturday = 6;  // Sunday 0

// The same plan is given to WriteSimulatedHistory and SimulatedCalls, so the expected figures are
// counted from the calls the table holds; the 37 days reach past both ends of March, so the period
// filter has calls to leave out.
SimulationPlan MonthPlan() {
  SimulationPlan plan;
  plan.lastDay = kLast + 3;  // a few days on either side of the month
  plan.days = 37;
  plan.nodes = 8;
  plan.callsPerDay = 320;
  plan.dropPerMille = 80;
  plan.noisyNode = kNoisyNode;
  plan.noisyDropPerMille = 300;
  plan.callers = 300;
  plan.deletedPerMille = 5;
  plan.seed = 2025;
  return plan;
}

// ---- The expected figures, counted from the calls --------------------------------

struct Counts {
  // Drop rates are derived from these two totals by Fraction and Percent.
  std::uint64_t calls = 0, drops = 0;
  void Add(bool dropped) {
    ++calls;
    drops += dropped ? 1 : 0;
  }
};

// Drop totals for one caller, plus the time, count, profile and actions of that caller's latest
// drop.
struct CallerFigures {
  std::string name;  // code page 437
  std::uint64_t drops = 0;
  int lastDay = 0, lastSecond = 0;
  int dropCount = 0;
  std::string profile, actions;
};

// nodes is a std::map, so its rows come in ascending node order, the order the reports are
// compared in; hours are indexed by second / 3600, weekdays from Sunday 0 and days from the
// period's first day.
struct Expected {
  Counts total;
  std::map<int, Counts> nodes;
  Counts hours[24];
  Counts weekdays[7];
  std::vector<Counts> days;
  std::vector<CallerFigures> callers;  // the ten who dropped most, in order
};

// Deleted calls and calls outside first to last are left out of every figure; only dropped calls
// make a caller entry, so a caller who never dropped is never ranked.
Expected Count(const std::vector<SimulatedCall>& calls, int first, int last) {
  Expected e;
  e.days.resize(static_cast<std::size_t>(last - first + 1));
  std::map<std::string, CallerFigures> callers;
  for (const SimulatedCall& c : calls) {
    if (c.deleted || c.day < first || c.day > last) continue;
    e.total.Add(c.dropped);
    e.nodes[c.node].Add(c.dropped);
    e.hours[c.second / 3600].Add(c.dropped);
    // For 2 March, one day after kFirst, (1 % 7 + 7 + 6) % 7 = 0, a Sunday; the +7 keeps days
    // before kFirst from giving a negative index, as % of a negative number is negative in C++.
    e.weekdays[((c.day - kFirst) % 7 + 7 + kSaturday) % 7].Add(c.dropped);
    e.days[static_cast<std::size_t>(c.day - first)].Add(c.dropped);
    if (!c.dropped) continue;
    CallerFigures& f = callers[c.userName];
    f.name = c.userName;
    ++f.drops;
    // The calls come in time order: each drop is the caller's last so far.
    f.lastDay = c.day;
    f.lastSecond = c.second;
    f.dropCount = c.dropCount;
    f.profile = c.profile;
    f.actions = c.actions;
  }
  for (auto& [name, f] : callers) e.callers.push_back(f);
  // The caller ranking orders by most drops, then the later last drop by day and then by second,
  // then the name, and keeps the first ten.
  std::sort(e.callers.begin(), e.callers.end(), [](const CallerFigures& a, const CallerFigures& b) {
    if (a.drops != b.drops) return a.drops > b.drops;
    if (a.lastDay != b.lastDay) return a.lastDay > b.lastDay;
    if (a.lastSecond != b.lastSecond) return a.lastSecond > b.lastSecond;
    return a.name < b.name;
  });
  if (e.callers.size() > 10) e.callers.resize(10);
  return e;
}

// Four decimals, and 0 when there are no calls: 25 drops in 312 calls gives "0.0801", as Percent
// gives "8.0%".
std::string Fraction(const Counts& c) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", c.calls ? double(c.drops) / double(c.calls) : 0.0);
  return text;
}

std::string Percent(const Counts& c) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%",
                c.calls ? 100.0 * double(c.drops) / double(c.calls) : 0.0);
  return text;
}

std::string Iso(int day) {
  // "03-01-2025" becomes "2025-03-01".
  const std::string d = tal::NumToDate(day);  // MM-DD-YYYY
  return d.substr(6, 4) + "-" + d.substr(0, 2) + "-" + d.substr(3, 2);
}

std::string Clock(int second) {
  char text[16];
  // 76445 seconds gives "21:14:05".
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
  return text;
}

// ---- Reading what TALSTATS wrote --------------------------------------------------

// RFC 4180: CR LF line ends, quoted fields with doubled quotes. Sections
// are split at empty lines.
std::vector<std::vector<std::vector<std::string>>> ParseCsv(const std::string& text) {
  // Parsing starts with one section; quotes switch quoting on and off, and a doubled quote inside
  // quotes stands for one quote character.
  std::vector<std::vector<std::vector<std::string>>> sections(1);
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, rowHasData = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
      // An opening quote marks the row as holding data, so a line holding only "" is a row with
      // one empty field, not a section break.
      rowHasData = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      rowHasData = true;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      // A line with nothing on it opens a new section, so the sections number one more than the
      // empty lines between them.
      if (!rowHasData && field.empty()) {
        sections.emplace_back();
        continue;
      }
      row.push_back(field);
      sections.back().push_back(row);
      row.clear();
      field.clear();
      rowHasData = false;
    } else {
      field += c;
      rowHasData = true;
    }
  }
  return sections;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  // Splits on any run of whitespace, so the report's column alignment does not matter.
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The lines of the text report's section that starts with heading.
std::vector<std::string> TextSection(const std::string& text, const std::string& heading) {
  // The heading must match a whole line; lines after it are gathered up to the first empty line,
  // and the result is empty when no line matches the heading.
  const std::vector<std::string> lines = testkit::Lines(text);
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : lines) {
    if (line == heading) {
      in = true;
      continue;
    }
    if (in && line.empty()) break;
    if (in) out.push_back(line);
  }
  return out;
}

// ---- The program directory -------------------------------------------------------

class StatsProgram : public testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    // The built program is copied into its own temporary program directory and must copy without
    // error.
    fs::copy_file(testkit::BuiltProgram("TALSTATS"), dir.path() + "TALSTATS", ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::permissions(dir.path() + "TALSTATS", fs::perms::owner_all, ec);
  }
  // The history sits beside TALSTATS while runs stand in work, so TALSTATS has to find the table
  // by its program directory and not by the working directory.
  std::string History() const { return dir / "DROPHIST.DBF"; }
  void WriteHistory(const SimulationPlan& plan) {
    ASSERT_EQ(tal::stats::WriteSimulatedHistory(History(), plan), tal::kDbOk);
  }
  testkit::RunResult Talstats(const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env = {}) {
    // The program is started by its full path in dir, with work as the working directory and only
    // the given environment settings.
    std::vector<std::string> argv{dir / "TALSTATS"};
    argv.insert(argv.end(), args.begin(), args.end());
    testkit::RunOptions options;
    options.cwd = work.path();
    options.env = env;
    return testkit::Run(argv, options);
  }

  testkit::TempDir dir;   // the program directory
  testkit::TempDir work;  // where the sysop stands
};

// The period that kFirst to kLast count over.
const std::vector<std::string> kMonth = {"--from", "2025-03-01", "--to", "2025-03-31"};

// The CSV must hold six sections: summary, nodes, hours, weekdays, callers and days, each led by
// its column names.
TEST_F(StatsProgram, CsvFiguresMatchTheSimulatedMonth) {
  const SimulationPlan plan = MonthPlan();
  WriteHistory(plan);
  const Expected e = Count(tal::stats::SimulatedCalls(plan), kFirst, kLast);
  std::vector<std::string> args = kMonth;
  args.push_back("--csv");
  const testkit::RunResult r = Talstats(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // With no damaged records nothing may reach stderr.
  EXPECT_EQ(r.err, "");
  const auto sections = ParseCsv(r.out);
  ASSERT_EQ(sections.size(), 6u) << r.out;

  EXPECT_EQ(sections[0],
            (std::vector<std::vector<std::string>>{
                {"from", "to", "days", "calls", "drops", "drop_rate", "damaged_records"},
                {"2025-03-01", "2025-03-31", "31", std::to_string(e.total.calls),
                 std::to_string(e.total.drops), Fraction(e.total), "0"}}));

  const auto& nodes = sections[1];
  ASSERT_EQ(nodes.size(), 1 + e.nodes.size());
  EXPECT_EQ(nodes[0], (std::vector<std::string>{"node", "calls", "drops", "drop_rate", "far_above",
                                                "others_median", "threshold"}));
  std::size_t row = 1;
  for (const auto& [node, c] : e.nodes) {
    ASSERT_EQ(nodes[row].size(), 7u);
    // Only the first five columns are compared, as others_median and threshold are not counted
    // here; far_above must be 1 for the noisy node alone.
    EXPECT_EQ(std::vector<std::string>(nodes[row].begin(), nodes[row].begin() + 5),
              (std::vector<std::string>{std::to_string(node), std::to_string(c.calls),
                                        std::to_string(c.drops), Fraction(c),
                                        node == kNoisyNode ? "1" : "0"}))
        << "node " << node;
    ++row;
  }

  const auto& hours = sections[2];
  ASSERT_EQ(hours.size(), 25u);
  for (int h = 0; h < 24; ++h) {
    EXPECT_EQ(hours[h + 1],
              (std::vector<std::string>{std::to_string(h), std::to_string(e.hours[h].calls),
                                        std::to_string(e.hours[h].drops), Fraction(e.hours[h])}));
  }
  const auto& weekdays = sections[3];
  const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  ASSERT_EQ(weekdays.size(), 8u);
  for (int d = 0; d < 7; ++d) {
    EXPECT_EQ(weekdays[d + 1], (std::vector<std::string>{
                                   names[d], std::to_string(e.weekdays[d].calls),
                                   std::to_string(e.weekdays[d].drops), Fraction(e.weekdays[d])}));
  }

  const auto& callers = sections[4];
  ASSERT_EQ(callers.size(), 1 + e.callers.size());
  for (std::size_t i = 0; i < e.callers.size(); ++i) {
    const CallerFigures& f = e.callers[i];
    // The history holds code page 437 names and the CSV must carry them as UTF-8.
    EXPECT_EQ(callers[i + 1], (std::vector<std::string>{
                                  std::to_string(i + 1), tal::Cp437ToUtf8(f.name),
                                  std::to_string(f.drops), Iso(f.lastDay), Clock(f.lastSecond),
                                  std::to_string(f.dropCount), f.profile, f.actions}));
  }

  const auto& days = sections[5];
  ASSERT_EQ(days.size(), 32u);
  for (int d = 0; d < 31; ++d) {
    EXPECT_EQ(days[d + 1],
              (std::vector<std::string>{Iso(kFirst + d), std::to_string(e.days[d].calls),
                                        std::to_string(e.days[d].drops), Fraction(e.days[d])}));
  }
}

TEST_F(StatsProgram, TextReportIntoAPipeIsPlainWithTheNoisyNodeMarked) {
  const SimulationPlan plan = MonthPlan();
  WriteHistory(plan);
  const Expected e = Count(tal::stats::SimulatedCalls(plan), kFirst, kLast);
  const testkit::RunResult r = Talstats(kMonth);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string& text = r.out;
  // Into a pipe the report must hold no escape byte, so no colour codes.
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_NE(text.find("Calls " + std::to_string(e.total.calls) + "   Drops " +
                      std::to_string(e.total.drops) + "   Drop rate " + Percent(e.total)),
            std::string::npos)
      << text;

  const std::vector<std::string> nodes = TextSection(text, "Calls and drops per node");
  ASSERT_GE(nodes.size(), 1 + e.nodes.size());
  std::size_t row = 1;
  for (const auto& [node, c] : e.nodes) {
    // Rows start at index 1, after the column heading line, in ascending node order.
    const std::vector<std::string> w = Words(nodes[row++]);
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 4),
              (std::vector<std::string>{std::to_string(node), std::to_string(c.calls),
                                        std::to_string(c.drops), Percent(c)}));
    // A word made only of "!" on the row marks the node as far above the others.
    const bool marked = std::find(w.begin(), w.end(), "!") != w.end();
    EXPECT_EQ(marked, node == kNoisyNode) << nodes[row - 1];
  }

  const std::vector<std::string> hours = TextSection(text, "Drops per hour of the day");
  ASSERT_EQ(hours.size(), 25u);
  for (int h = 0; h < 24; ++h) {
    const std::vector<std::string> w = Words(hours[h + 1]);
    ASSERT_GE(w.size(), 4u);
    char hour[8];
    // Hours are shown with two digits, e.g. "07".
    std::snprintf(hour, sizeof hour, "%02d", h);
    EXPECT_EQ(w[0], hour);
    EXPECT_EQ(w[1], std::to_string(e.hours[h].calls));
    EXPECT_EQ(w[2], std::to_string(e.hours[h].drops));
  }

  // The expected callers must show up in rank order, each found by its name between spaces on a
  // line after the previous caller's; its first word is the rank and its drops stand before the
  // ISO date of its last drop.
  const std::vector<std::string> callers = TextSection(text, "Callers who dropped most");
  std::size_t found = 0;
  for (const std::string& line : callers) {
    if (found < e.callers.size() &&
        line.find(" " + tal::Cp437ToUtf8(e.callers[found].name) + " ") != std::string::npos) {
      const std::vector<std::string> w = Words(line);
      EXPECT_EQ(w[0], std::to_string(found + 1)) << line;
      EXPECT_NE(line.find(" " + std::to_string(e.callers[found].drops) + " " +
                          Iso(e.callers[found].lastDay) + " "),
                std::string::npos)
          << line;
      ++found;
    }
  }
  EXPECT_EQ(found, e.callers.size()) << text;

  const std::vector<std::string> days = TextSection(text, "Drops per day");
  ASSERT_EQ(days.size(), 32u);
  for (int d = 0; d < 31; ++d) {
    // The second word is not compared; the date, calls and drops are.
    const std::vector<std::string> w = Words(days[d + 1]);
    ASSERT_GE(w.size(), 5u);
    EXPECT_EQ(w[0], Iso(kFirst + d));
    EXPECT_EQ(w[2], std::to_string(e.days[d].calls));
    EXPECT_EQ(w[3], std::to_string(e.days[d].drops));
  }
}

// The default period is the 30 days up to today.
TEST_F(StatsProgram, DefaultPeriodIsTheLastThirtyDays) {
  SimulationPlan plan = MonthPlan();
  // The history runs 45 days up to today, so there are calls older than the default period; today
  // - 29 to today is the 30 days the report must cover.
  const int today = tal::DateToNum(tal::DateText());
  plan.lastDay = today;
  plan.days = 45;
  WriteHistory(plan);
  const Expected e = Count(tal::stats::SimulatedCalls(plan), today - 29, today);
  const testkit::RunResult r = Talstats({}, {{"NO_COLOR", "1"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(Iso(today - 29) + " to " + Iso(today) + " (30 days)"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Calls " + std::to_string(e.total.calls) + "   Drops " +
                       std::to_string(e.total.drops) + "   "),
            std::string::npos)
      << r.out;
}

// On a terminal: colours and block characters, the noisy node in red; with
// NO_COLOR set, the plain form.
TEST_F(StatsProgram, OnATerminalInColourUnlessNoColor) {
  // Each pass runs the report in a tmux terminal 120 rows high, waits for the END status line,
  // then reads the screen's characters and colour attributes.
  if (!tmuxkit::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  WriteHistory(MonthPlan());
  for (const bool noColor : {false, true}) {
    SCOPED_TRACE(noColor ? "NO_COLOR=1" : "colours");
    tmuxkit::StartOptions options;
    options.rows = 120;
    options.cwd = work.path();
    if (noColor) options.env["NO_COLOR"] = "1";
    tmuxkit::Terminal t(
        tmuxkit::ReportingEnd(dir / "TALSTATS", "--from 2025-03-01 --to 2025-03-31"), options);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.WaitForText("END status=0"));
    const tmuxkit::Grab g = t.Capture();
    int nodeRow = 0;
    for (int row = 1; row <= g.rows; ++row) {
      // The last row starting with the heading is taken as the node section.
      if (g.Text(row).starts_with("Calls and drops per node")) nodeRow = row;
    }
    ASSERT_GT(nodeRow, 0) << g.Text(1);
    for (int node = 1; node <= 8; ++node) {
      // Node 1 is two rows under the heading, after the column line; columns 1 to 4 hold the node
      // right-aligned.
      const int row = nodeRow + 1 + node;
      ASSERT_EQ(g.Text(row, 1, 4), "   " + std::to_string(node)) << g.Text(row);
      const int barStart = 34;
      // The bar starts at column 34: a full block, byte 0xDB, in colour, or '#' with NO_COLOR set.
      EXPECT_EQ(g.Char(row, barStart), noColor ? '#' : 0xDB) << g.Text(row);
      // Red for the noisy node alone (the grab gives PC colours: red is 4).
      const bool red = (g.Attr(row, 4) & 0x07) == 4;
      EXPECT_EQ(red, !noColor && node == kNoisyNode) << g.Text(row);
    }
  }
}

bool LooksLikeAPicture(const std::string& png, std::string& why) {
  const std::string signature = "\x89PNG\r\n\x1a\n";
  // 33 bytes is the 8-byte PNG signature and the whole IHDR chunk: length, type, 13 data bytes and
  // CRC.
  if (png.size() < 33 || png.compare(0, 8, signature) != 0) {
    why = "not a PNG file";
    return false;
  }
  // Reads a big-endian 32-bit number; each byte goes through uint8_t first so a high byte does not
  // sign-extend.
  const auto be32 = [&png](std::size_t at) {
    return (std::uint32_t(std::uint8_t(png[at])) << 24) |
           (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(png[at + 2])) << 8) |
           std::uint32_t(std::uint8_t(png[at + 3]));
  };
  // In IHDR the width is at offset 16 and the height at 20; both must match the screenshot window,
  // 1200 by 1600.
  if (png.compare(12, 4, "IHDR") != 0 || be32(16) != 1200 || be32(20) != 1600) {
    why = "not a 1200 x 1600 picture";
    return false;
  }
  // A blank page of that size compresses to a few kilobytes.
  if (png.size() < 30000) {
    why = "only " + std::to_string(png.size()) + " bytes: a blank page?";
    return false;
  }
  return true;
}

// With --html the page goes to the file named relative to the working directory and nothing goes
// to stdout, and no drops.html.new may be left beside it.
TEST_F(StatsProgram, HtmlPageStandsAloneAndShowsInChromium) {
  const SimulationPlan plan = MonthPlan();
  WriteHistory(plan);
  const Expected e = Count(tal::stats::SimulatedCalls(plan), kFirst, kLast);
  std::vector<std::string> args = kMonth;
  args.insert(args.end(), {"--html", "drops.html"});
  const testkit::RunResult r = Talstats(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string page = testkit::ReadFile(work / "drops.html");
  ASSERT_FALSE(page.empty());
  EXPECT_FALSE(testkit::Exists(work / "drops.html.new"));
  // The page may load nothing from outside: no scripts, links, images, frames, imports or URLs,
  // with its chart drawn as inline SVG.
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import",
                              "http:", "https:", "<link", "<img", "<iframe", "<object", "<embed"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(page.find("<svg"), std::string::npos);
  for (const auto& [node, c] : e.nodes) {
    // The noisy node's row must carry class "far", the others none.
    const std::string row = std::string(node == kNoisyNode ? "<tr class=\"far\">" : "<tr>") +
                            "<td>" + std::to_string(node) + "</td><td>" + std::to_string(c.calls) +
                            "</td><td>" + std::to_string(c.drops) + "</td><td>" + Percent(c) +
                            "</td>";
    EXPECT_NE(page.find(row), std::string::npos) << row;
  }
  std::size_t at = 0;
  for (const CallerFigures& f : e.callers) {
    std::string name;
    // Only the apostrophe is escaped, as &#39;, which the simulated names are taken to need.
    for (char c : tal::Cp437ToUtf8(f.name))
      name += c == '\'' ? std::string("&#39;") : std::string(1, c);
    // Searching from the previous match on means the callers must appear in rank order.
    at = page.find("<td class=\"l\">" + name + "</td><td>" + std::to_string(f.drops) + "</td>", at);
    ASSERT_NE(at, std::string::npos) << name;
  }

  // The page as a browser shows it.
  const std::string chromium = "/usr/bin/chromium";
  if (!testkit::Exists(chromium)) GTEST_SKIP() << "chromium is not installed (scripts/deps.sh)";
  const std::string shot = work / "drops.png";
  testkit::RunOptions options;
  options.cwd = work.path();
  // HOME points at the temporary folder, so whatever Chromium keeps under HOME lands there.
  options.env = {{"HOME", work.path()}};
  const testkit::RunResult browser = testkit::Run(
      {chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
       "--screenshot=" + shot, "--window-size=1200,1600", "file://" + work / "drops.html"},
      options);
  ASSERT_EQ(browser.exitCode, 0) << browser.err;
  const std::string png = testkit::ReadFile(shot);
  std::string why;
  EXPECT_TRUE(LooksLikeAPicture(png, why)) << why;
  // Kept in the build tree for a look: build/<kind>/talstats-page.png.
  testkit::WriteFile(std::string(TAL_BINARY_DIR) + "/talstats-page.png", png);
}

// ---- Wrong input -------------------------------------------------------------------

enum class Setup {
  // Picks how the history file is prepared before each case, in the switch below.
  kSimulated,
  kMissing,
  kEmpty,
  kTruncated,
  kNotATable,
  kOtherFields,
  kNodeAsText,
  kDamagedRecords
};

// status is the exit code; err is the expected stderr line without its newline.
struct WrongCase {
  Setup setup;
  std::vector<std::string> args;
  int status;
  std::string err;       // the one line on stderr
  bool reports = false;  // a report on stdout all the same
};

TEST_F(StatsProgram, WrongInputGivesOneLineAndAStatus) {
  // The folder does not exist, so the page cannot be written there.
  const std::string unwritable = dir.path() + "no such folder/page.html";
  // Exit codes: 3 when the table cannot be read or lacks the history's fields, 1 when the period
  // has no calls, 2 for bad options, 4 when output cannot be written, and 0 when damaged records
  // are only passed over.
  const WrongCase cases[] = {
      {Setup::kMissing, kMonth, 3, "TALSTATS: cannot read DROPHIST.DBF: File not found"},
      {Setup::kTruncated, kMonth, 3,
       "TALSTATS: cannot read DROPHIST.DBF: Record count does not match the table's size"},
      {Setup::kNotATable, kMonth, 3, "TALSTATS: cannot read DROPHIST.DBF: Not a dBASE table"},
      {Setup::kOtherFields, kMonth, 3,
       "TALSTATS: DROPHIST.DBF does not have the fields of the call history"},
      {Setup::kNodeAsText, kMonth, 3,
       "TALSTATS: DROPHIST.DBF does not have the fields of the call history"},
      {Setup::kEmpty,
       {},
       1,
       "TALSTATS: no calls in DROPHIST.DBF from " + Iso(tal::DateToNum(tal::DateText()) - 29) +
           " to " + Iso(tal::DateToNum(tal::DateText()))},
      {Setup::kSimulated,
       {"--from", "2020-01-01", "--to", "2020-01-31"},
       1,
       "TALSTATS: no calls in DROPHIST.DBF from 2020-01-01 to 2020-01-31"},
      {Setup::kSimulated,
       {"--from", "2025-02-30"},
       2,
       "TALSTATS: --from '2025-02-30' is not a date YYYY-MM-DD between 1980-01-01 and "
       "2065-11-17 (TALSTATS --help shows the options)"},
      {Setup::kSimulated,
       {"--to", "yesterday"},
       2,
       "TALSTATS: --to 'yesterday' is not a date YYYY-MM-DD between 1980-01-01 and 2065-11-17 "
       "(TALSTATS --help shows the options)"},
      {Setup::kSimulated,
       {"--days", "0"},
       2,
       "TALSTATS: --days '0' is not a number of days (1 or more) (TALSTATS --help shows the "
       "options)"},
      {Setup::kSimulated,
       {"--days", "-5"},
       2,
       "TALSTATS: --days '-5' is not a number of days (1 or more) (TALSTATS --help shows the "
       "options)"},
      {Setup::kSimulated,
       {"--from", "2025-03-31", "--to", "2025-03-01"},
       2,
       "TALSTATS: the period's start 2025-03-31 is after its end 2025-03-01 (TALSTATS --help "
       "shows the options)"},
      {Setup::kSimulated,
       {"--verbose"},
       2,
       // The usage follows, as for every program (usage_test).
       "TALSTATS: unknown option '--verbose'\nUsage: TALSTATS"},
      {Setup::kSimulated,
       {"--from", "2025-03-01", "--html", unwritable},
       4,
       "TALSTATS: cannot write " + unwritable + ": Path not found"},
      {Setup::kDamagedRecords, kMonth, 0, "TALSTATS: passed over 3 damaged records of DROPHIST.DBF",
       true},
  };
  for (const WrongCase& c : cases) {
    SCOPED_TRACE(c.err);
    // Each case starts with no history, which is all kMissing needs.
    fs::remove(History());
    switch (c.setup) {
      case Setup::kSimulated:
      case Setup::kTruncated:
      case Setup::kDamagedRecords: {
        SimulationPlan plan = MonthPlan();
        // Ten days of the month plan, ending three days after March, so the kMonth period still
        // has calls.
        plan.days = 10;
        WriteHistory(plan);
        std::string bytes = testkit::ReadFile(History());
        // Cutting 200 bytes leaves the header's record count larger than the file holds.
        if (c.setup == Setup::kTruncated) bytes.resize(bytes.size() - 200);
        if (c.setup == Setup::kDamagedRecords) {
          // dBASE header: 32 bytes, then 32 for each of the 8 fields, then one terminator byte,
          // 289 in all; record 3 then starts at 289 + 3 * 118 = 643.
          const std::size_t header = 32 + 32 * 8 + 1;
          const std::size_t length = tal::kHistoryRecordLength;
          // Three records are damaged: a date with dashes, node 0 and a dropped flag of "?", the
          // three TALSTATS must report passing over.
          bytes.replace(header + 3 * length + tal::kHistoryCallDateOffset, 8, "2025-3-1");
          bytes.replace(header + 4 * length + tal::kHistoryNodeOffset, 3, "  0");
          bytes.replace(header + 5 * length + tal::kHistoryDroppedOffset, 1, "?");
        }
        ASSERT_TRUE(testkit::WriteFile(History(), bytes));
        break;
      }
      case Setup::kMissing:
        break;
      case Setup::kEmpty:
        ASSERT_EQ(tal::CreateHistoryTable(History()), tal::kDbOk);
        break;
      case Setup::kNotATable:
        ASSERT_TRUE(
            testkit::WriteFile(History(), "These are not the records you are looking for.\n"));
        break;
      case Setup::kOtherFields:
        ASSERT_EQ(tal::dbf::CreateTable(History(), tal::tables::DropUserFields()), tal::kDbOk);
        break;
      case Setup::kNodeAsText: {
        std::vector<tal::dbf::Field> fields = tal::HistoryFields();
        // The fourth field is NODE; a character field in its place is refused with the same
        // message as a wrong field list.
        fields[3].type = 'C';
        ASSERT_EQ(tal::dbf::CreateTable(History(), fields), tal::kDbOk);
        break;
      }
    }
    const testkit::RunResult r = Talstats(c.args);
    EXPECT_EQ(r.exitCode, c.status) << r.out;
    // The usage text follows the error line, so only the start of stderr is compared.
    if (c.err.find("\nUsage: ") != std::string::npos) {
      EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err + "\n");
    }
    // stdout stays empty unless a report is still expected, and only that case reports the
    // passed-over records.
    EXPECT_EQ(r.out.empty(), !c.reports) << r.out;
    EXPECT_EQ(r.out.find("Passed over: 3 damaged records") != std::string::npos, c.reports);
  }
}

TEST_F(StatsProgram, HelpAndVersion) {
  testkit::RunResult r = Talstats({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  // rfind from position 0 matches only at the start, so the usage must be the first line.
  EXPECT_EQ(
      r.out.rfind("Usage: TALSTATS [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--days N] [--csv]", 0),
      0u)
      << r.out;
  // The help points to the manual page in the program directory.
  EXPECT_NE(r.out.find("man -l " + dir.path() + "doc/TALSTATS.1"), std::string::npos) << r.out;
  r = Talstats({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "TALSTATS (Tallivos) " TAL_VERSION "\n");
}

// The install puts TALSTATS, its documents and the empty history into the
// program directory, and an upgrade keeps the history there is.
TEST(StatsInstall, ProgramAndHistoryInstalledAndKept) {
  // Installing must put the program and its documents in place and create DROPHIST.DBF with the
  // history's record length and no records.
  testkit::TempDir prog;
  ASSERT_TRUE(testkit::InstallProgramDir(prog.path()));
  for (const char* file : {"TALSTATS", "doc/talstats.md", "doc/TALSTATS.1"}) {
    EXPECT_TRUE(testkit::Exists(prog / file)) << file;
  }
  {
    tal::Table table;
    ASSERT_EQ(tal::TableOpen(table, prog / "DROPHIST.DBF", tal::kOpenSingle), tal::kDbOk);
    // The inner scope closes the table before the history is written into the same file.
    EXPECT_EQ(table.RecordLength(), int(tal::kHistoryRecordLength));
    EXPECT_EQ(table.RecordCount(), 0);
  }
  SimulationPlan plan = MonthPlan();
  plan.days = 2;
  ASSERT_EQ(tal::stats::WriteSimulatedHistory(prog / "DROPHIST.DBF", plan), tal::kDbOk);
  const std::string before = testkit::ReadFile(prog / "DROPHIST.DBF");
  // Installing again must leave the history byte for byte as it was.
  ASSERT_TRUE(testkit::InstallProgramDir(prog.path()));
  EXPECT_EQ(testkit::ReadFile(prog / "DROPHIST.DBF"), before);
  const testkit::RunResult r =
      testkit::Run({prog / "TALSTATS", "--from", Iso(plan.lastDay - 1), "--to", Iso(plan.lastDay)});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Callers who dropped most"), std::string::npos);
}

}  // namespace
