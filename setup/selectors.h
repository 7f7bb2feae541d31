// The two pick-list windows over the Wildcat installation's own lists: the
// message conference of the configuration (CONFDESC.DAT) and a security
// profile for the drop settings (SECLEVEL.DAT). Both read their file anew on
// every call and keep nothing between calls; the screen under the window is
// put back before they return.
//
// A list file that cannot be opened is reported in a red message window
// (" Please set your WILDCAT path first." for the conferences, " Please run
// Talivos Configuration first." for the profiles). A file that opens but
// holds no whole record is reported with the same message: the remedy is the
// same, and the pick list has nothing to show.
#pragma once

#include <string>
#include <string_view>

namespace tal {

class SetupApp;

// What the profile selector's mode turns into when the sysop asks for a copy
// of the highlighted profile (F2 in kDropSettingMode).
inline constexpr std::string_view kDropSettingMode = "DROPSETTING";
inline constexpr std::string_view kDuplicateMarker = "!@#$%^&*()";

// The conference selector: after a note on what the conference is for, the
// conferences of wildcatDir + "CONFDESC.DAT" in a list of two columns. Enter
// stores the chosen conference in app.config.messageConference (its 1-based
// position, decimal, left-aligned, blank-padded to 4). Escape, a missing
// file or an empty one changes nothing.
void SelectConference(SetupApp& app);

// The profile selector over wildcatDir + "SECLEVEL.DAT", names cut or padded
// to 10. Enter and F1 return the highlighted profile. F2 returns it too when
// mode is "DROPSETTING" and then replaces mode with "!@#$%^&*()", by which
// the caller knows a copy was asked for; in any other mode F2 returns 10
// blanks. Escape, a missing file or an empty one return 10 blanks.
std::string SelectProfile(SetupApp& app, std::string& mode);

// The name of conference `conference` (1-based) of wildcatDir +
// "CONFDESC.DAT", cut or padded to 25: 25 blanks when the file cannot be
// read or holds no such conference (a position below 1 included), so a
// conference that does not exist shows as no name at all.
std::string ConferenceName(const std::string& wildcatDir, int conference);

}  // namespace tal
