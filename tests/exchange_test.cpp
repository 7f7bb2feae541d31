// The caller's side of the user-database utilities: failure texts, and
// reading and writing the 62-field answer file.
#include <gtest/gtest.h>

#include <string>

#include "bbs/kembrix.h"
#include "dos/files.h"
#include "tests/testkit/testkit.h"

namespace tal {
namespace {

// 62 lines "F1", "F2", ... with the given line end.
std::string Answer(const std::string& end = "\r\n") {
  // Builds one line per field, using the same field count that ParseUserFields and WriteUserFile
  // work with, so the string is a complete answer file unless a test edits it.
  std::string bytes;
  // Field i holds "F" followed by i, so a test can find a field by its text; searches use "F3\r"
  // rather than "F3" so that "F30" to "F39" never match.
  for (int i = 1; i <= kUserFieldCount; ++i) bytes += "F" + std::to_string(i) + end;
  return bytes;
}

// Exit code 0 gives no text and code 2 names the user. Codes 6 and up give the memory text,
// including 255 and a value past one byte (265).
TEST(ExchangeTest, LookupFailureTexts) {
  struct Case {
    int code;
    std::string text;
  } cases[] = {
      {0, ""},
      {1, "[UNDETERMINE KEMBRIX ERROR - Err Code: 1]"},
      {2, "User Name: Ann Lee does not exist in Wildcat data base"},
      {3, "[UNDETERMINE KEMBRIX ERROR - Err Code: 3]"},
      {4, "[UNDETERMINE KEMBRIX ERROR - Err Code: 4]"},
      {5, "[UNDETERMINE KEMBRIX ERROR - Err Code: 5]"},
      {6, "Not enought memory to run KEMBRIX"},
      {255, "Not enought memory to run KEMBRIX"},
      {256 + 9, "Not enought memory to run KEMBRIX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookupFailureText(c.code, "Ann Lee"), c.text) << "exit code " << c.code;
  }
}

// Only a non-empty run of ASCII digits passes, leading zeros included. A sign, a blank, a letter,
// a slash or a dot makes the field fail.
TEST(ExchangeTest, RecordNumberMustBeDigitsOnly) {
  struct Case {
    std::string field;
    bool ok;
  } cases[] = {
      {"123", true},     {"0010000", true}, {"", false},          {"12a", false},
      {"-5", false},     {"1 2", false},    {"../../x", false},   {"12/..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRecordNumber(c.field), c.ok) << c.field;
}

TEST(ExchangeTest, ParsesSixtyTwoTrimmedFields) {
  std::string bytes = Answer();
  // Replaces the two bytes "F1" with a padded value, so field 1 checks that blanks on both sides
  // are trimmed.
  bytes.replace(0, 2, "  123  ");  // field 1 with blanks around it
  UserFields fields;
  ASSERT_TRUE(ParseUserFields(bytes, fields));
  EXPECT_EQ(fields.Get(1), "123");
  EXPECT_EQ(fields.Get(8), "F8");
  EXPECT_EQ(fields.Get(62), "F62");
}

TEST(ExchangeTest, AnswerShapes) {
  std::string long69(69, 'x');
  std::string long70(70, 'x');
  std::string lastWithoutEnd = Answer();
  // Drops the final CR LF, so the 62nd field ends at the end of the bytes.
  lastWithoutEnd.resize(lastWithoutEnd.size() - 2);
  std::string withCtrlZ = Answer();
  // Puts one Ctrl-Z just before the last CR LF, so the 62nd line reads "F62" then 0x1A; the check
  // below proves the Ctrl-Z is not kept in the field.
  withCtrlZ.insert(withCtrlZ.size() - 2, "\x1A");
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"complete", Answer(), true},
      {"extra lines after the 62nd", Answer() + "more\r\n", true},
      {"last line without CR LF", lastWithoutEnd, true},
      {"Ctrl-Z ending the last line", withCtrlZ, true},
      {"61 lines", Answer().substr(0, Answer().find("F62")), false},
      {"empty", "", false},
      {"a line of 69 characters", long69 + "\r\n" + Answer(), true},
      {"a line of 70 characters", long70 + "\r\n" + Answer(), false},
      {"LF only line ends", Answer("\n"), false},
      {"a line feed inside field 3", Answer().replace(Answer().find("F3\r"), 2, "F\nNORMAL"), false},
      {"a Ctrl-Z inside field 3", Answer().replace(Answer().find("F3\r"), 2, "F\x1aNORMAL"), false},
      {"two Ctrl-Z ending field 3", Answer().replace(Answer().find("F3\r"), 2, "F3\x1a\x1a"), false},
      {"other control characters in field 3", Answer().replace(Answer().find("F3\r"), 2, "\tF\x1b" "3\x7f"),
       true},
  };
  // In the long-line cases the long line becomes field 1 and "F62" becomes a 63rd line that is
  // ignored. Acceptance therefore turns only on the length: 69 characters pass and 70 fail.
  for (const Case& c : cases) {
    UserFields fields;
    EXPECT_EQ(ParseUserFields(c.bytes, fields), c.ok) << c.what;
  }
  UserFields fields;
  ASSERT_TRUE(ParseUserFields(withCtrlZ, fields));
  EXPECT_EQ(fields.Get(62), "F62");
}

TEST(ExchangeTest, FilesRoundTripThroughTheLayer) {
  testkit::TempDir dir;
  UserFields fields;
  ASSERT_TRUE(ParseUserFields(Answer(), fields));
  // kFieldDisabled is field 37, as the expected bytes below show, so only that line changes.
  fields.Set(kFieldDisabled, "YES");
  ASSERT_TRUE(WriteUserFile(dir / "KEMBRIX3.TXT", fields));
  std::string expected = Answer();
  // Replaces only the three characters "F37" and keeps its CR LF, because WriteUserFile ends every
  // field with CR LF.
  expected.replace(expected.find("F37\r\n"), 3, "YES");
  EXPECT_EQ(testkit::ReadFile(dir / "KEMBRIX3.TXT"), expected);

  UserFields back;
  ASSERT_TRUE(ReadUserFile(dir / "KEMBRIX3.TXT", back));
  EXPECT_EQ(back.Get(kFieldDisabled), "YES");
  // A file that does not exist makes ReadUserFile return false.
  EXPECT_FALSE(ReadUserFile(dir / "MISSING.TXT", back));

  ASSERT_TRUE(WriteNameFile(dir / "KEMBRIX3.NAM", ""));
  // An empty name still gives a file with one CR LF-ended line.
  EXPECT_EQ(testkit::ReadFile(dir / "KEMBRIX3.NAM"), "\r\n");
  ASSERT_TRUE(WriteNameFile(dir / "KEMBRIX3.NAM", "Ann Lee"));
  EXPECT_EQ(testkit::ReadFile(dir / "KEMBRIX3.NAM"), "Ann Lee\r\n");
  // A directory that does not exist makes the write fail rather than create the path.
  EXPECT_FALSE(WriteNameFile(dir / "NO/SUCH/DIR/KEMBRIX3.NAM", "Ann Lee"));
}

}  // namespace
}  // namespace tal
