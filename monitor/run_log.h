// The lines of the monitor's run log: TALLIVOS.nnn in the Wildcat directory,
// or the node's ACTIVITY.nnn when logs are combined. Each line is written
// with CR LF; the texts here come without it.
#pragma once

#include <string>
#include <string_view>

namespace tal {

std::string LogRuleLine();  // 79 "-"
// " (MM-DD-YY)" for the monitor's own log, "" for a combined log, from a
// date text MM-DD-YYYY.
std::string LogDatePrefix(std::string_view dateText, bool combined);
// HH:MM + prefix + " Activate TALLIVOS for " + caller.
std::string ActivateLine(std::string_view timeText, std::string_view datePrefix,
                         std::string_view caller);
// HH:MM + " (" + MM-DD + "): " + text.
std::string FatalLogLine(std::string_view timeText, std::string_view dateText,
                         std::string_view text);

}  // namespace tal
