// A ready-made board configuration for the demo and the end-to-end test:
// TALLIVOS.CFG, security profiles with actions for drops 1-3 in
// TALLIVOS.DBF / TALLIVOS.NDX, and the header, comment and message files
// those actions name, all in the program directory.
#pragma once

#include <string>
#include <vector>

namespace tal::demo {

// One action entry (drop number 1-99) of a profile record.
struct DropAction {
  int drop = 1;
  std::string header;      // base name of a .HDR file, "" = none
  std::string comment;     // base name of a .CMT file
  std::string message;     // base name of a .IMP file
  std::string newProfile;  // "" = keep
};

struct Profile {
  std::string name;        // cut to 10 characters, the key of TALLIVOS.NDX
  int deleteAt = 0;        // 0 = never
  int disableAt = 0;       // 0 = never
  std::vector<DropAction> actions;
};

// Appends the profiles to programDir's TALLIVOS.DBF (delivered empty) and
// their keys to TALLIVOS.NDX. False with a reason in problem.
bool AddProfiles(const std::string& programDir, const std::vector<Profile>& profiles,
                 std::string& problem);

struct BoardSettings {
  std::string wildcatDir;    // ends in "/"
  std::string bulletinPath;  // "" = wildcatDir + "BULLET/BULL1.BBS"
  std::string viewerPath;    // "" = the configuration's default
  int pages = 2;
  int resetDays = 90;
  std::string sysopRef;      // the sysop's user field 16
};

// Writes programDir + "TALLIVOS.CFG" and creates the bulletin's directory.
bool WriteBoardConfig(const std::string& programDir, const BoardSettings& settings,
                      std::string& problem);

// The demo's profiles: NEW, NORMAL, PREFERRED, LIFETIME M(EMBER) and TWIT,
// each with a notice for drops 1-3 (header WARNING, comments DROP1-DROP3,
// message LOGOFF), the profile changed to TWIT at drop 3 and the account
// disabled from drop 4.
std::vector<Profile> DemoProfiles();

// Writes WARNING.HDR, DROP1.CMT, DROP2.CMT, DROP3.CMT and LOGOFF.IMP into
// programDir (code page 437 text, CR LF lines, @-codes and macros).
bool WriteNoticeFiles(const std::string& programDir, std::string& problem);

// The demo board in an installed program directory: the configuration, the
// demo's profiles and the notice files above.
bool WriteDemoBoard(const std::string& programDir, const BoardSettings& settings,
                    std::string& problem);

}  // namespace tal::demo
