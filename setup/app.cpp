/*
 * Shared helpers of the setup program: the Outcome a screen returns with its failure details,
 * dialogs run on the app's window stack, frame and key-help drawing, and the two ways out.
 * EndProgram shows a failure only while no end signal is pending, restores the start screen and
 * derives the exit status. ProgramExit is handed to the window stack at construction and exits
 * with 0.
 */
#include "setup/app.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>

#include "console/screen.h"
#include "console/input.h"
#include "dos/access_note.h"
#include "dos/files.h"

namespace tal {
namespace {

using namespace colour;

constexpr int kFatalMaxWidth = 75;

}  // namespace

SetupApp::SetupApp(bool colour)
    : colours(colour), windows(colours, [this] { ProgramExit(*this); }) {}

Outcome Outcome::Failed(FailKind kind, std::string text, int code) {
  Outcome failed(State::kFailed);
  failed.kind_ = kind;
  failed.text_ = std::move(text);
  failed.code_ = code;
  return failed;
}

void Outcome::NoteAccessCause(const std::string& programDir,
                              const std::string& wildcatDir) const {
  // Only table and system failures carry an error code, so only they can point to a missing
  // permission.
  if (state_ != State::kFailed || kind_ == FailKind::kPlain) return;
  if (!MayBeAccessDenied(kind_ == FailKind::kTable, code_)) return;
  tal::NoteAccessCause(text_, {programDir, wildcatDir});
}

Outcome SystemFailure(std::string text) {
  return Outcome::Failed(FailKind::kSystem, std::move(text), DosErrorCode());
}

const char* SyncFiles(const std::string& dir, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    FileSync(dir + name);
    // Syncing stops at the first file that sets the DOS error flag; the names after it are left
    // unsynced.
    if (DosErrorFlag()) return name;
  }
  return nullptr;
}

bool Ending() { return EndSignal() != 0; }

int Ask(SetupApp& app, std::string_view hotKeys, std::string_view highlights,
        std::string_view text, int width, int background) {
  return MessagePrompt(app.windows, app.reader, hotKeys, highlights, text, width, background);
}

int Input(SetupApp& app, const InputDialogRequest& request, std::string& value) {
  return InputDialog(app.windows, request, value);
}

void DrawJoinLine(int row, int left, int right, int attr) {
  // When right is at most left + 1, inner is 0 and only the two end characters are printed.
  const auto inner = static_cast<std::size_t>(std::max(0, right - left - 1));
  PrintAt("\xCC" + std::string(inner, '\xCD') + "\xB9", row, left, attr);
}

void DrawKeyHelp(const SetupApp& app, std::string_view help, int row, int col, int background,
                 std::initializer_list<HelpKey> keys) {
  PrintAt(help, row, col, app.Attr(kWhite, background));
  for (const HelpKey& key : keys) PrintAt(key.name, row, key.col, app.Attr(kYellow, background) + kBlink);
}

void RestoreStartScreen(const SetupApp& app) {
  ShowClock(0, 0, 0, 0);
  SetScreenSize(app.start.cols, app.start.rows);
  SetTextColor(7, 0);
  ClearScreen();
  UpdateScreen();
}

void ProgramExit(const SetupApp& app) {
  RestoreStartScreen(app);
  std::exit(0);
}

int EndProgram(SetupApp& app, const Outcome& outcome) {
  if (outcome.state() == Outcome::State::kFailed && !Ending()) {
    const std::string message = outcome.Message();
    // A 120-character message is shown 75 wide; a 40-character one is shown 40 wide.
    const int width = std::min(static_cast<int>(message.size()), kFatalMaxWidth);
    Ask(app, "", "", message, width, kRed);
  }
  RestoreStartScreen(app);
  // The result is 0 unless the outcome is kEnded or a signal is pending. A pending signal gives
  // 128 plus its number, and kEnded without one is reported as a hang-up.
  if (outcome.state() != Outcome::State::kEnded && !Ending()) return 0;
  return 128 + (Ending() ? EndSignal() : SIGHUP);
}

}  // namespace tal
