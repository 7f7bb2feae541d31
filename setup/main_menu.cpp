/*
 * Draws the setup program's main menu and runs its loop. The captions come from one static array,
 * and a key-to-item function moves the cursor over them, stepping past the separator. Enter hands
 * the chosen item to its screen; afterwards the loop redraws the whole menu and keeps the cursor
 * on the item just used. The loop returns as soon as a screen's outcome is not done or the program
 * is ending, and Escape asks before leaving.
 */
#include "setup/main_menu.h"

#include <vector>

#include "console/input.h"
#include "console/screen.h"
#include "dos/system.h"
#include "setup/config_editor.h"
#include "setup/drop_settings.h"
#include "setup/picker.h"
#include "setup/reindex.h"
#include "setup/startup.h"
#include "setup/user_list.h"

namespace tal {
namespace {

using namespace colour;

constexpr int kFirstItemRow = 11;
constexpr int kItemCol = 5;
constexpr int kCaptionFirstCol = 7;
constexpr int kCaptionLastCol = 28;
constexpr int kCheckMark = 251;
constexpr unsigned char kLineChar = 196;


// The leading blank is the column where Enter later prints the check mark (kItemCol).
std::string Item(const std::string& caption) { return std::string(" \xB3") + caption; }

// Only the separator's text ends in the line character, because every caption ends in blanks. item
// must be 1-9.
bool IsSeparator(int item) {
  const std::string& text = MenuItems()[static_cast<std::size_t>(item - 1)];
  return static_cast<unsigned char>(text.back()) == kLineChar;
}

// Wraps and skips the separator. Going up from 3 reaches 2, which is the separator, so it goes on
// to 1; going up from 1 wraps to 9. The loop ends because most items are not separators.
int Step(int item, int direction) {
  do {
    item += direction;
    if (item < 1) item = kMenuItems;
    if (item > kMenuItems) item = 1;
  } while (IsSeparator(item));
  return item;
}

int ItemRow(int item) { return kFirstItemRow + item - 1; }

}  // namespace

const std::array<std::string, kMenuItems>& MenuItems() {
  static const std::array<std::string, kMenuItems> items = {
      Item("GENERATE BULLETIN     "),
      Item(std::string(22, static_cast<char>(kLineChar))),
      Item("MODIFY USER ACCOUNT   "),
      Item("MODIFY DROP SETTINGS  "),
      Item("MODIFY HEADER         "),
      Item("MODIFY COMMENT        "),
      Item("MODIFY MESSAGES       "),
      Item("TALLIVO CONFIGURATION "),
      Item("RE-INDEX DATA FILES   "),
  };
  return items;
}

int MenuMove(int item, int key) {
  switch (key) {
    case key::kUp:
    case key::kLeft:
      return Step(item, -1);
    case key::kDown:
    case key::kRight:
      return Step(item, 1);
    case key::kHome:
    // Items 1 and 9 are never the separator, so these keys need no Step.
    case key::kPgUp:
      return 1;
    case key::kEnd:
    case key::kPgDn:
      return kMenuItems;
    default:
      return item;
  }
}

void DrawMainMenu(const SetupApp& app) {
  const int frame = app.Attr(kYellow, kBlue);
  DrawShade(app);
  // The shadow is the frame (rows 8-20, columns 4-29) moved one row down and two columns right.
  PaintRect(9, 6, 21, 31, kShadowAttr);
  DrawBox(8, 4, 20, 29, kDoubleFrame, frame);
  PrintAt("     Tallivos Options   ", 9, 5, frame);
  DrawJoinLine(10, 4, 29, frame);
  for (int item = 1; item <= kMenuItems; ++item) {
    PrintAt(MenuItems()[static_cast<std::size_t>(item - 1)], ItemRow(item), kItemCol,
            app.Attr(kWhite, kBlue));
  }
}

void GenerateBulletin(SetupApp& app) {
  const std::string text = "Creating " + app.config.bulletinPath + "........please wait !";
  MsgWindowRequest request;
  request.text = text;
  request.background = kGrey;
  WindowRect rect;
  // If the message window cannot open, the generator is not started.
  if (!app.windows.Open(request, rect)) return;
  UpdateScreen();
  RunProgram(app.programDir + "TALBOARD", std::vector<std::string>{"MOZIBURN"});
  app.windows.Close();
}

void EditDisplayFile(SetupApp& app, const DisplayFileKind& kind) {
  const std::string fileName = PickFileToEdit(app, kind);
  if (fileName == kNoFile || Ending()) return;
  OpenEditor(app, app.programDir + fileName, EditorStatusLine(fileName));
}

Outcome RunMainMenu(SetupApp& app) {
  int item = 1;
  for (;;) {
    DrawMainMenu(app);
    for (;;) {
      const int row = ItemRow(item);
      // The highlight covers only the caption columns 7-28, leaving the mark column and the bar
      // alone.
      PaintRect(row, kCaptionFirstCol, row, kCaptionLastCol, app.Attr(kBlue, kGrey));
      const int key = ReadKey();
      PaintRect(row, kCaptionFirstCol, row, kCaptionLastCol, app.Attr(kWhite, kBlue));
      if (key == key::kHangUp) return Outcome::Ended();
      if (key == key::kEnter) {
        // The blinking mark stays while the chosen screen runs; the DrawMainMenu call on the next
        // pass prints the plain item over it.
        PrintAt(std::string(1, static_cast<char>(kCheckMark)), row, kItemCol,
                app.Attr(kYellow, kBlue) + kBlink);
        break;
      }
      if (key == key::kEscape) {
        const int answer = Ask(app, "(Y)es,(N)o", "", "Exit to dos (Y)es (N)o?", 0, kRed);
        if (answer == 'Y') return Outcome::Done();
        if (answer == key::kHangUp) return Outcome::Ended();
        // Any answer but Y or a hang-up goes back to reading keys on the same item.
        continue;
      }
      item = MenuMove(item, key);
    }
    // Items whose screens return nothing leave this as done.
    Outcome outcome = Outcome::Done();
    switch (item) {
      case 1:
        GenerateBulletin(app);
        break;
      case 3:
        outcome = EditDropUsers(app);
        break;
      case 4:
        outcome = EditDropSettings(app);
        break;
      case 5:
        EditDisplayFile(app, kHeaderFiles);
        break;
      case 6:
        EditDisplayFile(app, kCommentFiles);
        break;
      case 7:
        EditDisplayFile(app, kMessageFiles);
        break;
      case 8:
        outcome = EditConfiguration(app);
        break;
      case 9:
        outcome = RunReindex(app);
        break;
      default:
        break;
    }
    if (!outcome.done()) return outcome;
    // The void screens report a hang-up only through Ending, so it is checked after each screen.
    if (Ending()) return Outcome::Ended();
  }
}

}  // namespace tal
