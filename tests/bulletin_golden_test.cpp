// The bulletin's bytes against the expected files in tests/golden/bulletin/,
// which were composed by hand from the page layout (see the README there).
// The run is the library's, with today fixed at 12-12-2026 (day 17148), so
// the dates in the expected files never move.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bulletin/generator.h"
#include "tests/bulletin_fixture.h"
#include "tests/testkit/testkit.h"

namespace {

using bulletin_fixture::Board;
using bulletin_fixture::Drop;

// Every day in the cases is counted from this value, e.g. 17140 is 8 days before today.
constexpr long kToday = 17148;  // 12-12-2026
const std::string kGoldenDir = std::string(TAL_SOURCE_DIR) + "/tests/golden/bulletin/";
// 30 characters long. The second long-name case appends 15 X's to make 45.
const std::string kLongName = "THE GREAT NORTHERN BULLETIN BD";

// One test parameter. label becomes the test name and golden names the expected file. Several
// cases share one golden file to show that different inputs give identical bytes.
struct GoldenCase {
  std::string label;
  std::string golden;
  Board board;
  std::vector<Drop> drops;
};

// Both values reach the configuration as raw 3-character text, so "3  " and " 3 " are distinct
// inputs.
Board WithPages(const std::string& pages, const std::string& resetDays = " 90") {
  Board b;
  b.pagesField = pages;
  b.resetDays = resetDays;
  return b;
}

Board LongNameBoard(const std::string& name) {
  Board b = WithPages("9  ");
  b.bbsName = name;
  return b;
}

// Under the default 90-day window, EDGE CASE sits exactly where day + 90 equals today (17058 + 90
// = 17148), so it is left out, while ZED ZULU is two days inside. OLD TIMER has lapsed and GONE
// USER is deleted.
std::vector<Drop> PartialDrops() {
  return {
      {"JOHN SMITH", "07", 17140},
      {"MARY JONES", "12", 17100},
      {"OLD TIMER", "20", 17000},
      {"ALICE BROWN", "03", 17148},
      {"GONE USER", "30", 17147, true},
      {"ZED ZULU", "09", 17060},
      {"EDGE CASE", "05", 17058},
  };
}

// Counts fall by one every three callers, from 40 for callers 1-3 down to 29 for callers 34-35. (i
// * 7) % 11 spreads their days over the last 10. ANCIENT ONE is far outside the window.
std::vector<Drop> ThreePageDrops() {
  std::vector<Drop> drops;
  for (int i = 1; i <= 35; ++i) {
    char name[16], count[8];
    std::snprintf(name, sizeof name, "CALLER %02d", i);
    std::snprintf(count, sizeof count, "%02d", 40 - (i - 1) / 3);
    drops.push_back({name, count, kToday - (i * 7) % 11});
  }
  drops.push_back({"ANCIENT ONE", "35", 16000});
  return drops;
}

// The first three cases all expect the no-drops page: no records at all, only deleted or lapsed
// ones, or a 0-day window.
std::vector<GoldenCase> Cases() {
  Board network = WithPages("3  ");
  network.network = true;
  return {
      {"empty table", "nodrops.bbs", WithPages("2  "), {}},
      {"every record deleted or too old", "nodrops.bbs", WithPages("2  "),
       {{"A DELETED ONE", "09", kToday, true}, {"LONG AGO", "05", kToday - 90}}},
      {"window of 0 days", "nodrops.bbs", WithPages("2  ", "  0"),
       {{"TODAY ONLY", "01", kToday}}},
      {"partial page", "partial.bbs", WithPages("3  "), PartialDrops()},
      {"page count typed with blanks first", "partial.bbs", WithPages(" 3 "), PartialDrops()},
      {"partial page, shared mode", "partial.bbs", network, PartialDrops()},
      {"three full pages, the fourth cut off", "three_pages.bbs", WithPages("3  "),
       ThreePageDrops()},
      {"equal counts by recency", "equal_counts.bbs", WithPages("1  "),
       {{"ADAM", "04", 17140},
        {"BETTY", "04", 17147},
        {"CARL", "04", 17120},
        {"DORA", "04", 17147},
        {"EVE", "11", 17100}}},
      {"30-character name, P = 9", "long_name_p9.bbs", LongNameBoard(kLongName),
       {{"FRED FLINT", "02", 17147}, {"WILMA FLINT", "01", 17146}}},
      {"name length byte past the 95-byte block", "long_name_p9.bbs",
       LongNameBoard(kLongName + "XXXXXXXXXXXXXXX"),
       {{"FRED FLINT", "02", 17147}, {"WILMA FLINT", "01", 17146}}},
      {"day number past the 16-bit range", "big_day.bbs", WithPages("1  "),
       {{"FUTURE MAN", "02", 40000}, {"PRESENT MAN", "02", 17147}}},
  };
}

class BulletinGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(BulletinGolden, MatchesTheHandWrittenFile) {
  const GoldenCase& c = GetParam();
  testkit::TempDir dir;
  const std::string wildcat = dir / "wc/";
  const std::string program = dir / "prog/";
  std::filesystem::create_directories(wildcat);
  std::filesystem::create_directories(program);
  std::string problem;
  ASSERT_TRUE(bulletin_fixture::WriteBoard(program, wildcat, c.board, problem)) << problem;
  ASSERT_TRUE(bulletin_fixture::WriteEmptyTables(program, problem)) << problem;
  ASSERT_TRUE(bulletin_fixture::AddDrops(program, c.drops, problem)) << problem;

  std::vector<std::string> lines;
  // The first console callback does nothing. The second collects every line the generator reports,
  // and any collected line fails the case below.
  tal::BulletinConsole console{[] {}, [&](std::string_view l) { lines.emplace_back(l); }};
  tal::GenerateBulletin({program, kToday}, console);

  // gtest builds the message only on failure, so lines.front() is read only when lines is
  // non-empty.
  EXPECT_TRUE(lines.empty()) << lines.front();
  const std::string expected = testkit::ReadFile(kGoldenDir + c.golden);
  // An empty read is taken to mean the golden file is missing.
  ASSERT_FALSE(expected.empty()) << "missing " << c.golden;
  const std::string actual = testkit::ReadFile(bulletin_fixture::BulletinPath(wildcat, c.board));
  EXPECT_EQ(expected.size(), actual.size());
  // Line by line first, so a failure names the line that differs.
  size_t at = 0;
  int line = 1;
  // Walks expected by its CR LF lines, and a last piece without CR LF runs to the end. The spans
  // come from expected, so when the sizes differ, the final EXPECT_EQ catches the tail the loop
  // skipped.
  while (at < expected.size() && at < actual.size()) {
    const size_t end = expected.find("\r\n", at);
    const size_t len = (end == std::string::npos ? expected.size() : end + 2) - at;
    ASSERT_EQ(expected.substr(at, len), actual.substr(at, len)) << "line " << line;
    at += len;
    ++line;
  }
  EXPECT_EQ(expected, actual);
}

// Each instance is named from its label, with every character that is not a letter or digit turned
// into '_', e.g. "window of 0 days" becomes window_of_0_days.
INSTANTIATE_TEST_SUITE_P(Cases, BulletinGolden, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                           std::string name;
                           for (char ch : info.param.label) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

}  // namespace
