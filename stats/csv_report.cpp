// The CSV form: one section per report, each a header line and its rows,
// sections apart by an empty line. Rates are fractions with four decimals.
#include <cstdio>

#include "console/cp437.h"
#include "stats/report.h"

namespace tal::stats {
namespace {

// Every line, whether header or data, ends in CR LF, and the empty line between two sections is
// one more CR LF.
constexpr const char* kLineEnd = "\r\n";

// A count with no calls gets the rate 0.0000 instead of a division by zero; otherwise it is drops
// over calls, e.g. 3 drops of 40 calls give 0.0750.
std::string Fraction(const CallCount& c) {
  if (c.calls == 0) return "0.0000";
  char text[32];
  std::snprintf(text, sizeof text, "%.4f",
                static_cast<double>(c.drops) / static_cast<double>(c.calls));
  return text;
}

// Gives the median and threshold of a judged node the same four decimals as the rates.
std::string Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// Builds the whole report in one string: Row quotes each field through CsvField and joins the
// fields with commas, and Section adds the empty line that closes a section.
class Csv {
 public:
  void Row(std::initializer_list<std::string> fields) {
    bool first = true;
    for (const std::string& field : fields) {
      if (!first) out_ += ',';
      first = false;
      out_ += CsvField(field);
    }
    out_ += kLineEnd;
  }
  // Called before each header after the first, so one empty line separates two sections.
  void Section() { out_ += kLineEnd; }
  // The calls, drops and rate row that the hour, weekday and day sections share.
  void CountRow(const std::string& label, const CallCount& c) {
    Row({label, std::to_string(c.calls), std::to_string(c.drops), Fraction(c)});
  }
  // Returned by reference so that CsvReport can move the finished text out.
  std::string& out() { return out_; }

 private:
  std::string out_;
};

}  // namespace

// A field with no comma, quote, CR or LF passes unchanged; any other field is wrapped in quotes
// with each inner quote doubled, e.g. a"b,c becomes "a""b,c".
std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CsvReport(const Report& r) {
  Csv csv;
  csv.Row({"from", "to", "days", "calls", "drops", "drop_rate", "damaged_records"});
  // Both ends of the period count: firstDay 10 and lastDay 16 give 7 days.
  csv.Row({IsoDate(r.firstDay), IsoDate(r.lastDay), std::to_string(r.lastDay - r.firstDay + 1),
           std::to_string(r.total.calls), std::to_string(r.total.drops), Fraction(r.total),
           std::to_string(r.damaged)});

  csv.Section();
  csv.Row({"node", "calls", "drops", "drop_rate", "far_above", "others_median", "threshold"});
  for (const NodeRow& row : r.nodes) {
    const NodeJudgement& j = row.judgement;
    // An unjudged node leaves its median and threshold cells empty, so an empty cell is never
    // mistaken for a median of 0.
    csv.Row({std::to_string(row.node), std::to_string(row.count.calls),
             std::to_string(row.count.drops), Fraction(row.count), j.farAbove ? "1" : "0",
             j.judged ? Decimal(j.median) : "", j.judged ? Decimal(j.threshold) : ""});
  }

  csv.Section();
  csv.Row({"hour", "calls", "drops", "drop_rate"});
  for (std::size_t hour = 0; hour < r.hours.size(); ++hour) {
    csv.CountRow(std::to_string(hour), r.hours[hour]);
  }

  csv.Section();
  csv.Row({"weekday", "calls", "drops", "drop_rate"});
  for (std::size_t day = 0; day < r.weekdays.size(); ++day) {
    csv.CountRow(std::string(WeekdayName(static_cast<int>(day))), r.weekdays[day]);
  }

  csv.Section();
  csv.Row({"rank", "name", "drops", "last_drop_date", "last_drop_time", "drop_count", "profile",
           "actions"});
  int rank = 0;
  for (const CallerRow& c : r.callers) {
    // Names, profiles and actions are converted from code page 437 to UTF-8 text.
    csv.Row({std::to_string(++rank), Cp437ToUtf8(c.name), std::to_string(c.drops),
             IsoDate(c.lastDay), ClockTime(c.lastSecond), std::to_string(c.dropCount),
             Cp437ToUtf8(c.profile), Cp437ToUtf8(c.actions)});
  }

  csv.Section();
  csv.Row({"date", "calls", "drops", "drop_rate"});
  for (std::size_t i = 0; i < r.days.size(); ++i) {
    // Row i is day firstDay + i, so r.days holds one count for each day of the period.
    csv.CountRow(IsoDate(r.firstDay + static_cast<int>(i)), r.days[i]);
  }
  return std::move(csv.out());
}

}  // namespace tal::stats
