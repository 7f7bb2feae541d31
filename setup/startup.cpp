/*
 * The setup program's start-up: choosing colours, building the title band's date line, remembering
 * the screen for exit, drawing the band and shade, and getting a configuration. LoadConfiguration
 * reads the configuration file when present; when it is absent or fails ConfigValid, it asks for
 * the Wildcat directory, builds a default configuration and runs the editor on it. openMode is
 * derived from the configuration after either path.
 */
#include "setup/startup.h"

#include <array>

#include "console/keys.h"
#include "console/screen.h"
#include "dos/dates.h"
#include "dos/files.h"
#include "dos/strings.h"
#include "dos/system.h"
#include "setup/config_editor.h"

namespace tal {
namespace {

using namespace colour;

// DayOfWeek's result 1-7 selects from here by weekday - 1, so 1 gives the first entry.
constexpr std::array<const char*, 7> kWeekdays = {
    "Sunday", "Monday", "Tuesday", "Wenesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::size_t kDateLineWidth = 29;

constexpr int kShadeChar = 176;
constexpr const char* kTitle = "Tallivos v1.0";
constexpr const char* kBanner = "Drop carrier watch for Wildcat BBS - sysop configuration";
constexpr const char* kWildcatHeading = "               PLEASE ENTER YOUR WILDCAT DIRECTORY";
constexpr std::size_t kPathFieldWidth = 63;
constexpr int kCtrlC = 3;

}  // namespace

// The 'M' test comes before the type, so an M in the tail gives monochrome on any monitor type.
bool UseColourSet(int monitorType, std::string_view commandTail) {
  if (commandTail.find('M') != std::string_view::npos) return false;
  switch (monitorType) {
    case 3:
    case 5:
    case 7:
    case 9:
    case 10:
      return true;
    default:
      return false;
  }
}

std::string DateLine(const std::string& date) {
  const int day = DateToNum(date);
  const int weekday = DayOfWeek(day);
  const int month = static_cast<int>(NumericValue(date.substr(0, 2)));
  // The size test guards the later substr(3, 2) and substr(6, 4); any bad part yields 29 blanks.
  if (weekday < 1 || weekday > 7 || month < 1 || month > 12 || date.size() < 10) {
    return std::string(kDateLineWidth, ' ');
  }
  // For "03-15-2024": month 3 gives "March", then "15" and "2024". With the longest names (8 and 9
  // letters) the line is 28 long, so it normally gets at least one leading blank.
  const std::string line = std::string(kWeekdays[static_cast<std::size_t>(weekday - 1)]) + "  " +
                           kMonths[static_cast<std::size_t>(month - 1)] + " " + date.substr(3, 2) +
                           ", " + date.substr(6, 4);
  if (line.size() >= kDateLineWidth) return line.substr(0, kDateLineWidth);
  return std::string(kDateLineWidth - line.size(), ' ') + line;
}

StartScreen RememberScreen() {
  StartScreen start;
  GetCursorShape(start.cursorStart, start.cursorEnd);
  int pageBytes = 0;
  // The page byte count is read only because the call needs a slot for it; it is dropped.
  GetVideoInfo(start.videoMode, start.page, pageBytes, start.rows, start.cols);
  return start;
}

void DrawTitleBand(const SetupApp& app) {
  const int band = app.Attr(kBlue, kCyan);
  // The screen size is set before drawing, so the band's coordinates fit the 80 x 25 page.
  SetScreenSize(kScreenCols, kScreenRows);
  SetCursor(false);
  FillRect(2, 2, 3, 79, band, ' ');
  DrawBox(1, 1, 4, 80, kSingleFrame, band);
  PrintAt(kTitle, 2, 3, band);
  PrintAt(DateLine(DateText()), 2, 37, band);
  StartTitleClock(app);
  PrintAt(kBanner, 3, 3, band);
}

void StartTitleClock(const SetupApp& app) { ShowClock(2, 68, app.Attr(kBlue, kCyan), 1); }

void DrawShade(const SetupApp& app) {
  FillRect(5, 1, kScreenRows, kScreenCols, app.Attr(kCyan, kBlue), kShadeChar);
}

std::string AskWildcatDirectory(SetupApp& app) {
  InputDialogRequest request;
  request.heading = kWildcatHeading;
  request.background = kBlue;
  // Linux names are case-sensitive: the directory keeps the letters as typed.
  request.upperCase = false;
  request.ctrlCLeaves = true;
  std::string field(kPathFieldWidth, ' ');
  for (;;) {
    DrawShade(app);
    // Taken before Input edits the field: Escape leaves only if the field was blank when this
    // prompt began, otherwise it clears the field and asks again.
    const bool wasEmpty = IsBlank(field);
    const int key = Input(app, request, field);
    if (key == key::kHangUp || key == kCtrlC || (key == key::kEscape && wasEmpty)) return "";
    if (key != key::kEnter) {
      field.assign(kPathFieldWidth, ' ');
      continue;
    }
    std::string dir = TrimBlanks(field);
    // "/bbs/wc" becomes "/bbs/wc/" before WILDCAT.EXE is looked for; a directory without it asks
    // again with the typed text kept.
    if (dir.empty() || dir.back() != '/') dir += '/';
    if (FileExists(dir + "WILDCAT.EXE")) return dir;
  }
}

Outcome LoadConfiguration(SetupApp& app) {
  bool configured = false;
  if (FileExists(app.programDir + kConfigFileName)) {
    if (!ReadConfig(app.programDir, app.config)) {
      return SystemFailure("Error reading configuration file");
    }
    configured = ConfigValid(app.config);
  }
  if (!configured) {
    const std::string wildcatDir = AskWildcatDirectory(app);
    // Ending is checked first, so a program end reports Ended rather than NotConfigured.
    if (Ending()) return Outcome::Ended();
    if (wildcatDir.empty()) return Outcome::NotConfigured();
    app.config = MakeDefaultConfig(wildcatDir);
    // openMode is set before the editor runs, and again at 468 because the editor may change the
    // network field.
    app.openMode = OpenMode(app.config);
    Outcome edited = EditConfiguration(app);
    if (!edited.done()) return edited;
  }
  app.openMode = OpenMode(app.config);
  return Outcome::Done();
}

}  // namespace tal
