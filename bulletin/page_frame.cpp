/*
 * Builds and fills the nineteen text lines of one bulletin page. Free helpers format the title
 * text and each caller's 62-character row field. PageFrame's constructor draws every line once
 * with blank fields. After that, its setters overwrite only the 62 field characters at offset 16
 * of a line, so the frame characters and colour codes around them never move. AppendPageText or
 * PageText then emits the clear-screen prefix and each line followed by CR LF, so one frame can be
 * refilled and sent out page after page.
 */
#include "bulletin/page_frame.h"

#include <algorithm>
#include <string>


namespace tal {
namespace {

// Code page 437 characters of the frame.
constexpr char kFullBlock = static_cast<char>(219);
constexpr char kUpperHalf = static_cast<char>(223);
constexpr char kLowerHalf = static_cast<char>(220);
constexpr char kLightShade = static_cast<char>(176);

constexpr std::string_view kHeading =
    "    No of Drop             User Name            Last Drop     ";
static_assert(kHeading.size() == kFieldWidth);

std::string Blanks(size_t n) { return std::string(n, ' '); }

// Lines 1 and 18.
std::string EdgeLine() { return Blanks(4) + "@1E@" + Blanks(71) + "@0E@"; }

// The start of every boxed line: 4 sp, "@1E@", 3 sp, the left block.
std::string BoxStart() { return Blanks(4) + "@1E@" + Blanks(3) + kFullBlock; }

// The end of a boxed line that casts the shadow on the right.
std::string ShadowEnd() {
  // Twelve characters, four more than the plain ending of four blanks and "@0E@"; this is why
  // shadowed lines are 87 or 95 long instead of 83 or 91.
  return std::string("@10@") + kLightShade + kLightShade + Blanks(2) + "@0E@";
}

// A line holding a 62-character field in colour code `colour`.
std::string FieldLine(std::string_view colour, std::string_view field, bool shadow) {
  // BoxStart is 12 characters and the colour code 4, so the field begins at offset 16
  // (kFieldStart). The field is not padded here, and colour must be exactly four characters or
  // SetField would write in the wrong place.
  std::string line = BoxStart();
  line += colour;
  line += field;
  line += "@1E@";
  line += kFullBlock;
  line += shadow ? ShadowEnd() : Blanks(4) + "@0E@";
  return line;
}

std::string RuleLine(char ch, bool shadow) {
  std::string line = BoxStart() + std::string(kFieldWidth, ch) + kFullBlock;
  line += shadow ? ShadowEnd() : Blanks(4) + "@0E@";
  return line;
}

}  // namespace

// A pos of 0 or past the end writes nothing. Example: a 62-character field with pos 60 and text
// "ABCDE" gives at 59 and n = min(5, 3) = 3, so "ABC" fills the last three characters.
void PlaceText(std::string& field, size_t pos, std::string_view text) {
  if (pos < 1 || pos > field.size()) return;
  const size_t at = pos - 1;
  const size_t n = std::min(text.size(), field.size() - at);
  field.replace(at, n, text.substr(0, n));
}

std::string TitleText(std::string_view bbsName, long pages) {
  const long users = 10 * pages;
  std::string number = std::to_string(users);
  // std::to_string already puts "-" before a negative value, so only a non-negative one gets the
  // blank; pages 3 gives " 30" and the title "... TOP 30 USERS WHO DROP CARRIER".
  if (users >= 0) number.insert(0, " ");
  std::string title(bbsName);
  title += " TOP";
  title += number;
  title += " USERS WHO DROP CARRIER";
  return title;
}

std::string TitleField(std::string_view title) {
  std::string field = Blanks(kFieldWidth);
  // Example: a 40-character title gives lead 11 and fills positions 12-51 with 11 blanks after; 41
  // characters give lead 10 and 11 blanks after. A title of 62 or more starts at position 1 and
  // PlaceText cuts it off at 62.
  const size_t lead = title.size() < kFieldWidth ? (kFieldWidth - title.size()) / 2 : 0;
  PlaceText(field, lead + 1, title);
  return field;
}

std::string RowField(long rank, std::string_view count, std::string_view name,
                     std::string_view date) {
  std::string field(kFieldWidth, ' ');
  // Rank 7 shows "07)", 112 shows "12)", and -3 (remainder -3) shows "03)".
  long lastTwo = rank % 100;
  if (lastTwo < 0) lastTwo = -lastTwo;
  const char rankText[3] = {static_cast<char>('0' + lastTwo / 10),
                            static_cast<char>('0' + lastTwo % 10), ')'};
  PlaceText(field, kRankPos, std::string_view(rankText, sizeof rankText));
  // A count shorter than two characters leaves the rest of its column blank.
  PlaceText(field, kCountPos, count.substr(0, 2));
  // The name without the blanks (and NULs) around it.
  std::string_view shown = name.substr(0, kNameWidth);
  // The name is cut to 25 before trimming, so nothing past character 25 is shown; an all-blank
  // name leaves the column blank.
  const auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (!shown.empty() && blank(shown.front())) shown.remove_prefix(1);
  while (!shown.empty() && blank(shown.back())) shown.remove_suffix(1);
  PlaceText(field, kNamePos, shown);
  PlaceText(field, kDatePos, date.substr(0, kDateWidth));
  return field;
}

PageFrame::PageFrame() {
  const std::string blank = Blanks(kFieldWidth);
  lines_[0] = EdgeLine();
  lines_[1] = RuleLine(kUpperHalf, false);
  lines_[2] = FieldLine("@9C@", blank, false);
  lines_[3] = RuleLine(kUpperHalf, true);
  lines_[4] = FieldLine("@1F@", kHeading, true);
  for (int row = 1; row <= kPageRows; ++row) {
    lines_[kFirstRowLine - 2 + row] = FieldLine("@1B@", blank, true);
  }
  lines_[15] = RuleLine(kLowerHalf, true);
  // 4 + 4 + 5 + 64 + 2 + 4 = 83 characters: the bottom shadow, shifted two columns right of the
  // box.
  lines_[16] = Blanks(4) + "@10@" + Blanks(5) + std::string(64, kLightShade) + Blanks(2) + "@0E@";
  lines_[17] = EdgeLine();
  lines_[18] = "@PAUSE@";
}

void PageFrame::SetField(int line, std::string_view field) {
  // line is 1-based and must be one built by FieldLine (3, 5 or 6-15). A shorter field is padded
  // with blanks and a longer one cut at 62, so an empty view blanks the field.
  char* at = lines_[line - 1].data() + kFieldStart;
  const size_t n = std::min(field.size(), kFieldWidth);
  std::copy_n(field.data(), n, at);
  std::fill(at + n, at + kFieldWidth, ' ');
}

void PageFrame::SetTitleField(std::string_view field) { SetField(kTitleLine, field); }

void PageFrame::SetRowField(int row, std::string_view field) {
  // Rows outside 1-10 are ignored.
  if (row < 1 || row > kPageRows) return;
  SetField(kFirstRowLine - 1 + row, field);
}

void PageFrame::BlankRows() {
  // Each empty view becomes 62 blanks through SetField's padding.
  for (int row = 1; row <= kPageRows; ++row) SetRowField(row, {});
}

void PageFrame::SetNoDropsRows() {
  // Blanking first keeps a previous page's callers out of every row other than 4 and 7.
  BlankRows();
  std::string first = Blanks(kFieldWidth);
  PlaceText(first, kNoDropsPos, kNoDropsFirstText);
  SetRowField(kNoDropsFirstRow, first);
  std::string second = Blanks(kFieldWidth);
  PlaceText(second, kNoDropsPos, kNoDropsSecondText);
  SetRowField(kNoDropsSecondRow, second);
}

void PageFrame::AppendPageText(std::string& out) const {
  constexpr std::string_view kStart = "@CLS@@0E@";
  size_t size = kStart.size();
  // Two extra characters per line for CR LF, so the single reserve covers the whole page.
  for (const std::string& line : lines_) size += line.size() + 2;
  out.reserve(out.size() + size);
  out += kStart;
  for (const std::string& line : lines_) {
    out += line;
    out += "\r\n";
  }
}

std::string PageFrame::PageText() const {
  std::string text;
  AppendPageText(text);
  return text;
}

}  // namespace tal
