// The text editor on the terminal it is started on, for the terminal tests:
//   editor_probe FILE
// edits FILE (its name as the display file picker shows it: the part after
// the last "/") over a page like the setup program's, the title band's clock
// running, with the status line the picker builds. When the editor has
// returned it shows "EDITED" on row 1 and ends with status 0 after a key
// (status 2 without a terminal or without a file name).
#include <cstdio>
#include <string>

#include "console/input.h"
#include "console/mouse.h"
#include "console/screen.h"
#include "editor/edit_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: editor_probe FILE\n");
    return 2;
  }
  tal::ConsoleSession session(tal::ConsoleRequest::kFullPage);
  if (!session.IsTerminal()) {
    std::fprintf(stderr, "editor_probe: no terminal\n");
    return 2;
  }
  const std::string file = argv[1];
  const std::string name = file.substr(file.rfind('/') + 1);
  tal::FillRect(1, 1, 4, tal::kScreenCols, 0x31, ' ');
  tal::FillRect(5, 1, tal::kScreenRows, tal::kScreenCols, 0x13, 176);
  tal::ShowClock(2, 68, 0x31, 1);
  tal::SetCursor(false);
  int mouse = 0;
  tal::MouseInit(mouse);

  std::string status = " F1 - Help    ESC - Exit";
  status.resize(74 - name.size(), ' ');
  status += "<< " + name + " >>";
  tal::editor::EditFile(file, 30, 25, true, status);
  tal::PrintAt("EDITED", 1, 1, 0x31);
  tal::ReadKey();
  return 0;
}
