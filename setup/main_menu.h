// The main menu of the setup program: nine items (the second a separator
// that cannot be chosen) in a double frame below the title band, chosen
// with the cursor keys and Enter; Escape asks whether to leave.
#pragma once

#include <array>
#include <string>

#include "setup/app.h"
#include "setup/picker.h"

namespace tal {

inline constexpr int kMenuItems = 9;
inline constexpr int kMenuSeparator = 2;

// The item texts: a blank (the mark column), a vertical bar and the
// 22-character caption; the separator's caption is 22 line characters.
const std::array<std::string, kMenuItems>& MenuItems();

// The item a key moves to from item (1-9): Up/Left and Down/Right step with
// wrap-around, skipping the separator; Home/PgUp give 1, End/PgDn 9; any
// other key leaves the item as it is.
int MenuMove(int item, int key);

// Shade, shadow, frame, title, joining line and the nine items.
void DrawMainMenu(const SetupApp& app);

// The menu loop: done when the sysop confirms the exit question, else the
// failure of a screen or the end of the program (a hang-up), each handed up
// with every table and lock of the screen released.
Outcome RunMainMenu(SetupApp& app);

// Menu item 1: "Creating <bulletinPath>........please wait !" while the
// bulletin generator runs (programDir + "TALBOARD" MOZIBURN, started
// directly); its exit status is not looked at.
void GenerateBulletin(SetupApp& app);

// Menu items 5-7: a display file of kind picked in edit mode, then opened in
// the text editor with its name on the status line; nothing when the
// picker gives "N/A".
void EditDisplayFile(SetupApp& app, const DisplayFileKind& kind);

}  // namespace tal
