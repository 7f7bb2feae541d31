// The bulletin's page frame: the 19 text lines of one page in Wildcat's
// @-colour-code mark-up, drawn with code page 437 block characters.
//
// | Line  | Length | Content                                                      |
// |-------|--------|--------------------------------------------------------------|
// | 1     | 83     | 4 sp, "@1E@", 71 sp, "@0E@"                                  |
// | 2     | 83     | 4 sp, "@1E@", 3 sp, 219, 62 x 223, 219, 4 sp, "@0E@"         |
// | 3     | 91     | 4 sp, "@1E@", 3 sp, 219, "@9C@", title field, "@1E@", 219,   |
// |       |        | 4 sp, "@0E@"                                                 |
// | 4     | 87     | 4 sp, "@1E@", 3 sp, 219, 62 x 223, 219, "@10@", 2 x 176,     |
// |       |        | 2 sp, "@0E@"                                                 |
// | 5     | 95     | as 6-15 with "@1F@" and the column heading as the field      |
// | 6-15  | 95     | 4 sp, "@1E@", 3 sp, 219, "@1B@", row field, "@1E@", 219,     |
// |       |        | "@10@", 2 x 176, 2 sp, "@0E@"                                |
// | 16    | 87     | as line 4 with 62 x 220                                      |
// | 17    | 83     | 4 sp, "@10@", 5 sp, 64 x 176, 2 sp, "@0E@"                   |
// | 18    | 83     | as line 1                                                    |
// | 19    | 7      | "@PAUSE@"                                                    |
//
// The title field and the row fields are 62 characters wide and start at
// character 17 of their lines. Row field (1-based positions in the field):
// 1-3 rank "NN)", 9-10 drop count, 20-44 user name, 49-58 last drop date.
// A page goes out as "@CLS@", "@0E@", then the 19 lines, each ended by CR LF.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tal {

inline constexpr int kFrameLines = 19;
inline constexpr int kPageRows = 10;
inline constexpr size_t kFieldWidth = 62;
inline constexpr size_t kFieldStart = 16;  // 0-based offset of a field in its line
inline constexpr int kTitleLine = 3;       // 1-based line numbers
inline constexpr int kFirstRowLine = 6;

// Row field positions (1-based within the field) and widths.
inline constexpr size_t kRankPos = 1;
inline constexpr size_t kCountPos = 9;
inline constexpr size_t kNamePos = 20;
inline constexpr size_t kNameWidth = 25;
inline constexpr size_t kDatePos = 49;
inline constexpr size_t kDateWidth = 10;
// The no-drops page's two texts, both at field position 19.
inline constexpr size_t kNoDropsPos = 19;
inline constexpr int kNoDropsFirstRow = 4;
inline constexpr int kNoDropsSecondRow = 7;
inline constexpr std::string_view kNoDropsFirstText = "    EXCELLENT RECORD";
inline constexpr std::string_view kNoDropsSecondText = "ALL USER SIGNOFF NORMALLY";

// Writes text into field from the 1-based position pos on, replacing only as
// many characters as text has and never going past the field's end, so the
// field's length never changes.
void PlaceText(std::string& field, size_t pos, std::string_view text);

// T = bbsName + " TOP" + the decimal text of 10 * pages with one leading
// blank (a negative value carries "-" instead) + " USERS WHO DROP CARRIER".
std::string TitleText(std::string_view bbsName, long pages);

// The 62-character title field: floor((62 - length of T) / 2) blanks, then T
// (an odd spare blank goes to the right), the rest blank.
std::string TitleField(std::string_view title);

// The 62-character row field for one listed caller. rank is the running rank
// number (its last two digits are shown), count the two count characters,
// name the 25 name characters (trimmed here), date the ten date characters.
std::string RowField(long rank, std::string_view count, std::string_view name,
                     std::string_view date);

// The 19 lines of one page, held in memory and rewritten once per page.
class PageFrame {
 public:
  PageFrame();

  // Replaces the title field (a 62-character field).
  void SetTitleField(std::string_view field);
  // Replaces row field 1-10 (a 62-character field).
  void SetRowField(int row, std::string_view field);
  // Blanks the ten row fields.
  void BlankRows();
  // Rows 4 and 7 of the page that says nobody dropped carrier; the other
  // rows blank.
  void SetNoDropsRows();

  // Line 1-19, without its line end.
  const std::string& Line(int line) const { return lines_[line - 1]; }
  // "@CLS@", "@0E@" and the 19 lines, each followed by CR LF.
  std::string PageText() const;
  // The same text appended to out.
  void AppendPageText(std::string& out) const;

 private:
  void SetField(int line, std::string_view field);
  std::array<std::string, kFrameLines> lines_;
};

}  // namespace tal
