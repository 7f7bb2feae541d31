// The pieces of a bulletin page: title, row fields and the values read from
// records and the configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/generator.h"
#include "bulletin/page_frame.h"
#include "bulletin/ranking.h"

namespace {

// TitleField centres the title in 62 characters and puts the odd blank on the right. For example,
// the first title is 47 characters, 62 − 47 = 15, so it gets 7 blanks before and 8 after. The
// 999-page title fills all 62.
TEST(BulletinTitle, CentredWithTheSpareBlankOnTheRight) {
  struct Case {
    std::string name;
    long pages;
    std::string title;
    size_t lead;
  } cases[] = {
      {"Sunrise Point BBS", 3, "Sunrise Point BBS TOP 30 USERS WHO DROP CARRIER", 7},
      {"X", 0, "X TOP 0 USERS WHO DROP CARRIER", 16},
      {"X", -1, "X TOP-10 USERS WHO DROP CARRIER", 15},  // minus in place of the blank
      {std::string(30, 'N'), 9, std::string(30, 'N') + " TOP 90 USERS WHO DROP CARRIER", 1},
      {std::string(30, 'N'), 999, std::string(30, 'N') + " TOP 9990 USERS WHO DROP CARRIER", 0},
      {"", 1, " TOP 10 USERS WHO DROP CARRIER", 16},
  };
  for (const Case& c : cases) {
    const std::string title = tal::TitleText(c.name, c.pages);
    EXPECT_EQ(c.title, title) << c.name << " " << c.pages;
    const std::string field = tal::TitleField(title);
    // The field is always 62 characters, even for the empty name or the widest page count.
    ASSERT_EQ(62u, field.size());
    EXPECT_EQ(std::string(c.lead, ' ') + c.title + std::string(62 - c.lead - c.title.size(), ' '),
              field)
        << c.name << " " << c.pages;
  }
}

// The rank is shown modulo 100 in two digits plus ')', so 100 shows as "00)" and 105 as "05)". The
// count starts at offset 8, the name at 19 with its leading blanks dropped, and the date at 48,
// with the field padded to 62.
TEST(BulletinRow, RankCountNameAndDateInTheirColumns) {
  struct Case {
    long rank;
    std::string count, name, date, field;
  } cases[] = {
      {1, "07", "JOHN SMITH               ", "12-04-2026",
       "01)     07         JOHN SMITH                   12-04-2026    "},
      {99, "99", "   LEADING BLANKS       ", "%%%%%%%%%%",
       "99)     99         LEADING BLANKS               %%%%%%%%%%    "},
      {100, "01", "FREDERICK WILLIAMSON-BOYD", "01-01-1980",
       "00)     01         FREDERICK WILLIAMSON-BOYD    01-01-1980    "},
      {105, "1", "A", "", "05)     1          A                                          "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.field, tal::RowField(c.rank, c.count, c.name, c.date)) << c.rank;
  }
}

// Positions are 1-based: 8 writes from index 7, and text past the end is cut off. Positions 0 and
// 11 in a 10-character field write nothing.
TEST(BulletinRow, PlacingNeverChangesTheFieldLength) {
  std::string field(10, '.');
  tal::PlaceText(field, 8, "ABCDE");
  EXPECT_EQ(".......ABC", field);
  tal::PlaceText(field, 11, "Z");
  tal::PlaceText(field, 0, "Z");
  EXPECT_EQ(".......ABC", field);
}

TEST(BulletinFrame, EveryLineHasItsLengthAndTheNoDropsRows) {
  tal::PageFrame frame;
  frame.SetNoDropsRows();
  const size_t lengths[] = {83, 83, 91, 87, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 95, 87, 83, 83, 7};
  for (int line = 1; line <= 19; ++line) {
    EXPECT_EQ(lengths[line - 1], frame.Line(line).size()) << "line " << line;
  }
  EXPECT_EQ("    EXCELLENT RECORD", frame.Line(9).substr(16 + 18, 20));
  EXPECT_EQ("ALL USER SIGNOFF NORMALLY", frame.Line(12).substr(16 + 18, 25));
  frame.BlankRows();
  EXPECT_EQ(std::string(62, ' '), frame.Line(9).substr(16, 62));
}

// A record is the flag, a 25-character name, a 5-character day and a 2-character count, here day
// 17050 and count 07. A record is listed when it is live, at least 33 characters long, and day +
// window > today. For example, 17050 + 90 = 17140, so today 17139 lists it and 17140 does not.
TEST(BulletinValues, WhoIsListed) {
  const std::string live = " SOMEBODY                 1705007";
  ASSERT_EQ(33u, live.size());
  struct Case {
    std::string record;
    long today, window;
    bool listed;
  } cases[] = {
      {live, 17050, 90, true},
      {live, 17139, 90, true},   // one day inside the window
      {live, 17140, 90, false},  // day + window = today
      {live, 17050, 0, false},   // a window of 0 days lists nobody
      {"*" + live.substr(1), 17050, 90, false},
      {live.substr(0, 32), 17050, 90, false},  // too short to be a drop record
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.listed, tal::RecordQualifies(c.record, c.today, c.window))
        << "[" << c.record << "] " << c.today << " " << c.window;
  }
}

// An entry is count, day, then name from offset 7. Entries compare descending as text. So on equal
// count and day DELTA comes before CHARLIE, and ECHO's blank-led day " 9999" falls below 17100.
TEST(BulletinValues, BatchOrderIsCountTextThenRecencyThenName) {
  std::vector<std::string> batch = {
      tal::BatchEntry(" ALPHA                    1700009"),
      tal::BatchEntry(" BRAVO                    1710010"),
      tal::BatchEntry(" CHARLIE                  1712010"),
      tal::BatchEntry(" DELTA                    1712010"),
      tal::BatchEntry(" ECHO                      999910"),
  };
  tal::SortBatch(batch);
  std::vector<std::string> names;
  for (const std::string& e : batch) names.push_back(e.substr(7, 7));
  EXPECT_EQ((std::vector<std::string>{"DELTA  ", "CHARLIE", "BRAVO  ", "ECHO   ", "ALPHA  "}),
            names);
}

// The day is the five characters after the two-character count. Day 17148 converts to 12-12-2026.
// Anything past 31368 shows as ten '%' signs.
TEST(BulletinValues, DatesOutsideTheConvertibleRangeShowPercentSigns) {
  struct Case {
    std::string day, date;
  } cases[] = {
      {"    1", "01-01-1980"},  {"17148", "12-12-2026"}, {"31368", "11-17-2065"},
      {"31369", "%%%%%%%%%%"}, {"40000", "%%%%%%%%%%"}, {"99999", "%%%%%%%%%%"},
      {"     ", "12-31-1979"},  // blank reads as day 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.date, tal::EntryDate("05" + c.day + "NAME")) << c.day;
  }
}

// Only the word itself, in any case and with blanks trimmed around it, hides the banner. Any
// extra, missing or attached character shows it.
TEST(BulletinBanner, OnlyTheWordSilencesIt) {
  struct Case {
    std::string tail;
    bool banner;
  } cases[] = {
      {"MOZIBURN", false}, {"moziburn", false}, {"MOZIBURN   ", false}, {"  MOZIBURN", false},
      {"", true},          {"MOZIBURN X", true}, {"MOZIBUR", true},      {"XMOZIBURN", true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.banner, tal::ShowsBanner(c.tail)) << c.tail;
}

}  // namespace
