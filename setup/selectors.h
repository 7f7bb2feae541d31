// The pick lists over the board's own lists that the setup screens use.
#pragma once

#include <string>

namespace tal {

class SetupApp;

// Lets the sysop choose the message conference from CONFDESC.DAT; a choice
// is stored in app.config.messageConference, Escape changes nothing.
void SelectConference(SetupApp& app);

// The name of conference record `conference` (1-based) of wildcatDir +
// "CONFDESC.DAT", cut or padded to 25 characters.
std::string ConferenceName(const std::string& wildcatDir, int conference);

}  // namespace tal
