#include "setup/config_editor.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bbs/hostfiles.h"
#include "bbs/kembrix.h"
#include "console/input.h"
#include "console/screen.h"
#include "data/config.h"
#include "dos/files.h"
#include "dos/strings.h"
#include "dos/system.h"
#include "setup/app.h"
#include "setup/selectors.h"

namespace tal {
namespace {

using namespace colour;

// The form's rectangle and its parts.
constexpr int kTop = 6;
constexpr int kLeft = 4;
constexpr int kBottom = 18;
constexpr int kRight = 76;
constexpr int kFirstFieldRow = 7;
constexpr int kMarkCol = 5;
constexpr int kBarCol = 6;
constexpr int kLabelCol = 8;
constexpr int kValueCol = 38;
constexpr int kValueWidth = 37;
constexpr int kJoinRow = 16;
constexpr int kHelpRow = 17;
constexpr int kHelpCol = 16;
constexpr int kHelpEnterCol = 26;
constexpr int kHelpEscCol = 50;


constexpr char kBar = '\xB3';
constexpr char kCheckMark = '\xFB';
constexpr char kHelpDot = '\xFE';

constexpr std::size_t kPathShown = 34;

constexpr int kFieldCount = ConfigForm::kFields;
enum Field {
  kWildcatPath = 1,
  kScreenWrite,
  kConference,
  kNetwork,
  kCombineLogs,
  kBulletinPath,
  kBulletinPages,
  kViewerPath,
  kResetDays,
};

constexpr std::array<std::string_view, kFieldCount> kLabels = {
    "       COMPLETE WILDCAT PATH:", "   SCREEN WRITE PROTECT MODE:",
    "                MESSAGE CONF:", "          NETWORK / DESQVIEW:",
    "   COMBINE TALLIVOS & WC LOG:", "  PATH & FILENAME (BULLETIN):",
    "  NUMBER OF BULLETIN PAGE(S):", "PATH & FILENAME VIEW UTILITY:",
    "   RESET IF NOT DROP xx DAYS:"};

constexpr std::string_view kWildcatHeading = "               PLEASE ENTER YOUR WILDCAT DIRECTORY";
constexpr std::string_view kBulletinHeading =
    "PLEASE ENTER THE PATH AND FILENAME FOR TALLIVOS BULLETIN FILE";
constexpr std::string_view kViewerHeading = "PLEASE ENTER THE PATH AND FILENAME FOR VIEWING UTILITY";
constexpr std::string_view kPagesHeading = "Number of Bulletin Page(s)";
constexpr std::string_view kDaysHeading = "RESET IF USER DID NOT DROP CARRIER";
constexpr std::string_view kNumberLabel = "NUMBER OF DAY: ";
constexpr std::size_t kPagesWidth = 1;

constexpr std::string_view kInvalidPath = "Invalid Path :";
constexpr std::string_view kNoMakeWild = " Invalid Path Wildcat Path ";
constexpr std::string_view kLookupFailed =
    "Error running KEMBRIX3.EXE - the configuration is saved with the sysop's reference as it was";

int FieldRow(int field) { return kFirstFieldRow + field - 1; }

// A path in the 37 cells of a value: a longer one is cut to 34 characters
// and "..." shows that it goes on.
std::string PathDisplay(const std::string& path) {
  if (path.size() > static_cast<std::size_t>(kValueWidth)) return path.substr(0, kPathShown) + "...";
  return PadRight(path, kValueWidth);
}

std::string EnabledText(const std::string& flag) { return flag == "N" ? "DISABLE" : "ENABLE "; }

// The directory as typed, trimmed, with the separator file names are
// appended to.
std::string TypedDirectory(const std::string& typed) {
  std::string dir = TrimBlanks(typed);
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// The exchange files of the look-up are the editor's own: gone again
// whether the look-up worked or not.
void DeleteExchangeFiles() {
  for (const char* name : {kNameFile, kUserFile}) {
    if (FileExists(name)) FileDelete(name);
  }
}

int FrameAttr(const SetupApp& app) { return app.Attr(14, kBlue); }
int NormalAttr(const SetupApp& app) { return app.Attr(15, kBlue); }

class ConfigEditor {
 public:
  explicit ConfigEditor(SetupApp& app) : app_(app), form_(app) {}

  Outcome Run() {
    form_.Open();
    int field = kWildcatPath;
    for (;;) {
      form_.Highlight(field, true);
      const int key = ReadKey();
      form_.Highlight(field, false);
      switch (key) {
        case key::kHangUp:
          return Outcome::Ended();
        case key::kUp:
        case key::kLeft:
          field = field == 1 ? kFieldCount : field - 1;
          break;
        case key::kDown:
        case key::kRight:
          field = field == kFieldCount ? 1 : field + 1;
          break;
        case key::kHome:
        case key::kPgUp:
          field = 1;
          break;
        case key::kEnd:
        case key::kPgDn:
          field = kFieldCount;
          break;
        case key::kEnter:
          form_.Mark(field, true);
          Edit(field);
          if (Ending()) return Outcome::Ended();
          form_.Mark(field, false);
          form_.DrawValue(field);
          break;
        case key::kEscape: {
          bool saved = false;
          if (!Leave(saved)) return std::move(outcome_);
          if (saved) {
            form_.Close();
            return Outcome::Done();
          }
          field = kWildcatPath;
          break;
        }
        default:
          break;
      }
    }
  }

 private:
  void Edit(int field) {
    ConfigRecord& c = app_.config;
    switch (field) {
      case kWildcatPath: EditWildcatPath(); break;
      case kScreenWrite:
        c.screenWriteMode = Choose(" Select (D)irect or (B)ios screen write ? ", "(D)irect,(B)ios", 'D', 'B',
                               c.screenWriteMode);
        break;
      case kConference: SelectConference(app_); break;
      case kNetwork:
        c.networkMode = Choose(" Are you running in DESQview or Network mode (Y)es (N)o ? ",
                               "(Y)es,(N)o", 'Y', 'N', c.networkMode);
        app_.openMode = OpenMode(c);
        break;
      case kCombineLogs:
        c.combineLogs = Choose(" Do you wish to combine Activity and Tallivos Log (Y)es (N)o ? ",
                               "(Y)es,(N)o", 'Y', 'N', c.combineLogs);
        break;
      case kBulletinPath:
        EditPath(kBulletinHeading, c.bulletinPath);
        TellWhereABulletinLands();
        break;
      case kBulletinPages: {
        std::string value = PadRight(c.bulletinPages, kPagesWidth);
        if (AskNumber(kPagesHeading, value)) c.bulletinPages = BulletinPagesField(value);
        break;
      }
      case kViewerPath: EditPath(kViewerHeading, c.viewerPath); break;
      case kResetDays: {
        std::string value = PadRight(c.resetDays, kConfigResetDaysWidth);
        if (AskNumber(kDaysHeading, value)) {
          c.resetDays = ResetDaysField(static_cast<int>(NumericValue(value)));
        }
        break;
      }
      default: break;
    }
  }

  // The path dialog on red: value is the field (its length the width) and
  // comes back as typed. False on Escape.
  bool AskPath(std::string_view heading, std::string& value) {
    InputDialogRequest request;
    request.heading = heading;
    request.background = kRed;
    return Input(app_, request, value) == key::kEnter;
  }

  // A numeric field under heading; value holds the current number and its
  // length is the field width. On red like every other pop-up of the form,
  // which a blue one would not stand out from. False on Escape.
  bool AskNumber(std::string_view heading, std::string& value) {
    InputDialogRequest request;
    request.heading = heading;
    request.label = kNumberLabel;
    request.numericOnly = true;
    request.background = kRed;
    return Input(app_, request, value) == key::kEnter;
  }

  // A path that does not begin with "/" is taken from the program
  // directory: the form says where the bulletin will be written.
  void TellWhereABulletinLands() {
    const std::string& path = app_.config.bulletinPath;
    if (Ending() || path.empty() || path.front() == '/') return;
    Ask(app_, "", "", "The bulletin will be written to " + BulletinFile(path, app_.programDir), 0,
        kGrey);
  }

  void EditPath(std::string_view heading, std::string& path) {
    std::string value = PadRight(path, kConfigPathWidth);
    if (AskPath(heading, value)) path = TrimBlanks(value);
  }

  // The directory must hold WILDCAT.EXE; a rejected one is named and offered
  // again as it was typed, until one is accepted or the sysop gives up.
  void EditWildcatPath() {
    std::string value = PadRight(app_.config.wildcatDir, kConfigPathWidth);
    while (AskPath(kWildcatHeading, value)) {
      const std::string dir = TypedDirectory(value);
      if (FileExists(dir + "WILDCAT.EXE")) {
        app_.config.wildcatDir = dir;
        return;
      }
      if (Ask(app_, "", "", std::string(kInvalidPath) + dir, 0, kRed) == key::kHangUp) return;
    }
  }

  // Asks text until the answer is one of the two letters; at the end of the
  // program (no answer will come) the field keeps current.
  std::string Choose(std::string_view text, std::string_view hotKeys, char first, char second,
                     const std::string& current) {
    for (;;) {
      const int key = Ask(app_, hotKeys, "", text, 0, kRed);
      if (key == key::kHangUp) return current;
      if (key == first || key == second) return std::string(1, static_cast<char>(key));
    }
  }

  // Checks the Wildcat directory, refreshes sysopRef and writes the
  // configuration; saved tells whether it was written. When the directory
  // lacks MAKEWILD.DAT the sysop is told and stays in the form. A look-up
  // that fails is told too, and the form is saved all the same with the
  // reference it had: what the sysop typed is not lost to a board utility
  // that does not run yet. False for a failure (outcome_) or the end of the
  // program.
  bool Leave(bool& saved) {
    saved = false;
    ConfigRecord& c = app_.config;
    if (!FileExists(c.wildcatDir + "MAKEWILD.DAT")) {
      if (Ask(app_, "", "", kNoMakeWild, 0, kRed) == key::kHangUp) {
        outcome_ = Outcome::Ended();
        return false;
      }
      return true;
    }
    MakeWildInfo host;
    if (!ReadMakeWild(c.wildcatDir, host)) {
      outcome_ = SystemFailure("Error reading [MAKEWILD.DAT]");
      return false;
    }
    std::string sysopRef;
    if (LookUpSysop(host.sysopName, sysopRef)) {
      c.sysopRef = PadRight(sysopRef, kConfigSysopRefWidth);
    } else if (Ask(app_, "", "", kLookupFailed, 0, kRed) == key::kHangUp) {
      outcome_ = Outcome::Ended();
      return false;
    }
    if (!WriteConfig(app_.programDir, c)) {
      outcome_ = SystemFailure("Error reading configuration file");
      return false;
    }
    saved = true;
    return true;
  }

  // Field 16 of the sysop's user record, through KEMBRIX3.EXE's look-up.
  // The utility reads and writes its exchange files in the current
  // directory: the look-up runs in the program directory, which the board's
  // user can write, whatever folder TALSETUP was started from.
  bool LookUpSysop(const std::string& sysopName, std::string& sysopRef) {
    const std::string& dir = app_.config.wildcatDir;
    const std::string started = CurrentDir();
    ChangeDir(app_.programDir);  // where it cannot, where TALSETUP stands
    const bool moved = !DosErrorFlag();
    UserFields user;
    const bool found = WriteNameFile(kNameFile, sysopName) &&
                       RunUtility(dir, kUserUtility, std::vector<std::string>{"/1", dir}) == 0 &&
                       ReadUserFile(kUserFile, user);
    DeleteExchangeFiles();
    if (moved && !started.empty()) ChangeDir(started);
    if (found) sysopRef = user.Get(kFieldMessageRef);
    return found;
  }

  SetupApp& app_;
  ConfigForm form_;
  Outcome outcome_ = Outcome::Done();
};

}  // namespace

void ConfigForm::Open() {
  saved_.resize(static_cast<std::size_t>(RectCells(kTop, kLeft, kBottom, kRight)));
  SaveRect(kTop, kLeft, kBottom, kRight, saved_);
  const int frame = FrameAttr(app_);
  const int normal = NormalAttr(app_);
  DrawBox(kTop, kLeft, kBottom, kRight, kDoubleFrame, frame);
  FillRect(kTop + 1, kLeft + 1, kBottom - 1, kRight - 1, frame, ' ');
  for (int field = 1; field <= kFieldCount; ++field) {
    PrintAt(std::string(1, kBar), FieldRow(field), kBarCol, normal);
    PrintAt(kLabels[static_cast<std::size_t>(field - 1)], FieldRow(field), kLabelCol, normal);
    DrawValue(field);
  }
  DrawJoinLine(kJoinRow, kLeft, kRight, frame);
  PrintAt(std::string("Press:   [ENTER] to update   ") + kHelpDot + "   [ESC]ape to exit", kHelpRow,
          kHelpCol, normal);
  PrintAt("ENTER", kHelpRow, kHelpEnterCol, frame + kBlink);
  PrintAt("ESC", kHelpRow, kHelpEscCol, frame + kBlink);
}

void ConfigForm::Close() { RestoreRect(kTop, kLeft, kBottom, kRight, saved_); }

void ConfigForm::DrawValue(int field) {
  const ConfigRecord& c = app_.config;
  std::string value;
  switch (field) {
    case kWildcatPath: value = PathDisplay(c.wildcatDir); break;
    case kScreenWrite: value = c.screenWriteMode == "D" ? "DIRECT" : "BIOS  "; break;
    case kConference:
      value = ConferenceName(c.wildcatDir, static_cast<int>(NumericValue(c.messageConference)));
      break;
    case kNetwork: value = EnabledText(c.networkMode); break;
    case kCombineLogs: value = EnabledText(c.combineLogs); break;
    case kBulletinPath: value = PathDisplay(c.bulletinPath); break;
    case kBulletinPages: value = c.bulletinPages; break;
    case kViewerPath: value = PathDisplay(c.viewerPath); break;
    case kResetDays: value = c.resetDays; break;
    default: return;
  }
  PrintAt(value, FieldRow(field), kValueCol, NormalAttr(app_));
}

void ConfigForm::Highlight(int field, bool on) {
  const int row = FieldRow(field);
  PaintRect(row, kValueCol, row, kValueCol + kValueWidth - 1,
            on ? app_.Attr(kBlue, 7) : NormalAttr(app_));
}

void ConfigForm::Mark(int field, bool on) {
  PrintAt(on ? std::string(1, kCheckMark) : std::string(" "), FieldRow(field), kMarkCol,
          FrameAttr(app_));
}

Outcome EditConfiguration(SetupApp& app) {
  ConfigEditor editor(app);
  return editor.Run();
}

}  // namespace tal
