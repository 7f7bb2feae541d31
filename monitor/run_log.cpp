/*
 * Builds the text of the run log's lines without line ends: the rule line, the date part that only
 * the monitor's own log carries, the activation line and the line for a fatal error.
 */
#include "monitor/run_log.h"

#include <algorithm>

namespace tal {

std::string LogRuleLine() { return std::string(79, '-'); }

std::string LogDatePrefix(std::string_view dateText, bool combined) {
  if (combined) return "";
  // MM-DD-YYYY becomes MM-DD-YY: the first six characters and the last two.
  std::string date(dateText);
  // A text of two or more characters keeps at most its first six and adds its last two; a
  // one-character text stays as it is, and an empty one gives " ()".
  std::string shortDate = date.substr(0, std::min<size_t>(6, date.size()));
  if (date.size() >= 2) shortDate += date.substr(date.size() - 2);
  return " (" + shortDate + ")";
}

std::string ActivateLine(std::string_view timeText, std::string_view datePrefix,
                         std::string_view caller) {
  return std::string(timeText.substr(0, 5)) + std::string(datePrefix) + " Activate TALLIVOS for " +
         std::string(caller);
}

std::string FatalLogLine(std::string_view timeText, std::string_view dateText,
                         std::string_view text) {
  return std::string(timeText.substr(0, 5)) + " (" + std::string(dateText.substr(0, 5)) + "): " +
         std::string(text);
}

}  // namespace tal
