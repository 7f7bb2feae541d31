#include "setup/app.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "console/screen.h"
#include "dos/files.h"

namespace tal {
namespace {

using namespace colour;

constexpr int kFatalMaxWidth = 75;

}  // namespace

SetupApp::SetupApp(bool colour)
    : colours(colour), windows(colours, [this] { ProgramExit(*this); }) {}

int Ask(SetupApp& app, std::string_view hotKeys, std::string_view highlights,
        std::string_view text, int width, int background) {
  return MessagePrompt(app.windows, app.reader, hotKeys, highlights, text, width, background);
}

int Input(SetupApp& app, const InputDialogRequest& request, std::string& value) {
  return InputDialog(app.windows, request, value);
}

void DrawJoinLine(int row, int left, int right, int attr) {
  const auto inner = static_cast<std::size_t>(std::max(0, right - left - 1));
  PrintAt("\xCC" + std::string(inner, '\xCD') + "\xB9", row, left, attr);
}

void DrawKeyHelp(const SetupApp& app, std::string_view help, int row, int col, int background,
                 std::initializer_list<HelpKey> keys) {
  PrintAt(help, row, col, app.Attr(kWhite, background));
  for (const HelpKey& key : keys) PrintAt(key.name, row, key.col, app.Attr(kYellow, background) + kBlink);
}

void ProgramExit(const SetupApp& app) {
  ShowClock(0, 0, 0, 0);
  SetScreenSize(app.start.cols, app.start.rows);
  SetTextColor(7, 0);
  ClearScreen();
  UpdateScreen();
  std::exit(0);
}

void FatalExit(SetupApp& app, FailKind kind, std::string_view text, int code) {
  const std::string message = FatalErrorText(kind, text, code);
  const int width = std::min(static_cast<int>(message.size()), kFatalMaxWidth);
  Ask(app, "", "", message, width, kRed);
  ProgramExit(app);
}

void FatalExit(SetupApp& app, FailKind kind, std::string_view text) {
  FatalExit(app, kind, text, DosErrorCode());
}

}  // namespace tal
