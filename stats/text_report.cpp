// The text form: 79 columns, a table with a bar chart per report. Plain, it
// is ASCII apart from the callers' names ("#" bars, "!" marks); in colour it
// has ANSI colours and code page 437 blocks. Code page 437 goes out as
// UTF-8, control bytes as their glyphs (never as controls).
#include <algorithm>
#include <cstdio>

#include "console/cp437.h"
#include "stats/report.h"

namespace tal::stats {
namespace {

// Row layout: label, calls 9, drops 9, rate 7, 2 blanks, bar 34. A 6-wide label gives 67 columns,
// and the node mark " ! far above" brings that to 79. The 15-wide date label gives 76.
constexpr int kLineWidth = 79;
constexpr int kCountWidth = 9;
constexpr int kRateWidth = 7;
constexpr int kBarWidth = 34;

// Code page 437 bytes: Text turns them into UTF-8 like any other text.
constexpr char kFullBlock = '\xDB';
constexpr char kLeftHalfBlock = '\xDD';

// SGR parameters of the colour form.
constexpr const char* kTitleColour = "1;97";
// Colour wraps these as ESC [ ... m, and only when the style asks for colour.
constexpr const char* kHeadingColour = "1;96";
constexpr const char* kColumnColour = "4";
constexpr const char* kBarColour = "32";
constexpr const char* kMarkedColour = "1;91";
constexpr const char* kNoteColour = "2";

// Builds the report in out_. Colour and Reset add nothing in plain style. It holds a reference to
// the style, so the style must outlive the Writer, as TextReport's argument does.
class Writer {
 public:
  explicit Writer(const TextStyle& style) : style_(style) {}

  // Text of code page 437, as UTF-8.
  void Text(std::string_view text) { out_ += Cp437ToUtf8(text); }
  // Width is measured in bytes of code page 437, one glyph each. Text longer than width is not
  // cut, it only gets no padding. For example, "Calls" right-aligned in 9 gets 4 blanks before it.
  void Pad(std::string_view text, int width, bool right) {
    const int room = width - static_cast<int>(text.size());
    if (right && room > 0) out_.append(static_cast<std::size_t>(room), ' ');
    Text(text);
    if (!right && room > 0) out_.append(static_cast<std::size_t>(room), ' ');
  }
  void Blanks(int n) {
    if (n > 0) out_.append(static_cast<std::size_t>(n), ' ');
  }
  void Colour(const char* sgr) {
    if (!style_.colour) return;
    out_ += "\x1b[";
    out_ += sgr;
    out_ += 'm';
  }
  void Reset() {
    if (style_.colour) out_ += "\x1b[0m";
  }
  void EndLine() { out_ += '\n'; }

  // A bar of value against max over width cells: "#" per cell plain, full
  // and half blocks in colour. At least a half cell for a value above 0.
  void Bar(double value, double max, int width) {
    // A zero or negative value or maximum draws no bar at all.
    if (value <= 0 || max <= 0) return;
    // Half cells, rounded. For value 3, max 10 and width 34: 3/10*68 + 0.5 = 20.9, which gives 20
    // halves. The clamp keeps the result between 1 and 68.
    int halves = static_cast<int>(value / max * width * 2 + 0.5);
    halves = std::clamp(halves, 1, width * 2);
    if (!style_.colour) {
      // Plain text rounds odd halves up to a whole "#": 20 halves give 10, 1 half gives 1.
      out_.append(static_cast<std::size_t>(std::max((halves + 1) / 2, 1)), '#');
      return;
    }
    // In colour, 7 halves give 3 full blocks and one left half block.
    std::string cells(static_cast<std::size_t>(halves / 2), kFullBlock);
    if (halves % 2 == 1) cells += kLeftHalfBlock;
    Text(cells);
  }

  const TextStyle& style() const { return style_; }
  std::string& out() { return out_; }

