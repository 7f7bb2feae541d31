/*
 * Two pick-list windows over the lists read from the Wildcat directory, both drawn in one frame
 * shape that differs only in left edge and title. SelectConference shows a note, reads and pads
 * the conference names, lists them in two columns and stores the picked position in the
 * configuration. SelectProfile lists padded profile names in four columns and returns the pick,
 * turning F2 into a copy request only in drop-setting mode. SavedArea copies the screen under the
 * window on construction and writes it back on destruction, so every return after it is built
 * restores the screen.
 */
#include "setup/selectors.h"

#include <string>
#include <vector>

#include "bbs/hostfiles.h"
#include "console/input.h"
#include "console/screen.h"
#include "dos/strings.h"
#include "setup/app.h"

namespace tal {
namespace {

using namespace colour;


// Names are padded to these widths before they are listed; ConferenceName pads to the same 25, so
// an unread name comes back as 25 blanks.
constexpr std::size_t kConferenceNameWidth = 25;
constexpr std::size_t kProfileNameWidth = 10;

constexpr char kSquareBullet = static_cast<char>(254);

// The note shown before the conference list: five pieces of 59 characters,
// which a window 58 wide breaks into one line each.
std::string ConferenceNote() {
  // The fourth piece, 57 repeated characters between two blanks, is 59 long like the others, so it
  // too takes exactly one line of the 58-wide window.
  return " If the user record number is higher than 9999, a message  "
         " will be send, instead of creating USERxxxx.BBS.  Use this "
         " option to specify which conference to save the message.   "
         " " + std::string(57, static_cast<char>(196)) + " "
         "                 PRESS ANY KEY TO CONTINUE                 ";
}
constexpr int kNoteWidth = 58;
constexpr const char* kNoteHighlight = "PRESS ANY KEY TO CONTINUE";

constexpr const char* kNoConferences = " Please set your WILDCAT path first. ";
constexpr const char* kNoProfiles = " Please run Talivos Configuration first.";

// Both selectors share one window: a double frame from row 8 to row 20 and
// column left to column 67, its shadow two columns right and one row down,
// a title, and joining lines across the frame at rows 10 and 18 that set the
// title and the key help apart from the list.
constexpr int kTop = 8;
constexpr int kBottom = 20;
constexpr int kRight = 67;
// The saved area reaches past the frame to cover the shadow: right edge 67 + 2 = 69, bottom 20 + 1
// = 21.
constexpr int kSavedRight = kRight + 2;
constexpr int kSavedBottom = kBottom + 1;
constexpr int kTitleRow = 9;
constexpr int kJoinRows[] = {10, 18};
constexpr int kHelpRow = 19;
constexpr int kListTop = 11;
constexpr int kListRows = 7;
constexpr int kListGap = 3;

struct SelectorWindow {
  int left;
  std::string_view title;
  int titleCol;
};

// Both windows share the right edge 67; the profile window starts at 15 instead of 11, so it is
// four columns narrower.
constexpr SelectorWindow kConferenceWindow{11, "SELECT MESSAGE CONFERENCE", 27};
constexpr SelectorWindow kProfileWindow{15, "SELECT USER PROFILE", 31};

// The screen under a selector's window, shadow included, put back when the
// selector ends.
class SavedArea {
 public:
  // The buffer is sized by RectCells before SaveRect fills it; the note and the no-list message in
  // SelectConference come before this object exists, so they are not part of the restore.
  explicit SavedArea(int left)
      : left_(left), cells_(static_cast<std::size_t>(RectCells(kTop, left, kSavedBottom, kSavedRight))) {
    SaveRect(kTop, left_, kSavedBottom, kSavedRight, cells_);
  }
  ~SavedArea() { RestoreRect(kTop, left_, kSavedBottom, kSavedRight, cells_); }
  SavedArea(const SavedArea&) = delete;
  SavedArea& operator=(const SavedArea&) = delete;

