#include "setup/program.h"

#include <cstdio>

#include "bbs/kembrix.h"
#include "console/mouse.h"
#include "console/screen.h"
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
  // Every way out ends in exit(); registered before the console's handler,
  // this one writes after the terminal is given back.
  WriteUtilityStartNotesAtExit();
  ConsoleSession console(ConsoleRequest::kFullPage);
  const StartScreen start = RememberScreen();
  SetupApp app(UseColourSet(DetectMonitor(), CommandTail()));
  app.start = start;
  int mouse = 0;
  MouseInit(mouse);
  DrawTitleBand(app);
  LoadConfiguration(app);
  RunMainMenu(app);
}

}  // namespace tal
