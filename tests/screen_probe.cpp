// A small program for the terminal tests: it runs a console session on the
// terminal it is started on.
//   screen_probe draw   shows the test picture and waits for F10
//   screen_probe keys   shows each key it reads as its code and Shift state
//                       in the terminal title ("k=<count> c=<code> s=<0|1>")
//                       and on row 2; F10 ends it
// Both show "pid=<process id>" on row 20 and end with status 0.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "console/input.h"
#include "console/screen.h"
#include "tests/screen_probe_draw.h"

namespace {

void SetTitle(const std::string& title) {
  const std::string osc = "\x1b]2;" + title + "\x1b\\";
  if (::write(STDOUT_FILENO, osc.data(), osc.size()) < 0) return;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "draw";
  tal::ConsoleSession session;
  if (!session.IsTerminal()) {
    std::fprintf(stderr, "screen_probe: no terminal\n");
    return 2;
  }
  const std::string pid = "pid=" + std::to_string(::getpid());
  if (mode == "draw") {
    probe::DrawTestPicture();
    tal::PrintAt(pid, 20, 1, 0x07);
    tal::MoveCursor(20, 20);
    while (tal::ReadKey() != -68) {
    }
    return 0;
  }
  tal::ClearScreen();
  tal::PrintAt("READY " + pid, 20, 1, 0x07);
  for (int count = 1;; ++count) {
    const int code = tal::ReadKey();
    if (code == -68) break;
    const int shift = tal::ShiftPressed() ? 1 : 0;
    const std::string text =
        "k=" + std::to_string(count) + " c=" + std::to_string(code) + " s=" + std::to_string(shift);
    tal::FillRect(2, 1, 2, 80, 0x07, ' ');
    tal::PrintAt(text, 2, 1, 0x07);
    tal::UpdateScreen();
    SetTitle(text);
  }
  return 0;
}
