// The HTML form: one page that stands alone (inline CSS, inline SVG charts,
// no scripts, nothing fetched from elsewhere), for the board's web site.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/cp437.h"
#include "dos/usage.h"
#include "stats/report.h"

namespace tal::stats {
namespace {

// The page's only styling, put inline in the head; the classes the builders below emit (card,
// pair, split, far, note, warn, grid, axis, bar, guide) are styled here.
constexpr const char* kStyle = R"(
body{margin:0;background:#f4f6fa;color:#1c2333;
font:14px/1.45 "DejaVu Sans",Verdana,Arial,sans-serif}
main{max-width:1120px;margin:0 auto;padding:20px 28px 32px}
h1{font-size:24px;margin:0 0 2px}
h2{font-size:17px;margin:0 0 10px;color:#24406e}
.period{color:#56607a;margin:0 0 14px}
.cards{display:flex;gap:14px;margin-bottom:16px}
.card{background:#fff;border:1px solid #d9dee9;border-radius:6px;padding:10px 18px;min-width:130px}
.card b{display:block;font-size:22px}
.card span{color:#56607a;font-size:12px;text-transform:uppercase;letter-spacing:.05em}
section{background:#fff;border:1px solid #d9dee9;border-radius:6px;padding:14px 18px;
margin-bottom:16px}
.pair{display:grid;grid-template-columns:2fr 1fr;gap:16px;margin-bottom:16px}
.pair section{margin-bottom:0}
.split{display:grid;grid-template-columns:3fr 2fr;gap:18px;align-items:start}
table{border-collapse:collapse;width:100%;font-size:13px}
th,td{padding:3px 8px;text-align:right;border-bottom:1px solid #e6e9f0;white-space:nowrap}
th{background:#e9edf5;color:#24406e}
th.l,td.l{text-align:left}
td.actions{white-space:normal}
tr.far td{background:#fde4e1;color:#a3180c;font-weight:bold}
.note{color:#56607a;font-size:12px;margin:8px 0 0}
.warn{color:#a3180c}
svg{display:block;width:100%;height:auto}
svg text{font-size:11px;fill:#3a4256}
svg .grid{stroke:#e3e7ef;stroke-width:1}
svg .axis{stroke:#8a93a8;stroke-width:1}
svg .bar{fill:#3b6fb6}
svg .far{fill:#d33a2c}
svg .guide{stroke:#7a8296;stroke-width:1;stroke-dasharray:4 3}
footer{color:#8a93a8;font-size:11px;text-align:center}
)";

std::string Number(std::uint64_t n) { return std::to_string(n); }

// A count with no calls gets a rate of 0, so its bar has zero height.
double Rate(const CallCount& c) {
  return c.calls == 0 ? 0 : static_cast<double>(c.drops) / static_cast<double>(c.calls);
}

// decimals goes through %.*f, e.g. Fixed(12.345, 1) gives "12.3".
std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The axis for values up to max: a round step (1, 2 or 5 times a power of
// ten) and at most five of them up to the top.
struct Scale {
  double step = 1;
  int ticks = 1;
  double top() const { return step * ticks; }
};

// For max 0.137, power is 0.01; factor 1 gives 14 ticks, factor 2 gives 7, and factor 5 gives 3
// ticks of 0.05, so top is 0.15. Whole counts up to 5 take a step of 1 with one tick per unit, and
// a max of 0 or less keeps one tick of 1.
Scale NiceScale(double max, bool whole) {
  Scale scale;
  if (max <= 0) return scale;
  if (whole && max <= 5) {
    scale.ticks = static_cast<int>(std::ceil(max));
    return scale;
  }
  const double power = std::pow(10.0, std::floor(std::log10(max)) - 1);
  for (double factor : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) {
    scale.step = factor * power;
    // The small subtraction keeps a max that falls exactly on a multiple of the step, such as 40
    // with a step of 10, at 4 ticks and not 5.
    scale.ticks = std::max(1, static_cast<int>(std::ceil(max / scale.step - 1e-9)));
    if (scale.ticks <= 5) break;
  }
  return scale;
}

struct Bar {
  std::string label;  // under the bar; "" for none
  double value = 0;
  std::string valueText;  // above the bar; "" for none
  std::string tip;        // the bar's title
  bool far = false;
};

struct Chart {
  int width = 1000;
  int height = 220;
  // Percent charts hold fractions and show them times 100 on the axis; they never take the
  // whole-number scale.
  bool percent = false;  // the axis in per cent of a fraction
  double guide = -1;     // a dashed line at this value; < 0 for none
  std::string guideText;
  std::string label;  // aria-label
};

// A vertical bar chart.
std::string BarChart(const std::vector<Bar>& bars, const Chart& chart) {
  // Margins in viewBox units: the left one holds the tick labels, the bottom one the bar labels.
  constexpr double kLeft = 48, kRight = 10, kBottom = 24;
  // Room above the plot for the guide's legend.
  const double kTop = chart.guide >= 0 ? 30 : 18;
  const double plotWidth = chart.width - kLeft - kRight;
  const double plotHeight = chart.height - kTop - kBottom;
  // Starting from the guide (-1 when there is none) makes the scale cover the dashed line as well
  // as the tallest bar.
  double max = chart.guide;
  for (const Bar& bar : bars) max = std::max(max, bar.value);
  const Scale scale = NiceScale(max, !chart.percent);
  const double top = scale.top();
  std::string svg = "<svg viewBox=\"0 0 " + std::to_string(chart.width) + " " +
                    std::to_string(chart.height) + "\" role=\"img\" aria-label=\"" +
                    HtmlText(chart.label) + "\">";
  // A value of 0 lies on the axis at kTop + plotHeight and scale.top() lies at kTop; for the
  // default chart with no guide, plotHeight is 220 - 18 - 24 = 178, so half the top lands at 107.
  const auto y = [&](double value) { return kTop + plotHeight * (1 - value / top); };
  for (int i = 0; i <= scale.ticks; ++i) {
    const double value = scale.step * i;
    const std::string at = Fixed(y(value), 1);
    svg += "<line class=\"grid\" x1=\"" + Fixed(kLeft, 0) + "\" x2=\"" +
           Fixed(kLeft + plotWidth, 0) + "\" y1=\"" + at + "\" y2=\"" + at + "\"/>";
    const double shown = chart.percent ? value * 100 : value;
    const double shownStep = chart.percent ? scale.step * 100 : scale.step;
    // A tick label gets one decimal only when the shown step is below 1, e.g. a percent step of
    // 0.5 labels 1.5%, while a step of 5 labels 15%.
    const std::string text = Fixed(shown, shownStep < 1 ? 1 : 0) + (chart.percent ? "%" : "");
    svg += "<text x=\"" + Fixed(kLeft - 6, 0) + "\" y=\"" + Fixed(y(value) + 4, 1) +
           "\" text-anchor=\"end\">" + text + "</text>";
  }
  // Each bar gets an equal slot and is centred in it, taking 0.72 of the slot but never less than
  // half a unit.
  const double slot = bars.empty() ? plotWidth : plotWidth / static_cast<double>(bars.size());
  const double barWidth = std::max(slot * 0.72, 0.5);
  // The values above the bars where the widest fits its slot (a character
  // of the 11-unit font is at most about 6.6 units wide).
  std::size_t widest = 0;
  for (const Bar& bar : bars) widest = std::max(widest, bar.valueText.size());
  // One test holds for the whole chart, so values are shown on every bar or on none; the 24 hour
  // slots of 622/24 ≈ 25.9 units fit up to three characters.
  const bool showValues = static_cast<double>(widest) * 6.6 <= slot - 2;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar& bar = bars[i];
    const double x = kLeft + slot * static_cast<double>(i) + (slot - barWidth) / 2;
    const double barTop = y(bar.value);
    svg += "<rect class=\"" + std::string(bar.far ? "far" : "bar") + "\" x=\"" + Fixed(x, 2) +
           "\" y=\"" + Fixed(barTop, 2) + "\" width=\"" + Fixed(barWidth, 2) + "\" height=\"" +
           Fixed(kTop + plotHeight - barTop, 2) + "\"><title>" + HtmlText(bar.tip) +
           "</title></rect>";
    const std::string middle = Fixed(x + barWidth / 2, 2);
    if (showValues && !bar.valueText.empty()) {
      svg += "<text x=\"" + middle + "\" y=\"" + Fixed(barTop - 4, 1) +
             "\" text-anchor=\"middle\">" + HtmlText(bar.valueText) + "</text>";
    }
    if (!bar.label.empty()) {
      // Bar labels sit 8 units above the bottom edge, inside the bottom margin.
      svg += "<text x=\"" + middle + "\" y=\"" + Fixed(chart.height - 8.0, 0) +
             "\" text-anchor=\"middle\">" + HtmlText(bar.label) + "</text>";
    }
  }
  if (chart.guide >= 0) {
    // The dashed line across the plot, and its legend above the plot.
    const std::string at = Fixed(y(chart.guide), 1);
    svg += "<line class=\"guide\" x1=\"" + Fixed(kLeft, 0) + "\" x2=\"" +
           Fixed(kLeft + plotWidth, 0) + "\" y1=\"" + at + "\" y2=\"" + at + "\"/>";
    // The legend's short dashed sample sits at the right end of the top margin, and its text is
    // right-aligned just left of the sample.
    const double right = kLeft + plotWidth;
    svg += "<line class=\"guide\" x1=\"" + Fixed(right - 28, 0) + "\" x2=\"" + Fixed(right, 0) +
           "\" y1=\"8\" y2=\"8\"/>";
    svg += "<text x=\"" + Fixed(right - 34, 0) + "\" y=\"12\" text-anchor=\"end\">" +
           HtmlText(chart.guideText) + "</text>";
  }
  // The axis is drawn last, over the feet of the bars and the zero grid line.
  svg += "<line class=\"axis\" x1=\"" + Fixed(kLeft, 0) + "\" x2=\"" + Fixed(kLeft + plotWidth, 0) +
         "\" y1=\"" + Fixed(kTop + plotHeight, 1) + "\" y2=\"" + Fixed(kTop + plotHeight, 1) +
         "\"/>";
  svg += "</svg>\n";
  return svg;
}

// Both text and cls are inserted as given, so callers pass names and profiles through HtmlText
// first.
std::string Cell(const std::string& text, const char* cls = nullptr) {
  std::string cell = cls ? std::string("<td class=\"") + cls + "\">" : std::string("<td>");
  return cell + text + "</td>";
}

// Each pair is a header text and whether it aligns left (class l); the text is inserted as given.
std::string Head(std::initializer_list<std::pair<const char*, bool>> heads) {
  std::string row = "<tr>";
  for (const auto& [text, left] : heads) {
    row += left ? "<th class=\"l\">" : "<th>";
    row += text;
    row += "</th>";
  }
  return row + "</tr>\n";
}

// The bar's tooltip, e.g. "Node 3: 120 calls, 6 drops (" followed by the PercentText rate and
// "%)".
std::string CountTip(const std::string& what, const CallCount& c) {
  return what + ": " + Number(c.calls) + " calls, " + Number(c.drops) + " drops (" +
         PercentText(c) + "%)";
}

void Summary(std::string& page, const Report& r) {
  // Both ends of the period count, as in the CSV form.
  const int days = r.lastDay - r.firstDay + 1;
  page += "<h1>Drop statistics</h1>\n<p class=\"period\">" + IsoDate(r.firstDay) + " to " +
          IsoDate(r.lastDay) + " (" + std::to_string(days) + (days == 1 ? " day" : " days") +
          ")</p>\n<div class=\"cards\">";
  // The node card counts every node row, judged or not.
  const std::pair<std::string, const char*> cards[] = {
      {Number(r.total.calls), "calls"},
      {Number(r.total.drops), "drops"},
      {PercentText(r.total) + "%", "drop rate"},
      {Number(r.nodes.size()), r.nodes.size() == 1 ? "node" : "nodes"},
  };
  for (const auto& [value, what] : cards) {
    page += "<div class=\"card\"><b>" + value + "</b><span>" + what + "</span></div>";
  }
  page += "</div>\n";
  if (r.damaged > 0) {
    page += "<p class=\"note warn\">Passed over: " + Number(r.damaged) + " damaged record" +
            (r.damaged == 1 ? "" : "s") + " of the call history.</p>\n";
  }
}

// The chart and the table list the same rows in the same order, and a node judged far above is red
// in both.
void Nodes(std::string& page, const Report& r) {
  page += "<section>\n<h2>Calls and drops per node</h2>\n<div class=\"split\"><div>\n";
  std::vector<Bar> bars;
  std::vector<double> rates;
  bool anyJudged = false, anyFar = false;
  for (const NodeRow& row : r.nodes) {
    const bool far = row.judgement.farAbove;
    // Bar heights are rates; the per cent text above a bar appears only with 40 nodes or fewer.
    bars.push_back({std::to_string(row.node), Rate(row.count),
                    r.nodes.size() <= 40 ? PercentText(row.count) + "%" : "",
                    CountTip("Node " + std::to_string(row.node), row.count), far});
    rates.push_back(Rate(row.count));
    anyJudged = anyJudged || row.judgement.judged;
    anyFar = anyFar || far;
  }
  Chart chart;
  chart.width = 640;
  chart.height = 260;
  chart.percent = true;
  chart.label = "Drop rate per node";
  // The guide is the median over all nodes, each node included, unlike the median of the other
  // nodes used in a judgement; with no nodes the chart has no guide.
  if (!rates.empty()) {
    chart.guide = Median(rates);
    chart.guideText = "median of the nodes " + Fixed(chart.guide * 100, 1) + "%";
  }
  page += BarChart(bars, chart);
  page +=
      "</div><div>\n<table>\n" +
      Head({{"Node", false}, {"Calls", false}, {"Drops", false}, {"Drop rate", false}, {"", true}});
  for (const NodeRow& row : r.nodes) {
    const bool far = row.judgement.farAbove;
    page += far ? "<tr class=\"far\">" : "<tr>";
    page += Cell(std::to_string(row.node)) + Cell(Number(row.count.calls)) +
            Cell(Number(row.count.drops)) + Cell(PercentText(row.count) + "%") +
            Cell(far ? "far above" : "", "l") + "</tr>\n";
  }
  page += "</table>\n</div></div>\n<p class=\"note\">";
  // The note states the rule when some node is far above, says that none is far above when at
  // least one node was judged, and otherwise says too few nodes qualified.
  if (anyFar) {
    page +=
        "Far above: a drop rate more than 3 deviations above the median of the other nodes "
        "(the deviation from their spread, at least the chance of the node's own calls; "
        "nodes with 20 calls or more).";
  } else if (anyJudged) {
    page += "No node drops carrier far more often than the others.";
  } else {
    page += "Too few nodes with 20 calls or more to compare their drop rates.";
  }
  page += "</p>\n</section>\n";
}

void HoursAndWeekdays(std::string& page, const Report& r) {
  page += "<div class=\"pair\">\n<section>\n<h2>Drops per hour of the day</h2>\n";
  std::vector<Bar> bars;
  for (std::size_t hour = 0; hour < r.hours.size(); ++hour) {
    char label[8];
    // Two-digit hour labels, so the tooltip for hour 7 starts "07:00-07:59: ".
    std::snprintf(label, sizeof label, "%02zu", hour);
    // The bars show drop counts, so the scale is whole and a maximum of 5 or less gets a step of
    // 1.
    bars.push_back({label, static_cast<double>(r.hours[hour].drops), Number(r.hours[hour].drops),
                    CountTip(std::string(label) + ":00-" + label + ":59", r.hours[hour]), false});
  }
  Chart hours;
  hours.width = 680;
  hours.label = "Drops per hour of the day";
  page += BarChart(bars, hours);
  page += "</section>\n<section>\n<h2>Drops per weekday</h2>\n";
  bars.clear();
  for (std::size_t day = 0; day < r.weekdays.size(); ++day) {
    const std::string name(WeekdayName(static_cast<int>(day)));
    bars.push_back({name, static_cast<double>(r.weekdays[day].drops), Number(r.weekdays[day].drops),
                    CountTip(name, r.weekdays[day]), false});
  }
  Chart weekdays;
  // Narrower than the hour chart, since it has only one bar per weekday.
  weekdays.width = 330;
  weekdays.label = "Drops per weekday";
  page += BarChart(bars, weekdays);
  page += "</section>\n</div>\n";
}

void Callers(std::string& page, const Report& r) {
  page += "<section>\n<h2>Callers who dropped most</h2>\n";
  // With no callers the section holds a sentence instead of an empty table.
  if (r.callers.empty()) {
    page += "<p>No caller dropped carrier in the period.</p>\n</section>\n";
    return;
  }
  page += "<table>\n" + Head({{"#", false},
                              {"Name", true},
                              {"Drops", false},
                              {"Last drop", true},
                              {"Drop count", false},
                              {"Profile", true},
                              {"Actions", true}});
  int rank = 0;
  for (const CallerRow& c : r.callers) {
    // Rank counts from 1 in list order; text fields go through HtmlText, and the actions cell is
    // allowed to wrap.
    page += "<tr>" + Cell(std::to_string(++rank)) + Cell(HtmlText(c.name), "l") +
            Cell(Number(c.drops)) + Cell(IsoDate(c.lastDay) + " " + ClockTime(c.lastSecond), "l") +
            Cell(std::to_string(c.dropCount)) + Cell(HtmlText(c.profile), "l") +
            Cell(HtmlText(c.actions), "l actions") + "</tr>\n";
  }
  page += "</table>\n</section>\n";
}

void Days(std::string& page, const Report& r) {
  page += "<section>\n<h2>Drops per day</h2>\n";
  const std::size_t n = r.days.size();
  // About 16 labels at most: each needs some 60 of the 1000 units.
  const std::size_t labelEvery = (n + 15) / 16;
  std::vector<Bar> bars;
  for (std::size_t i = 0; i < n; ++i) {
    const int day = r.firstDay + static_cast<int>(i);
    const std::string date = IsoDate(day);
    // substr(5) keeps what follows the first five characters of the ISO date, i.e. the month and
    // day.
    bars.push_back({i % labelEvery == 0 ? date.substr(5) : "", static_cast<double>(r.days[i].drops),
                    n <= 62 ? Number(r.days[i].drops) : "",
                    CountTip(date + " " + std::string(WeekdayName(WeekdayOf(day))), r.days[i]),
                    false});
  }
  Chart chart;
  chart.label = "Drops per day";
  page += BarChart(bars, chart);
  page += "</section>\n";
}

}  // namespace

// Escapes the five HTML-special characters and converts every other byte from code page 437 to its
// Unicode character in UTF-8, so the text matches the page's utf-8 charset.
std::string HtmlText(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

// Builds the head, with the period in the title and the inline style, then appends the sections in
// page order: summary, nodes, hours and weekdays, callers, days.
std::string HtmlReport(const Report& report) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Drop statistics " +
      IsoDate(report.firstDay) + " to " + IsoDate(report.lastDay) + "</title>\n<style>" + kStyle +
      "</style>\n</head>\n<body>\n<main>\n";
  Summary(page, report);
  Nodes(page, report);
  HoursAndWeekdays(page, report);
  Callers(page, report);
  Days(page, report);
  // The footer names the system version and the call history file the report was read from.
  page += "<footer>TALSTATS (Tallivos " + std::string(SystemVersion()) +
          ") from the call history DROPHIST.DBF</footer>\n</main>\n</body>\n</html>\n";
  return page;
}

}  // namespace tal::stats
