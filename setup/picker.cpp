#include "setup/picker.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/keys.h"
#include "console/screen.h"
#include "dos/files.h"
#include "dos/strings.h"
#include "dos/system.h"
#include "setup/app.h"
#include "setup/startup.h"

namespace tal {
namespace {

using namespace colour;

constexpr std::size_t kHeadingIndent = 21;
constexpr std::size_t kBaseNameWidth = 8;
constexpr std::size_t kExtensionWidth = 3;
constexpr std::size_t kSlotWidth = 12;  // a directory entry's name, 8.3

constexpr const char* kNewNameHeading =
    "Enter new filename without extension or press enter to select file";
constexpr const char* kPatternHeading = "Enter filename without extension.  Example: NEW1*";
constexpr const char* kNameLabel = "Filename: ";
constexpr const char* kInvalidName = "Invalid Filename.  Press enter to continue";
constexpr const char* kNoMatch = "No files available.  Press enter to continue";

constexpr std::string_view kPageViewName = "PAGEVIEW.EXE";
constexpr int kMessageMaxWidth = 75;

// The window: frame rows 9-21, columns 9-71; the shadow reaches row 22 and
// column 73, and the saved rectangle covers both.
constexpr int kTop = 9;
constexpr int kLeft = 9;
constexpr int kBottom = 21;
constexpr int kRight = 71;
constexpr int kSavedBottom = 22;
constexpr int kSavedRight = 73;
constexpr int kHeadingRow = 10;
constexpr int kJoinRows[] = {11, 19};
constexpr int kHelpRow = 20;
constexpr int kTextCol = 11;
constexpr int kListTop = 12;
constexpr int kListLeft = 12;

constexpr const char* kEditHelp = "[F1] Select   [F2] View   [F3] Delete   [F4] Previous Menu";
constexpr const char* kChooseHelp = "[F1] Select   [F2] View   [F3] Random   [F4] Not Available";

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// A name the system can store and give back: a DOS 8.3 file name without
// any directory or drive part. A drop entry holds 8 characters of base
// name, so a longer one would name another file once stored.
bool StorableName(const std::string& name) {
  if (name.find_first_of("/:") != std::string::npos || ValidFileName(name) == 0) return false;
  const std::size_t dot = name.rfind('.');
  const std::size_t base = dot == std::string::npos ? name.size() : dot;
  const std::size_t extension = dot == std::string::npos ? 0 : name.size() - dot - 1;
  return base >= 1 && base <= kBaseNameWidth && extension <= kExtensionWidth;
}

// The files of one kind in programDir, each in a 12-character slot, in
// ascending byte order. Entries the system cannot name in 8.3 form (a long
// Linux name that happens to match) are left out.
std::vector<std::string> ListDisplayFiles(const std::string& programDir,
                                          std::string_view extension) {
  const std::string pattern = programDir + "*." + std::string(extension);
  const int count = FileCount(pattern);
  if (count <= 0) return {};
  std::vector<std::string> entries(static_cast<std::size_t>(count) + 1,
                                   std::string(kSlotWidth, ' '));
  entries[0] = pattern;
  ReadDirectory(entries);
  std::vector<std::string> names;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const std::string name = TrimBlanks(entries[i]);
    if (!name.empty() && StorableName(name)) names.push_back(PadRight(name, kSlotWidth));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The list window, put back as it was found when the list closes.
class ListWindow {
 public:
  ListWindow(const SetupApp& app, const DisplayFileKind& kind, PickerMode mode)
      : saved_(static_cast<std::size_t>(RectCells(kTop, kLeft, kSavedBottom, kSavedRight))) {
    SaveRect(kTop, kLeft, kSavedBottom, kSavedRight, saved_);
    const int frame = app.Attr(kYellow, kGrey);
    PaintRect(kTop + 1, kLeft + 2, kSavedBottom, kSavedRight, kShadowAttr);
    DrawBox(kTop, kLeft, kBottom, kRight, kDoubleFrame, frame);
    FillRect(kTop + 1, kLeft + 1, kBottom - 1, kRight - 1, app.Attr(kWhite, kGrey), ' ');
    for (const int row : kJoinRows) DrawJoinLine(row, kLeft, kRight, frame);
    PrintAt(PickerHeading(kind), kHeadingRow, kTextCol, frame);
    DrawKeyHelp(app, mode == PickerMode::kEdit ? kEditHelp : kChooseHelp, kHelpRow, kTextCol, kGrey,
                {{"F1", 12}, {"F2", 26}, {"F3", 38}, {"F4", 52}});
  }
  ~ListWindow() { RestoreRect(kTop, kLeft, kSavedBottom, kSavedRight, saved_); }
  ListWindow(const ListWindow&) = delete;
  ListWindow& operator=(const ListWindow&) = delete;

 private:
  std::vector<Cell> saved_;
};

PickLayout ListLayout(const SetupApp& app) {
  return PickLayout{.top = kListTop,
                    .left = kListLeft,
                    .rowsPerColumn = 7,
                    .columns = 4,
                    .gap = 3,
                    .normalAttr = app.Attr(kWhite, kGrey),
                    .barAttr = app.Attr(kWhite, kBlack)};
}

// The name question of edit mode; kNoFile on Escape, "" for the list.
// Asked again after an invalid name.
std::string AskNewName(SetupApp& app, const DisplayFileKind& kind) {
  InputDialogRequest request;
  request.heading = kNewNameHeading;
  request.label = kNameLabel;
  request.upperCase = true;
  request.background = kCyan;
  for (;;) {
    std::string value(kBaseNameWidth, ' ');
    if (Input(app, request, value) != key::kEnter) return std::string(kNoFile);
    const std::string name = TrimBlanks(value);
    if (name.empty()) return name;
    const std::string fileName = name + "." + std::string(kind.extension);
    if (!StorableName(fileName)) {
      Ask(app, "", "", kInvalidName, 0, kRed);
      continue;
    }
    // A name typed again is edited as it stands; only a new one starts empty.
    if (FileExists(app.programDir + fileName) == 0) FileCreate(app.programDir + fileName);
    return fileName;
  }
}

// The pattern question of choose-existing mode. True with the pattern (no
// extension) when a file of programDir matches it; false on Escape or an
// empty answer. A pattern that reaches into another directory matches
// nothing there by definition.
bool AskPattern(SetupApp& app, const DisplayFileKind& kind, std::string_view current,
                std::string& pattern) {
  InputDialogRequest request;
  request.heading = kPatternHeading;
  request.label = kNameLabel;
  request.upperCase = true;
  request.background = kCyan;
  for (;;) {
    std::string value = PadRight(current, kBaseNameWidth);
    if (Input(app, request, value) != key::kEnter) return false;
    pattern = TrimBlanks(value);
    if (pattern.empty()) return false;
    if (pattern.find_first_of("/:") == std::string::npos &&
        FileExists(app.programDir + pattern + "." + std::string(kind.extension)) != 0) {
      return true;
    }
    Ask(app, "", "", kNoMatch, 0, kRed);
  }
}

std::string FileList(SetupApp& app, const DisplayFileKind& kind, std::string_view current,
                     PickerMode mode) {
  // Built again after each delete question, so an emptied list ends here.
  for (;;) {
    const std::vector<std::string> names = ListDisplayFiles(app.programDir, kind.extension);
    if (names.empty()) return std::string(kNoFile);
    const ListWindow window(app, kind, mode);
    ListPicker list(names, 1, ListLayout(app));
    bool rebuild = false;
    while (!rebuild) {
      const int code = RunPickList(list);
      const std::string chosen = TrimBlanks(names[static_cast<std::size_t>(list.choice() - 1)]);
      switch (code) {
        case key::kEnter:
        case key::kF1:
          return chosen;
        case key::kF2:
          ViewDisplayFile(app, chosen);
          break;
        case key::kF3:
          if (mode == PickerMode::kEdit) {
            if (Ask(app, "(Y)es,(N)o", "", "Delete " + chosen + "  (Y)es (N)o: N", 0, kRed) ==
                'Y') {
              FileDelete(app.programDir + chosen);
            }
            rebuild = true;
          } else if (std::string pattern; AskPattern(app, kind, current, pattern)) {
            return pattern;
          }
          break;
        case key::kF4:
        case key::kEscape:
        case key::kHangUp:
          return std::string(kNoFile);
        default:
          break;
      }
    }
  }
}

}  // namespace

std::string PickerHeading(const DisplayFileKind& kind) {
  return std::string(kHeadingIndent, ' ') + std::string(kind.title);
}

std::string PickDisplayFile(SetupApp& app, const DisplayFileKind& kind, std::string_view current,
                            PickerMode mode) {
  if (mode == PickerMode::kEdit) {
    const std::string name = AskNewName(app, kind);
    if (!name.empty()) return name;
  }
  return FileList(app, kind, current, mode);
}

std::string PickFileToEdit(SetupApp& app, const DisplayFileKind& kind) {
  return PickDisplayFile(app, kind, "", PickerMode::kEdit);
}

std::string EditorStatusLine(std::string_view fileName) {
  const int width = std::max(0, 74 - static_cast<int>(fileName.size()));
  return PadRight(" F1 - Help    ESC - Exit", static_cast<std::size_t>(width)) + "<< " +
         std::string(fileName) + " >>";
}

std::vector<std::string> ViewerArguments(std::string_view viewerPath,
                                         const std::string& fullName) {
  const bool pageView = viewerPath.size() >= kPageViewName.size() &&
                        Upper(viewerPath.substr(viewerPath.size() - kPageViewName.size())) ==
                            kPageViewName;
  if (pageView) return {"/F", "ILE", fullName};
  return {fullName};
}

void ViewDisplayFile(SetupApp& app, const std::string& fileName) {
  const bool clock = ClockRunning();
  ShowClock(0, 0, 0, 0);
  std::vector<Cell> page(static_cast<std::size_t>(RectCells(1, 1, kScreenRows, kScreenCols)));
  SaveRect(1, 1, kScreenRows, kScreenCols, page);
  const std::string& viewer = app.config.viewerPath;
  const std::string talview = app.programDir + std::string(kInstalledViewer);
  int notStarted = 0;
  bool replaced = false;
  {
    const ConsoleSuspended handover;
    RunProgram(viewer, ViewerArguments(viewer, app.programDir + fileName));
    // Set only when the viewer could not be started; its own exit status
    // does not count.
    notStarted = DosErrorCode();
    // The default viewer is the board's PAGEVIEW.EXE, a DOS program that
    // Linux cannot start unless the sysop made a runner for it: the viewer
    // installed beside TALSETUP shows the file instead.
    if (notStarted != 0 && StartFailedForFormat() && FileExists(talview) != 0) {
      RunProgram(talview, ViewerArguments(talview, app.programDir + fileName));
      notStarted = DosErrorCode();
      replaced = notStarted == 0;
    }
  }
  RestoreRect(1, 1, kScreenRows, kScreenCols, page);
  if (clock) StartTitleClock(app);
  if (replaced) ShowViewerNote(app, viewer);
  if (notStarted != 0) {
    const std::string text =
        "Error starting viewer [" + viewer + "] - " + ErrorText(notStarted);
    Ask(app, "", "", text, std::min(static_cast<int>(text.size()), kMessageMaxWidth), kRed);
  }
}

void ShowViewerNote(SetupApp& app, const std::string& viewer) {
  if (app.viewerNoteShown) return;
  app.viewerNoteShown = true;
  const std::size_t slash = viewer.rfind('/');
  const std::string name = slash == std::string::npos ? viewer : viewer.substr(slash + 1);
  std::string note = name + " is a DOS program: " + std::string(kInstalledViewer) +
                     " shows the files (set the viewer in the configuration)";
  note = PadRight(note.substr(0, kViewerNoteWidth), kViewerNoteWidth);
  PrintAt(note, kViewerNoteRow, kViewerNoteCol, app.Attr(colour::kBlue, colour::kCyan));
}

}  // namespace tal