 private:
  const TextStyle& style_;
  std::string out_;
};

std::string Number(std::uint64_t n) { return std::to_string(n); }

// No calls gives a rate of 0 rather than a division by zero. For example, 5 drops of 40 calls
// gives 0.125.
double Rate(const CallCount& c) {
  return c.calls == 0 ? 0 : static_cast<double>(c.drops) / static_cast<double>(c.calls);
}

// A blank line comes before each section's heading.
void Heading(Writer& w, std::string_view text) {
  w.EndLine();
  w.Colour(kHeadingColour);
  w.Text(text);
  w.Reset();
  w.EndLine();
}

// The column heads of a count table whose first column is label wide.
void CountColumns(Writer& w, std::string_view label, int labelWidth) {
  // These widths match CountRow's, so the heads stand over their columns.
  w.Colour(kColumnColour);
  w.Pad(label, labelWidth, false);
  w.Pad("Calls", kCountWidth, true);
  w.Pad("Drops", kCountWidth, true);
  w.Pad("Rate", kRateWidth, true);
  w.Reset();
  w.EndLine();
}

// A row: label, calls, drops, rate, then a bar of barValue against barMax.
void CountRow(Writer& w, std::string_view label, int labelWidth, const CallCount& c,
              double barValue, double barMax) {
  // The line is not ended here: each caller adds EndLine after the row.
  w.Pad(label, labelWidth, false);
  w.Pad(Number(c.calls), kCountWidth, true);
  w.Pad(Number(c.drops), kCountWidth, true);
  w.Pad(PercentText(c) + "%", kRateWidth, true);
  w.Blanks(2);
  w.Colour(kBarColour);
  w.Bar(barValue, barMax, kBarWidth);
  w.Reset();
}

// The words of text in lines of at most width characters.
std::vector<std::string> WrapWords(std::string_view text, int width) {
  // Splits on single blanks and skips the empty words that runs of blanks leave. A word longer
  // than width stands alone on its line, unbroken. For example, "a bb ccc" at width 4 gives "a bb"
  // and "ccc".
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    // With no blank left, find gives npos, which min turns into text.size(). at then passes the
    // end and the loop stops.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    // The extra 1 counts the blank that joins the word to the line.
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void Title(Writer& w, const Report& r) {
  // The day count includes both ends, so a one-day period reads "(1 day)".
  const int days = r.lastDay - r.firstDay + 1;
  w.Colour(kTitleColour);
  w.Text("TALSTATS: drop statistics " + IsoDate(r.firstDay) + " to " + IsoDate(r.lastDay) + " (" +
         std::to_string(days) + (days == 1 ? " day)" : " days)"));
  w.Reset();
  w.EndLine();
  w.Text("Calls " + Number(r.total.calls) + "   Drops " + Number(r.total.drops) + "   Drop rate " +
         PercentText(r.total) + "%");
  w.EndLine();
  if (r.damaged > 0) {
    w.Colour(kNoteColour);
    w.Text("Passed over: " + Number(r.damaged) + " damaged record" + (r.damaged == 1 ? "" : "s") +
           " of the call history");
    w.Reset();
    w.EndLine();
  }
}

void Nodes(Writer& w, const Report& r) {
  Heading(w, "Calls and drops per node");
  CountColumns(w, "Node", 6);
  // Node bars are scaled to the highest drop rate, so that node gets the full 34 cells. The other
  // sections scale by drops.
  double maxRate = 0;
  for (const NodeRow& row : r.nodes) maxRate = std::max(maxRate, Rate(row.count));
  bool anyJudged = false, anyMarked = false;
  for (const NodeRow& row : r.nodes) {
    const bool marked = row.judgement.farAbove;
    anyJudged = anyJudged || row.judgement.judged;
    anyMarked = anyMarked || marked;
    // A marked row keeps the marked colour through its bar and " ! far above", because the bar
    // colour is set only for unmarked rows.
    if (marked) w.Colour(kMarkedColour);
    char label[8];
    std::snprintf(label, sizeof label, "%4d", row.node);
    w.Pad(label, 6, false);
    w.Pad(Number(row.count.calls), kCountWidth, true);
    w.Pad(Number(row.count.drops), kCountWidth, true);
    w.Pad(PercentText(row.count) + "%", kRateWidth, true);
    w.Blanks(2);
    if (!marked) w.Colour(kBarColour);
    w.Bar(Rate(row.count), maxRate, kBarWidth);
    if (marked) w.Text(" ! far above");
    w.Reset();
    w.EndLine();
  }
  // Exactly one note is shown. The legend appears when any node is marked, otherwise "none far
  // above" when any node was judged, otherwise "too few nodes".
  std::vector<std::string> note;
  if (anyMarked) {
    note = {"! far above: a drop rate more than 3 deviations above the median of the other",
            "  nodes (docs/talstats.md)"};
  } else if (anyJudged) {
    note = {"No node drops carrier far more often than the others."};
  } else {
    note = {"Too few nodes with 20 calls or more to compare their drop rates."};
  }
  for (const std::string& line : note) {
    w.Colour(kNoteColour);
    w.Text(line);
    w.Reset();
    w.EndLine();
  }
}

void Hours(Writer& w, const Report& r) {
  Heading(w, "Drops per hour of the day");
  CountColumns(w, "Hour", 6);
  double max = 0;
  // If no hour has drops, max stays 0 and Bar draws nothing on any row.
  for (const CallCount& c : r.hours) max = std::max(max, static_cast<double>(c.drops));
  for (std::size_t hour = 0; hour < r.hours.size(); ++hour) {
    char label[8];
    // Hour 7 gives "  07", indented under the "Hour" head.
    std::snprintf(label, sizeof label, "  %02zu", hour);
    CountRow(w, label, 6, r.hours[hour], static_cast<double>(r.hours[hour].drops), max);
    w.EndLine();
  }
}

void Weekdays(Writer& w, const Report& r) {
  Heading(w, "Drops per weekday");
  CountColumns(w, "Day", 6);
  double max = 0;
  for (const CallCount& c : r.weekdays) max = std::max(max, static_cast<double>(c.drops));
  for (std::size_t day = 0; day < r.weekdays.size(); ++day) {
    // r.weekdays is indexed in the order WeekdayName uses for 0 upward.
    CountRow(w, " " + std::string(WeekdayName(static_cast<int>(day))), 6, r.weekdays[day],
             static_cast<double>(r.weekdays[day].drops), max);
    w.EndLine();
  }
}

void Callers(Writer& w, const Report& r) {
  Heading(w, "Callers who dropped most");
  if (r.callers.empty()) {
    w.Text("No caller dropped carrier in the period.");
    w.EndLine();
    return;
  }
  // The name column is at least as wide as its head "Name", and as wide as the longest name.
  int nameWidth = 4;
  for (const CallerRow& c : r.callers)
    nameWidth = std::max(nameWidth, static_cast<int>(c.name.size()));
  const std::string_view heads[] = {"  #", "Name", "Drops", "Last drop", "Count", "Profile"};
  const int widths[] = {3, nameWidth, 5, 16, 5, 10};
  const bool rightAligned[] = {true, false, true, false, true, false};
  // Each of the six column widths plus one blank after each. With nameWidth 4 this is 49, leaving
  // 30 columns for actions. Names up to 14 long keep the actions in their column (room 20). A
  // 15-long name pushes the actions below the row.
  const int actionsColumn = 3 + 1 + nameWidth + 1 + 5 + 1 + 16 + 1 + 5 + 1 + 10 + 1;
  const int actionsRoom = kLineWidth - actionsColumn;
  w.Colour(kColumnColour);
  for (std::size_t i = 0; i < std::size(heads); ++i) {
    w.Pad(heads[i], widths[i], rightAligned[i]);
    w.Blanks(1);
  }
  w.Text("Actions");
  w.Reset();
  w.EndLine();
  int rank = 0;
  for (const CallerRow& c : r.callers) {
    ++rank;
    const std::string cells[] = {std::to_string(rank),
                                 c.name,
                                 Number(c.drops),
                                 IsoDate(c.lastDay) + " " + ClockTime(c.lastSecond).substr(0, 5),
                                 std::to_string(c.dropCount),
                                 c.profile};
    for (std::size_t i = 0; i < std::size(cells); ++i) {
      w.Pad(cells[i], widths[i], rightAligned[i]);
      w.Blanks(1);
    }
    // The actions at the end of the row, wrapped under their column; where
    // that column is too narrow, on lines of their own below the row.
    const bool inColumn = actionsRoom >= 20;
    const std::vector<std::string> lines =
        WrapWords(c.actions, inColumn ? actionsRoom : kLineWidth - 6);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // In the column, the first line follows the Profile cell directly and later lines start
      // under it. Otherwise every line starts its own indented line.
      if (i > 0 || !inColumn) {
        w.EndLine();
        w.Blanks(inColumn ? actionsColumn : 6);
      }
      w.Text(lines[i]);
    }
    // A caller with no actions gets WrapWords' empty result, so the row simply ends here.
    w.EndLine();
  }
}

void Days(Writer& w, const Report& r) {
  Heading(w, "Drops per day");
  CountColumns(w, "Date", 15);
  double max = 0;
  for (const CallCount& c : r.days) max = std::max(max, static_cast<double>(c.drops));
  for (std::size_t i = 0; i < r.days.size(); ++i) {
    // days[i] belongs to day firstDay + i, and that day's weekday is worked out for the label.
    const int day = r.firstDay + static_cast<int>(i);
    const std::string label = IsoDate(day) + " " + std::string(WeekdayName(WeekdayOf(day)));
    CountRow(w, label, 15, r.days[i], static_cast<double>(r.days[i].drops), max);
    w.EndLine();
  }
}

}  // namespace

std::string TextReport(const Report& report, const TextStyle& style) {
  Writer w(style);
  // Sections in fixed order: title, nodes, hours, weekdays, callers, days. Each ends its last
  // line, so the report ends in a newline.
  Title(w, report);
  Nodes(w, report);
  Hours(w, report);
  Weekdays(w, report);
  Callers(w, report);
  Days(w, report);
  // No line ends in blanks.
  std::string out;
  out.reserve(w.out().size());
  // Padding and Blanks leave trailing blanks: a row with no bar, for example, ends in its two
  // blanks before the bar. They are dropped before each newline.
  for (char c : w.out()) {
    if (c == '\n') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    out += c;
  }
  return out;
}

}  // namespace tal::stats
