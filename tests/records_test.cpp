// The record strings of DROPUSER.DBF and TALLIVOS.DBF and the keys they make.
// The expected bytes are written out by hand from the layouts.
#include "data/records.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "data/tables.h"

namespace tal {
namespace {

using namespace std::string_literals;

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

TEST(DropRecordLayout, FieldsOfRecordStrings) {
  // Each case gives a record string, whether Parse should report it whole, and the four fields it
  // should yield. The layout is flag 1 + name 25 + last drop 5 + count 2, which makes 33 bytes.
  const struct {
    std::string record;
    bool whole;
    char flag;
    std::string userName, lastDrop, dropCount;
  } cases[] = {
      {" ALICE WONG               1714805", true, ' ', "ALICE WONG" + Blanks(15), "17148", "05"},
      {"*SOMEBODY                     799", true, '*', "SOMEBODY" + Blanks(17), "    7", "99"},
      // Whatever the bytes, they are kept as stored.
      {"\0M\x9A" "LLER\0"s + Blanks(18) + "-2921x9", true, '\0', "M\x9A" "LLER\0"s + Blanks(18),
       "-2921", "x9"},
      {"*" + Blanks(32), true, '*', Blanks(25), Blanks(5), Blanks(2)},
      // A short string reads as if padded with blanks, and says so.
      {" BOB", false, ' ', "BOB" + Blanks(22), Blanks(5), Blanks(2)},
      {"", false, ' ', Blanks(25), Blanks(5), Blanks(2)},
  };
  for (const auto& c : cases) {
    DropRecord drop;
    // Parse's result says whether the string held a full record. Either way it fills every field,
    // padding the missing bytes with blanks.
    EXPECT_EQ(DropRecord::Parse(c.record, drop), c.whole) << "[" << c.record << "]";
    EXPECT_EQ(drop.flag, c.flag) << "[" << c.record << "]";
    EXPECT_EQ(drop.userName, c.userName) << "[" << c.record << "]";
    EXPECT_EQ(drop.lastDrop, c.lastDrop) << "[" << c.record << "]";
    EXPECT_EQ(drop.dropCount, c.dropCount) << "[" << c.record << "]";
    // Only whole records compose back to their input. A short one composes to its blank-padded
    // form.
    if (c.whole) {
      EXPECT_EQ(drop.Compose(), c.record) << "[" << c.record << "]";
    }
    // Whatever the input length, Compose always yields the full record length.
    EXPECT_EQ(drop.Compose().size(), kDropRecordLength);
  }
}

TEST(DropRecordLayout, ParsingReusesOneObjectWithoutLeftovers) {
  DropRecord drop;
  // This record fills every field with non-blank bytes, so any field the short parse below failed
  // to reset would show up in the comparison.
  DropRecord::Parse("*A VERY LONG NAME OF TWENTY-FIVE9999999", drop);
  DropRecord::Parse(" ANN", drop);
  EXPECT_EQ(drop, (DropRecord{' ', "ANN" + Blanks(22), Blanks(5), Blanks(2)}));
}

TEST(DropRecordLayout, ComposedFromValuesAndKeys) {
  const struct {
    std::string name;
    long day;
    int count;
    std::string record, nameKey, countKey;
  } cases[] = {
      {"ALICE WONG", 17148, 3, " ALICE WONG               1714803", "ALICE WONG" + Blanks(15),
       "03ALICE WONG" + Blanks(15)},
      // A count of 9 is stored "09", so DRPCOUNT.NDX orders it before "10".
      {"BOB", 7, 9, " BOB                          709", "BOB" + Blanks(22), "09BOB" + Blanks(22)},
      // Names agreeing in their first 25 characters share record and keys.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 100, 99, " ABCDEFGHIJKLMNOPQRSTUVWXY  10099",
       "ABCDEFGHIJKLMNOPQRSTUVWXY", "99ABCDEFGHIJKLMNOPQRSTUVWXY"},
      {"", 0, 1, " " + Blanks(25) + "    001", Blanks(25), "01" + Blanks(25)},
  };
  // LastDropField right-justifies the day in 5 characters, so 7 gives four blanks then 7.
  // DropCountField zero-pads the count to 2, so 9 gives 09. NameKey pads or cuts the name to 25.
  for (const auto& c : cases) {
    DropRecord drop;
    drop.userName = c.name;
    drop.lastDrop = DropRecord::LastDropField(c.day);
    drop.dropCount = DropRecord::DropCountField(c.count);
    EXPECT_EQ(drop.Compose(), c.record) << c.name;
    EXPECT_EQ(drop.NameKey(), c.nameKey) << c.name;
    // NameKeyOf takes a raw name and gives the same key as NameKey on a record built from that
    // name.
    EXPECT_EQ(DropRecord::NameKeyOf(c.name), c.nameKey) << c.name;
    // CountKey is the 2-character count followed by the 25-character name key: 2 + 25 = 27.
    EXPECT_EQ(drop.CountKey(), c.countKey) << c.name;
    EXPECT_EQ(drop.NameKey().size(), kDropNameKeyLength);
    EXPECT_EQ(drop.CountKey().size(), kDropCountKeyLength);
  }
}

// The user list's two changes: a new count, and the removal.
TEST(DropRecordLayout, CountChangedAndMarkedDeleted) {
  DropRecord drop;
  ASSERT_TRUE(DropRecord::Parse(" ALICE WONG               1714805", drop));
  // CountKey is computed from the current fields. The old key must therefore be read before
  // dropCount changes, or it is lost.
  const std::string oldKey = drop.CountKey();
  drop.dropCount = "12";
  EXPECT_EQ(drop.Compose(), " ALICE WONG               1714812");
  EXPECT_EQ(oldKey, "05ALICE WONG" + Blanks(15));
  EXPECT_EQ(drop.CountKey(), "12ALICE WONG" + Blanks(15));
  EXPECT_EQ(drop.NameKey(), "ALICE WONG" + Blanks(15));

  // MarkDeleted sets the flag to the deleted mark and blanks every other field, as the next two
  // checks show.
  drop.MarkDeleted();
  EXPECT_TRUE(drop.Deleted());
  EXPECT_EQ(drop.Compose(), "*" + Blanks(32));
}

// A profile record with entries for drops 1, 2 and 99, by hand.
std::string HandProfile() {
  // The first 15 bytes are the flag, the 10-character profile name and the two 2-character
  // thresholds. Each drop entry after them is 8 + 8 + 8 + 10 = 34 bytes.
  std::string record = " NORMAL    0302";
  record += "WARN    FIRST   N/A     " + Blanks(10);
  record += "HDR*    N/A             LIMITED   ";
  // These are the 96 blank entries for drops 3 to 98, so drop 99 is the final entry.
  record += Blanks(96 * 34);
  record += "LAST    LASTC   LASTM   GONE      ";
  return record;
}

TEST(ProfileRecordLayout, FieldsAndEntries) {
  const std::string bytes = HandProfile();
  // 15 + 99 × 34 = 3381 bytes.
  ASSERT_EQ(bytes.size(), kProfileRecordLength);
  ProfileRecord profile;
  ASSERT_TRUE(ProfileRecord::Parse(bytes, profile));
  EXPECT_EQ(profile.flag, ' ');
  EXPECT_EQ(profile.profile, "NORMAL    ");
  EXPECT_EQ(profile.deleteAt, "03");
  EXPECT_EQ(profile.disableAt, "02");
  EXPECT_EQ(profile.Key(), "NORMAL    ");
  EXPECT_EQ(profile.Key().size(), kProfileKeyLength);

  const struct {
    int drop;
    ActionEntry entry;
  } entries[] = {
      {1, {"WARN    ", "FIRST   ", "N/A     ", Blanks(10)}},
      {2, {"HDR*    ", "N/A     ", Blanks(8), "LIMITED   "}},
      {3, {Blanks(8), Blanks(8), Blanks(8), Blanks(10)}},
      {99, {"LAST    ", "LASTC   ", "LASTM   ", "GONE      "}},
      // Numbers outside 1-99 have no entry: they read as blank.
      {0, {Blanks(8), Blanks(8), Blanks(8), Blanks(10)}},
      {100, {Blanks(8), Blanks(8), Blanks(8), Blanks(10)}},
      {-1, {Blanks(8), Blanks(8), Blanks(8), Blanks(10)}},
  };
  // Drop takes the drop number counted from 1, so entry index 0 is drop 1.
  for (const auto& e : entries) EXPECT_EQ(profile.Drop(e.drop), e.entry) << "drop " << e.drop;
  EXPECT_EQ(profile.Compose(), bytes);
}

TEST(ProfileRecordLayout, OddBytesSurviveARoundTrip) {
  std::string bytes = HandProfile();
  bytes[0] = '*';
  // Bytes 11–14 are the two threshold fields, here filled with non-digit bytes.
  bytes.replace(11, 4, "\0\xFF" "9x"s);
  // Offset 15 + 50 × 34 is the start of the entry for drop 51.
  bytes.replace(15 + 50 * 34, 34, std::string(34, '\xB0'));
  ProfileRecord profile;
  ASSERT_TRUE(ProfileRecord::Parse(bytes, profile));
  EXPECT_EQ(profile.deleteAt, "\0\xFF"s);
  EXPECT_EQ(profile.Drop(51).newProfile, std::string(10, '\xB0'));
  EXPECT_EQ(profile.Compose(), bytes);
}

TEST(ProfileRecordLayout, ShortRecordReadsAsBlanks) {
  ProfileRecord profile;
  // These 19 bytes cover the 15-byte header and only the first 4 bytes of drop 1's header field.
  EXPECT_FALSE(ProfileRecord::Parse(" NORMAL    0302WARN", profile));
  EXPECT_EQ(profile.disableAt, "02");
  EXPECT_EQ(profile.Drop(1).header, "WARN    ");
  EXPECT_EQ(profile.Drop(1).comment, Blanks(8));
  // A missing entry equals the blank entry of a newly made profile.
  EXPECT_EQ(profile.Drop(2), ProfileRecord::New("").Drop(2));
  EXPECT_EQ(profile.Compose().size(), kProfileRecordLength);
}

// The drop settings editor: a new profile, then thresholds and entries set
// and the record rebuilt.
TEST(ProfileRecordLayout, NewProfileAndRebuild) {
  ProfileRecord profile = ProfileRecord::New("PREFERRED");
  // New blank-pads the name to 10, sets both thresholds to 00 and blanks all 99 entries (99 × 34 =
  // 3366 bytes).
  EXPECT_EQ(profile.Compose(), " PREFERRED 0000" + Blanks(3366));
  // Names are cut to 10 characters, so this one keeps only LIFETIME M.
  EXPECT_EQ(ProfileRecord::New("LIFETIME MEMBER").Key(), "LIFETIME M");

  profile.deleteAt = "10";
  profile.disableAt = "05";
  profile.drops[0] = {"WARN", "FIRST", "N/A", ""};
  // drops[98] is drop 99. Compose cuts each field to its width: the header to 8 characters and the
  // new profile to 10.
  profile.drops[98] = {"TOOLONGNAME", "", "", "NEW PROFILE X"};
  std::string expected = " PREFERRED 1005" + "WARN    FIRST   N/A     "s + Blanks(10);
  // These are the 97 blank entries for drops 2 to 98.
  expected += Blanks(97 * 34);
  expected += "TOOLONGN" + Blanks(16) + "NEW PROFIL";
  EXPECT_EQ(profile.Compose(), expected);
}

// The dBASE fields of the delivered tables add up to the record strings.
TEST(RecordLayouts, TableFieldsMatchTheRecords) {
  const auto recordLength = [](const std::vector<dbf::Field>& fields) {
    // The sum starts at 1 for the deletion-flag byte that precedes each record's fields.
    return std::accumulate(fields.begin(), fields.end(), std::size_t{1},
                           [](std::size_t sum, const dbf::Field& f) {
                             return sum + static_cast<std::size_t>(f.length);
                           });
  };
  EXPECT_EQ(recordLength(tables::DropUserFields()), kDropRecordLength);
  EXPECT_EQ(recordLength(tables::ProfileFields()), kProfileRecordLength);
  // Besides the flag, the profile table has three fields (name and the two thresholds) plus one
  // field per drop entry.
  EXPECT_EQ(tables::ProfileFields().size(), 3u + kProfileDrops);
  EXPECT_EQ(recordLength(tables::NodeMarkFields()), kNodeMarkRecordLength);
}

TEST(NodeMarkRecordLayout, LogSizeRoundTrip) {
  NodeMarkRecord mark;
  // The node mark record is one flag byte followed by a 9-character log size field.
  EXPECT_TRUE(NodeMarkRecord::Parse("     12345", mark));
  EXPECT_EQ(mark.logSize, "    12345");
  EXPECT_EQ(mark.Compose(), "     12345");
  // A short string reports false, and the log size is left-aligned and blank-padded.
  EXPECT_FALSE(NodeMarkRecord::Parse(" 12", mark));
  EXPECT_EQ(mark.logSize, "12       ");
  // LogSizeField right-justifies in 9 characters, and the leading flag blank makes the composed
  // record 10 bytes.
  mark.logSize = NodeMarkRecord::LogSizeField(987);
  EXPECT_EQ(mark.Compose(), "       987");
  EXPECT_EQ(NodeMarkRecord().Compose(), std::string(10, ' '));
}

}  // namespace
}  // namespace tal
