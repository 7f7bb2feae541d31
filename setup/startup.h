// The setup program's start: the colour set, the title band with its date
// line and clock, and the configuration, loaded or made by first-time setup.
#pragma once

#include <string>
#include <string_view>

#include "setup/app.h"

namespace tal {

// The colour set for a monitor type: types 3, 5, 7, 9 and 10 show colours.
// An "M" anywhere in the (upper-cased) command tail forces the monochrome set.
bool UseColourSet(int monitorType, std::string_view commandTail);

// The 29-character date line of the title band, right-aligned: weekday,
// two blanks, month, blank, two-digit day, ", ", four-digit year. date is
// "MM-DD-YYYY"; the weekday comes from its day number.
std::string DateLine(const std::string& date);

// What start-up remembers of the screen it found (cursor shape, video mode,
// page, rows, columns), for program exit.
StartScreen RememberScreen();

// Sets the page to 80 x 25 and draws the title band on rows 1-4: frame,
// "Tallivos v1.0", the date line, the running clock and the banner line.
void DrawTitleBand(const SetupApp& app);

// Starts the title band's clock "hh:mm:ss am" at row 2, column 68, from the
// local time (again after an outside program had the terminal).
void StartTitleClock(const SetupApp& app);

// Fills rows 5-25 with the shade character in 3/1, the background of every
// screen below the title band.
void DrawShade(const SetupApp& app);

// Loads programDir's TALLIVOS.CFG into app.config; when there is none, or
// its Wildcat directory lacks WILDCAT.EXE, runs first-time setup and the
// configuration editor, which writes the file. A file that cannot be read
// fails with "Error reading configuration file"; first-time setup left
// without a directory is NotConfigured (nothing written). Sets openMode
// from the network field.
Outcome LoadConfiguration(SetupApp& app);

// Asks for the Wildcat directory until one holding WILDCAT.EXE is entered;
// returns it, ending in "/". Escape on a field with text clears it; Escape
// on an empty field, Ctrl-C and the end of the program return "" (the sysop
// left first-time setup).
std::string AskWildcatDirectory(SetupApp& app);

}  // namespace tal
