// The walk through DRPCOUNT.NDX across pages: where each page starts, what
// ends the walk, and how ranks run on.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bulletin/generator.h"
#include "tests/bulletin_fixture.h"
#include "tests/testkit/testkit.h"

namespace {

using bulletin_fixture::Board;
using bulletin_fixture::Drop;

constexpr long kToday = 17148;
constexpr size_t kPageBytes = 1696;

// One row as text: the rank with its ')', the two count characters, and the name without trailing
// blanks.
struct Listed {
  std::string rank, count, name;
};

class BulletinWalk : public testing::Test {
 protected:
  // Runs the generator over drops with P pages; returns the pages' rows,
  // blank rows as an empty name.
  std::vector<std::vector<Listed>> Generate(const std::vector<Drop>& drops, const std::string& pages) {
    testkit::TempDir dir;
    const std::string wildcat = dir / "wc/";
    const std::string program = dir / "prog/";
    std::filesystem::create_directories(wildcat);
    std::filesystem::create_directories(program);
    Board board;
    board.pagesField = pages;
    std::string problem;
    EXPECT_TRUE(bulletin_fixture::WriteBoard(program, wildcat, board, problem)) << problem;
    EXPECT_TRUE(bulletin_fixture::WriteEmptyTables(program, problem)) << problem;
    EXPECT_TRUE(bulletin_fixture::AddDrops(program, drops, problem)) << problem;
    tal::BulletinConsole console{[] {}, [](std::string_view l) { ADD_FAILURE() << l; }};
    tal::GenerateBulletin({program, kToday}, console);
    const std::string bulletin = testkit::ReadFile(bulletin_fixture::BulletinPath(wildcat, board));
    EXPECT_EQ(0u, bulletin.size() % kPageBytes);
    std::vector<std::vector<Listed>> out;
    for (size_t page = 0; page < bulletin.size() / kPageBytes; ++page) {
      std::vector<Listed> rows;
      for (int row = 0; row < 10; ++row) {
        const std::string field = bulletin.substr(page * kPageBytes + 458 + row * 97 + 16, 62);
        std::string name = field.substr(19, 25);
        // For an all-blank name, find_last_not_of gives npos, and npos + 1 wraps to 0, so a blank
        // row becomes an empty name.
        name.erase(name.find_last_not_of(' ') + 1);
        rows.push_back({field.substr(0, 3), field.substr(8, 2), name});
      }
      out.push_back(rows);
    }
    return out;
  }
};

// All 101 callers qualify, but 10 pages hold only 100. Ranks run on across pages modulo 100, so
// page 2 opens at 11), and the 99th and 100th callers show 99) and 00).
TEST_F(BulletinWalk, RanksRunAcrossPagesAndWrapAfter99) {
  std::vector<Drop> drops;
  for (int i = 0; i < 101; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "CALLER %03d", i);
    drops.push_back({name, i < 50 ? "20" : "10", kToday - i % 30});
  }
  const auto pages = Generate(drops, "10 ");
  ASSERT_EQ(10u, pages.size());
  EXPECT_EQ("11)", pages[1][0].rank);
  EXPECT_EQ("99)", pages[9][8].rank);
  EXPECT_EQ("00)", pages[9][9].rank);
}

// Kind 0 is deleted and kind 1 is 200 days old, so neither is listed. Kinds 2 and 3 fall within 80
// days and go into walk, keyed count + name in descending order.
TEST_F(BulletinWalk, EveryQualifyingCallerOnceInWalkOrder) {
  // Qualifying callers mixed with deleted and lapsed records, fixed seed.
  std::mt19937 random(20261212);
  std::vector<Drop> drops;
  std::multimap<std::string, std::string, std::greater<>> walk;  // count+name, descending
  for (int i = 0; i < 60; ++i) {
    Drop d;
    d.name = "USER " + std::to_string(random() % 100000);
    char count[4];
    std::snprintf(count, sizeof count, "%02d", static_cast<int>(random() % 12) + 1);
    d.count = count;
    const int kind = static_cast<int>(random() % 4);
    d.deleted = kind == 0;
    d.day = kind == 1 ? kToday - 200 : kToday - static_cast<long>(random() % 80);
    bool duplicate = false;
    // A repeated name is skipped, so each name appears in walk at most once.
    for (const Drop& e : drops) duplicate = duplicate || e.name == d.name;
    if (duplicate) continue;
    drops.push_back(d);
    if (kind >= 2) walk.emplace(d.count + d.name, d.name);
  }
  ASSERT_GT(walk.size(), 20u);
  const auto pages = Generate(drops, "9  ");
  // (n + 9) / 10 rounds up, e.g. 34 callers give 4 pages. With at most 60 callers this stays under
  // the 9-page limit.
  ASSERT_EQ((walk.size() + 9) / 10, pages.size());

  std::vector<std::string> listed;
  int rank = 0;
  for (const auto& page : pages) {
    std::set<std::string> onPage;
    for (const Listed& row : page) {
      if (row.name.empty()) continue;
      ++rank;
      char expected[4];
      std::snprintf(expected, sizeof expected, "%02d)", rank % 100);
      EXPECT_EQ(expected, row.rank);
      listed.push_back(row.name);
      onPage.insert(row.name);
    }
    // A page holds the next callers of the walk, whatever their order on it.
    std::set<std::string> nextInWalk;
    auto it = walk.begin();
    // Skips the callers already listed on earlier pages, so it points at this page's first caller
    // in walk.
    std::advance(it, listed.size() - onPage.size());
    for (size_t n = 0; n < onPage.size(); ++n, ++it) nextInWalk.insert(it->second);
    EXPECT_EQ(nextInWalk, onPage);
  }
  EXPECT_EQ(walk.size(), listed.size());
}

// After ten callers fill page 1, the walk meets only lapsed callers. That still yields a second
// page, with every row blank.
TEST_F(BulletinWalk, AfterAFullPageOnlyLapsedCallersGiveOneBlankPage) {
  std::vector<Drop> drops;
  for (int i = 0; i < 10; ++i) drops.push_back({"RECENT " + std::to_string(i), "50", kToday});
  for (int i = 0; i < 3; ++i) drops.push_back({"LAPSED " + std::to_string(i), "10", kToday - 500});
  const auto pages = Generate(drops, "5  ");
  ASSERT_EQ(2u, pages.size());
  for (const Listed& row : pages[1]) EXPECT_EQ("", row.name);
}

TEST_F(BulletinWalk, ExactlyTenCallersMakeOnePage) {
  std::vector<Drop> drops;
  for (int i = 0; i < 10; ++i) drops.push_back({"RECENT " + std::to_string(i), "50", kToday});
  // With no records after the tenth caller, the walk ends at one page and no blank page follows.
  EXPECT_EQ(1u, Generate(drops, "5  ").size());
}

TEST_F(BulletinWalk, CountsCompareAsTheirStoredText) {
  const auto pages = Generate({{"NINE", "09", kToday}, {"TEN", "10", kToday}, {"ONE", "1 ", kToday}},
                              "1  ");
  ASSERT_EQ(1u, pages.size());
  // "10" > "1 " > "09": the blank sorts below every digit, "0" below "1".
  EXPECT_EQ("TEN", pages[0][0].name);
  EXPECT_EQ("ONE", pages[0][1].name);
  EXPECT_EQ("NINE", pages[0][2].name);
}

}  // namespace
