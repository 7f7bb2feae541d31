#include "setup/program.h"

#include <cstdio>

#include "bbs/kembrix.h"
#include "console/input.h"
#include "console/mouse.h"
#include "console/screen.h"
#include "dos/access_note.h"
#include "dos/system.h"
#include "setup/app.h"
#include "setup/main_menu.h"
#include "setup/reindex.h"
#include "setup/startup.h"

namespace tal {

int SetupMain() {
  // The scheduler's re-index needs no screen.
  if (CommandTail() == "REINDEX") return ReindexCommand();
  if (!TerminalUsable()) {
    std::fputs("TALSETUP needs a terminal of at least 80 x 25 characters on its standard input "
               "and output.\n",
               stderr);
    return 2;
  }
  // Registered before the console's handler, this one writes after the
  // terminal is given back, also on the window stack's emergency exit.
  WriteUtilityStartNotesAtExit();
  Outcome::State ended = Outcome::State::kDone;
  int status = 0;
  {
    ConsoleSession console(ConsoleRequest::kFullPage);
    // A hang-up or SIGTERM ends the program at its next wait for a key,
    // through the way out below, never in the middle of a write.
    DeferEnd();
    const StartScreen start = RememberScreen();
    SetupApp app(UseColourSet(DetectMonitor(), CommandTail()));
    app.start = start;
    app.programDir = ProgramDir();
    int mouse = 0;
    MouseInit(mouse);
    DrawTitleBand(app);
    const Outcome outcome = RunSetup(app);
    ended = outcome.state();
    outcome.NoteAccessCause(app.programDir, app.config.wildcatDir);
    status = EndProgram(app, outcome);
  }
  WriteAccessCauses();
  if (ended == Outcome::State::kNotConfigured) {
    std::fputs("TALSETUP: first-time setup left; no configuration was written.\n", stderr);
  }
  return status;
}

Outcome RunSetup(SetupApp& app) {
  Outcome outcome = LoadConfiguration(app);
  if (!outcome.done()) return outcome;
  return RunMainMenu(app);
}

}  // namespace tal
