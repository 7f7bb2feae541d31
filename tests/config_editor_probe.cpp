// The configuration editor on a real terminal, for its tmux tests:
//   config_editor_probe PROGRAMDIR WILDCATDIR
// edits the default configuration of WILDCATDIR with PROGRAMDIR as the
// program directory; once the editor has saved it shows "SAVED" on row 1
// and ends after a key. A fatal error ends it the setup program's way.
#include <string>

#include "console/input.h"
#include "console/screen.h"
#include "data/config.h"
#include "dos/system.h"
#include "setup/app.h"
#include "setup/config_editor.h"

int main(int argc, char** argv) {
  tal::SetProgramArguments(argc, argv);
  if (argc != 3) return 2;
  tal::ConsoleSession console;
  tal::SetupApp app(true);
  app.programDir = argv[1];
  app.config = tal::MakeDefaultConfig(argv[2]);
  app.openMode = tal::OpenMode(app.config);
  const tal::Outcome outcome = tal::EditConfiguration(app);
  if (!outcome.done()) return tal::EndProgram(app, outcome);
  tal::PrintAt("SAVED", 1, 1, 7);
  tal::ReadKey();
  return 0;
}