 private:
  int left_;
  std::vector<Cell> cells_;
};

void DrawSelectorWindow(const SetupApp& app, const SelectorWindow& w) {
  const int frame = app.Attr(14, kGrey);
  // The shadow is painted first and then mostly covered by the box and its fill, leaving columns
  // 68-69 from row 9 and row 21 from column left + 2 showing.
  PaintRect(kTop + 1, w.left + 2, kSavedBottom, kSavedRight, kShadowAttr);
  DrawBox(kTop, w.left, kBottom, kRight, kDoubleFrame, frame);
  FillRect(kTop + 1, w.left + 1, kBottom - 1, kRight - 1, app.Attr(15, kGrey), ' ');
  PrintAt(w.title, kTitleRow, w.titleCol, frame);
  for (const int row : kJoinRows) DrawJoinLine(row, w.left, kRight, frame);
}

// Seven rows per column from row 11 fill rows 11-17, between the joining lines at 10 and 18; only
// left and the column count differ between the two selectors.
PickLayout ListLayout(const SetupApp& app, int left, int columns) {
  return PickLayout{.top = kListTop,
                    .left = left,
                    .rowsPerColumn = kListRows,
                    .columns = columns,
                    .gap = kListGap,
                    .normalAttr = app.Attr(15, kGrey),
                    .barAttr = app.Attr(15, 0)};
}

std::vector<std::string> Padded(std::vector<std::string> names, std::size_t width) {
  for (std::string& name : names) name = PadRight(name, width);
  return names;
}

}  // namespace

void SelectConference(SetupApp& app) {
  if (Ask(app, "", kNoteHighlight, ConferenceNote(), kNoteWidth, kGrey) == key::kHangUp) return;

  std::vector<std::string> names;
  // An empty list is handled as a missing file: the same red message and no change.
  if (!ReadConferenceNames(app.config.wildcatDir, names) || names.empty()) {
    Ask(app, "", "", kNoConferences, 0, kRed);
    return;
  }
  names = Padded(std::move(names), kConferenceNameWidth);

  const SavedArea saved(kConferenceWindow.left);
  DrawSelectorWindow(app, kConferenceWindow);
  DrawKeyHelp(app, std::string("Press:  [ENTER] to select  ") + kSquareBullet + "  [ESC]ape to abort",
              kHelpRow, 16, kGrey, {{"ENTER", 25}, {"ESC", 47}});

  ListPicker list(names, 1, ListLayout(app, 13, 2));
  // RunPickList codes other than Enter, Escape and hang-up keep the list open.
  for (;;) {
    const int code = RunPickList(list);
    if (code == key::kEnter) {
      app.config.messageConference = MessageConferenceField(list.choice());
      return;
    }
    if (code == key::kEscape || code == key::kHangUp) return;
  }
}

std::string SelectProfile(SetupApp& app, std::string& mode) {
  const std::string none(kProfileNameWidth, ' ');
  std::vector<std::string> names;
  if (!ReadProfileNames(app.config.wildcatDir, names) || names.empty()) {
    Ask(app, "", "", kNoProfiles, 0, kRed);
    return none;
  }
  names = Padded(std::move(names), kProfileNameWidth);

  const bool duplicate = mode == kDropSettingMode;
  const SavedArea saved(kProfileWindow.left);
  DrawSelectorWindow(app, kProfileWindow);
  DrawKeyHelp(app, duplicate ? "[F1] Select    [F2] Duplicate " : "[F1] Select    [F2] Not Available",
              kHelpRow, 25, kGrey, {{"F1", 26}, {"F2", 41}});

  ListPicker list(names, 1, ListLayout(app, 17, 4));
  for (;;) {
    const int code = RunPickList(list);
    // choice() is 1-based, so the first name is names[0]; it is fetched before the switch so every
    // returning case uses the same highlighted entry.
    const std::string& highlighted = names[static_cast<std::size_t>(list.choice() - 1)];
    switch (code) {
      case key::kEnter:
      case key::kF1:
        return highlighted;
      case key::kF2:
        // Outside drop-setting mode F2 leaves mode untouched and returns blanks, as Escape does.
        if (!duplicate) return none;
        mode = kDuplicateMarker;
        return highlighted;
      case key::kEscape:
      case key::kHangUp:
        return none;
      default:
        break;
    }
  }
}

std::string ConferenceName(const std::string& wildcatDir, int conference) {
  // A failed read leaves the name empty.
  std::string name;
  // Conference 1 is entry 0 of the file; positions below 1 skip the read and give blanks.
  if (conference >= 1) ReadConferenceName(wildcatDir, conference - 1, name);
  return PadRight(name, kConferenceNameWidth);
}

}  // namespace tal
