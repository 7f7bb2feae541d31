// The stand-ins' side files: the call journal SIMJOURN.TXT, the posted
// messages SIMMSGS.TXT and the forced-exit requests KEMBRIX3.NXT /
// KEMBRIX2.NXT.
//
// Journal and message files are sequences of items, each
//   NAME " " LENGTH LF, then LENGTH bytes exactly, then LF
// so any bytes (CR LF lines, blanks, empty values) survive unchanged.
// A journal entry is the items PROGRAM, TAIL, CWD, one FILE:<name> per
// exchange file found, EXIT (decimal), FORCED ("1" or "0"), then END.
// A message is CONFERENCE (decimal), TEXT, then END.
//
// A forced-exit request holds a decimal exit code, or "SIGNAL n".
#pragma once

#include <optional>
#include <string>

#include "tools/simbbs/simbbs.h"

namespace tal::simbbs::journal {

inline constexpr const char* kJournalName = "SIMJOURN.TXT";
inline constexpr const char* kMessagesName = "SIMMSGS.TXT";

std::string EncodeEntry(const JournalEntry& entry);
std::string EncodeMessage(const PostedMessage& message);

// Takes the pending request of the utility, if any: the exit code, or 256 +
// the signal number. The request file is claimed by renaming it first, so
// of two calls at the same time exactly one gets it.
std::optional<int> ClaimForced(const std::string& dir, Utility utility);

}  // namespace tal::simbbs::journal
