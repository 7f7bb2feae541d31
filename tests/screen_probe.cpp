// A small program for the terminal tests: it runs a console session on the
// terminal it is started on.
//   screen_probe draw   shows the test picture and waits for F10
//   screen_probe frames N   draws N frames in which every cell changes, then
//                       N frames in which one cell changes, and shows the
//                       wall time of each run (a timed tool run for
//                       docs/performance-screen.md); F10 ends it
//   screen_probe exit   draws, then leaves through exit(3) with the session open
//                       at the first key
//   screen_probe abort  draws, then aborts at the first key
//   screen_probe crash  draws, then writes through a null pointer at the
//                       first key
//   screen_probe banner prints two teletype lines on the main screen and ends
//   screen_probe field  runs the clock at (1,70) and a field editor on
//                       "ABC  " at (5,10) in insert mode; when the field
//                       ends it shows "text=[...] code=C used=U col=K" on row
//                       7 and in the title; F10 ends it
//   screen_probe keys   shows each key it reads as its code and Shift state
//                       in the terminal title ("k=<count> c=<code> s=<0|1>")
//                       and on row 2; F10 ends it
//   screen_probe clicks shows each WaitKeyOrClick result in the title
//                       ("k=<count> c=<code> r=<row> col=<col> b=<buttons>",
//                       the buttons as MouseState reads them once the result
//                       is in) and on row 2; F10 ends it
// Words after the mode: "mouse" calls MouseInit first (and shows
// "mouse=<present>" on row 21); "fullpage" asks for a full-page session.
// Every mode but banner shows "pid=<process id>" on row 20; the modes that
// end on F10 end with status 0.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/input.h"
#include "console/mouse.h"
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
  bool mouse = false;
  bool fullPage = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view word = argv[i];
    mouse = mouse || word == "mouse";
    fullPage = fullPage || word == "fullpage";
  }
  tal::ConsoleSession session(mode == "banner" ? tal::ConsoleRequest::kAutoMainScreen
                              : fullPage       ? tal::ConsoleRequest::kFullPage
                                               : tal::ConsoleRequest::kAuto);
  if (!session.IsTerminal()) {
    std::fprintf(stderr, "screen_probe: no terminal\n");
    return 2;
  }
  const std::string pid = "pid=" + std::to_string(::getpid());
  int present = 0;
  if (mouse) tal::MouseInit(present);
  const auto showMouse = [&] {
    if (mouse) tal::PrintAt("mouse=" + std::to_string(present), 21, 1, 0x07);
  };
  if (mode == "banner") {
    tal::SetTextColor(14, 1);
    tal::ClearScreen();
    tal::PrintLine("BANNER first line");
    tal::SetTextColor(7, 0);
    tal::PrintLine("second line");
    return 0;
  }
  if (mode == "exit" || mode == "abort" || mode == "crash") {
    probe::DrawTestPicture();
    tal::PrintAt(pid, 20, 1, 0x07);
    showMouse();
    tal::UpdateScreen();
    // Wait for a key so that the test sees the picture first.
    tal::ReadKey();
    if (mode == "exit") std::exit(3);
    if (mode == "crash") {
      // A null pointer the compiler cannot see through.
      volatile int* const nowhere =
          reinterpret_cast<volatile int*>(std::strtoul(pid.c_str() + pid.size(), nullptr, 10));
      *nowhere = 1;
    }
    std::abort();
  }
  if (mode == "draw") {
    probe::DrawTestPicture();
    tal::PrintAt(pid, 20, 1, 0x07);
    showMouse();
    tal::MoveCursor(20, 20);
    while (tal::ReadKey() != -68) {
    }
    return 0;
  }
  if (mode == "frames") {
    const int n = argc > 2 ? std::atoi(argv[2]) : 1000;
    using Clock = std::chrono::steady_clock;
    const auto fill = [](int seed) {
      for (int i = 0; i < 2000; ++i) {
        tal::PrintAt(std::string(1, static_cast<char>(32 + (i * 7 + seed) % 224)), 1 + i / 80,
                     1 + i % 80, ((i / 8 + seed) * 37) & 0x7F);
      }
    };
    const auto t0 = Clock::now();
    for (int k = 0; k < n; ++k) {
      fill(k);
      tal::UpdateScreen();
    }
    const auto t1 = Clock::now();
    for (int k = 0; k < n; ++k) {
      tal::PrintAt(std::string(1, static_cast<char>('0' + k % 10)), 12, 40, 0x1F);
      tal::UpdateScreen();
    }
    const auto t2 = Clock::now();
    const auto ms = [](auto d) {
      return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    tal::FillRect(1, 1, 25, 80, 0x07, ' ');
    tal::PrintAt("RESULT full=" + ms(t1 - t0) + "ms one=" + ms(t2 - t1) + "ms frames=" +
                     std::to_string(n),
                 1, 1, 0x07);
    tal::PrintAt(pid, 20, 1, 0x07);
    while (tal::ReadKey() != -68) {
    }
    return 0;
  }
  if (mode == "field") {
    tal::ClearScreen();
    tal::ShowClock(1, 70, 0x1F, 1);
    tal::PrintAt("READY " + pid, 20, 1, 0x07);
    tal::SetCursor(true, 3, 7);  // tall: insert mode
    std::string text = "ABC  ";
    int used = 0, code = 0, row = 5, col = 10, cursorCol = 10;
    tal::EditField(text, used, code, 0, 0, 0x1E, 0x70, row, col, cursorCol);
    const std::string result = "text=[" + text + "] code=" + std::to_string(code) +
                               " used=" + std::to_string(used) +
                               " col=" + std::to_string(cursorCol);
    tal::PrintAt(result, 7, 1, 0x07);
    tal::UpdateScreen();
    SetTitle(result);
    while (tal::ReadKey() != -68) {
    }
    tal::ShowClock(0, 0, 0, 0);
    return 0;
  }
  if (mode == "clicks") {
    tal::ClearScreen();
    tal::PrintAt("READY " + pid, 20, 1, 0x07);
    showMouse();
    for (int count = 1;; ++count) {
      int row = 0, col = 0;
      const int code = tal::WaitKeyOrClick(row, col);
      if (code == -68) break;
      int mouseCol = 0, mouseRow = 0, buttons = 0;
      tal::MouseState(mouseCol, mouseRow, buttons);
      const std::string text = "k=" + std::to_string(count) + " c=" + std::to_string(code) +
                               " r=" + std::to_string(row) + " col=" + std::to_string(col) +
                               " b=" + std::to_string(buttons);
      tal::FillRect(2, 1, 2, 80, 0x07, ' ');
      tal::PrintAt(text, 2, 1, 0x07);
      tal::UpdateScreen();
      SetTitle(text);
    }
    return 0;
  }
  tal::ClearScreen();
  tal::PrintAt("READY " + pid, 20, 1, 0x07);
  showMouse();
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
