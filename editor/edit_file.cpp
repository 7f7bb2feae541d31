#include "editor/edit_file.h"

#include <algorithm>

#include "console/dialogs.h"
#include "console/input.h"
#include "console/keys.h"
#include "console/screen.h"
#include "dos/files.h"
#include "editor/edit_state.h"
#include "editor/edit_text.h"
#include "editor/text_file.h"
#include "editor/text_lines.h"

namespace tal::editor {
namespace {

constexpr int kStatusAttr = 0x4E;
constexpr int kShadeAttr = 0x13;
constexpr int kShadeChar = 176;
constexpr int kColourTextAttr = 0x17, kMonoTextAttr = 0x07;
constexpr int kWindowRow = 5, kWindowCol = 1;
constexpr int kRed = 4;
constexpr int kMessageWidth = 70;

// A note on red that waits for a key.
void Tell(MsgWindowStack& windows, DialogKeyReader& reader, const std::string& text) {
  const int width = std::min(static_cast<int>(text.size()), kMessageWidth);
  MessagePrompt(windows, reader, "", "", text, width, kRed);
}

// "Y" or "N", asked again until one of them is given. Without a keyboard
// (nothing more will ever be typed) the answer is "N": nothing is written.
// key::kHangUp when the program is to end before an answer came.
int AskSave(MsgWindowStack& windows, DialogKeyReader& reader) {
  for (;;) {
    if (!ConsoleIsTerminal() && !InputPending()) return 'N';
    const int answer = MessagePrompt(windows, reader, "(Y)es,(N)o", "", "Save ? (Y)es (N)o ", 0, kRed);
    if (answer == 'Y' || answer == 'N' || answer == key::kHangUp) return answer;
  }
}

// The whole text as the file would hold it.
std::string FileText(const Lines& lines, int maxLines, const LoadedFile& loaded) {
  const int count = loaded.tail.empty() ? LastNonEmptyLine(lines) : maxLines;
  return JoinText(lines, count) + loaded.tail;
}

// A recovery file left by an earlier run is offered before editing starts.
// "Y" loads its text in place of the file's; either answer deletes it once
// the text it held is in the editor or declined. The original file is not
// touched here. Returns whether the recovered text was taken.
bool OfferRecovery(const std::string& fileName, Lines& lines, LoadedFile& loaded,
                   MsgWindowStack& windows, DialogKeyReader& reader) {
  const std::string recovery = RecoveryFileName(fileName);
  if (FileExists(recovery) == 0) return false;
  const std::string text = recovery + " holds text of " + fileName +
                           " that was not saved when TALSETUP ended. Edit that text (Y)es, or "
                           "delete it (N)o ?";
  for (;;) {
    if (!ConsoleIsTerminal() && !InputPending()) return false;
    const int answer = MessagePrompt(windows, reader, "(Y)es,(N)o", "", text,
                                     std::min(static_cast<int>(text.size()), kMessageWidth), kRed);
    if (answer == key::kHangUp) return false;
    if (answer == 'N') {
      FileDelete(recovery);
      return false;
    }
    if (answer != 'Y') continue;
    Lines recovered(lines.size());
    const LoadedFile taken = LoadTextFile(recovery, recovered);
    if (taken.unreadable) {
      Tell(windows, reader, "Cannot read " + recovery + " - " + taken.reason + ". It is kept.");
      return false;
    }
    lines = std::move(recovered);
    loaded.tail = taken.tail;
    FileDelete(recovery);
    return true;
  }
}

}  // namespace

std::string RecoveryFileName(const std::string& fileName) { return fileName + ".RCV"; }

EditState FileEditState(bool colour) {
  EditState state;
  state.rows = 18;
  state.width = 78;
  state.wrapColumn = 250;
  state.tabWidth = 4;
  state.textAttr = colour ? kColourTextAttr : kMonoTextAttr;
  state.framed = -1;
  return state;
}

void EditFile(const std::string& fileName, int maxLines, int statusRow, bool colour,
              const std::string& statusText) {
  maxLines = std::max(1, maxLines);
  Lines lines(static_cast<std::size_t>(maxLines) + 1);
  const LoadedFile loaded = LoadTextFile(fileName, lines);

  PrintAt(statusText, statusRow, 1, kStatusAttr);
  EditState state = FileEditState(colour);
  MoveCursor(kWindowRow, kWindowCol);

  // The editor's own windows: at most one is open at a time.
  const ColourTable colours(colour);
  MsgWindowStack windows(colours, [] {});
  DialogKeyReader reader;

  TextWindow window(lines, state);
  int key = 0, mode = 1;
  LoadedFile original = loaded;
  const bool recovered = OfferRecovery(fileName, lines, original, windows, reader);
  // What a hang-up is measured against: a text left as it was opened needs
  // no recovery file.
  const std::string opened = recovered ? std::string() : FileText(lines, maxLines, original);
  window.EditText(key, mode);
  if (loaded.unreadable) {
    Tell(windows, reader,
         "Cannot read " + fileName + " - " + loaded.reason +
             ". The file is kept as it is and will not be written.");
  } else if (!loaded.tail.empty()) {
    Tell(windows, reader,
         fileName + " has more than " + std::to_string(maxLines) + " lines. Only the first " +
             std::to_string(maxLines) +
             " are edited; the lines after them are kept unchanged when the text is saved.");
  }
  for (;;) {
    if (key == 0 && !WaitForInput()) key = EndSignal() != 0 ? key::kHangUp : key::kEscape;
    if (key == key::kHangUp || window.Leaves(key)) break;
    window.EditText(key, mode);
  }

  const int answer = EndSignal() != 0 ? key::kHangUp : AskSave(windows, reader);
  if (answer == key::kHangUp) {
    // The program is ending without a question: the text goes beside the
    // file, never over it, and is offered the next time the file is opened.
    const std::string text = FileText(lines, maxLines, original);
    if (text != opened || recovered) SaveTextFile(RecoveryFileName(fileName), text);
  } else if (!loaded.unreadable) {
    const int last = LastNonEmptyLine(lines);
    if (answer == 'N') {
      if (FileExists(fileName) != 0 && FileSize(fileName) == 0) FileDelete(fileName);
    } else if (last == 0 && original.tail.empty()) {
      if (FileExists(fileName) != 0) FileDelete(fileName);
    } else {
      if (!SaveTextFile(fileName, FileText(lines, maxLines, original))) {
        Tell(windows, reader, "Error writing " + fileName + " - " + ErrorText(DosErrorCode()));
      }
    }
  }

  key = 0;
  mode = 5;
  window.EditText(key, mode);
  SetCursor(false);
  FillRect(statusRow, 1, statusRow, kScreenCols, kShadeAttr, kShadeChar);
}

}  // namespace tal::editor
