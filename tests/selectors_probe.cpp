// Shows one of the setup program's selectors on the terminal it is started
// on, for the terminal tests:
//   selectors_probe conference WCDIR        the conference selector
//   selectors_probe profile WCDIR MODE      the profile selector in MODE
// When the selector has returned it shows on row 1
//   "RESULT conf=[....]" or "RESULT profile=[..........] mode=[...]"
// and ends with status 0 after a key (status 2 without a terminal or with
// arguments it does not know).
#include <cstdio>
#include <string>
#include <string_view>

#include "console/input.h"
#include "console/screen.h"
#include "setup/app.h"
#include "setup/selectors.h"

int main(int argc, char** argv) {
  const std::string_view what = argc > 2 ? argv[1] : "";
  if (what != "conference" && what != "profile") {
    std::fprintf(stderr, "usage: selectors_probe conference WCDIR | profile WCDIR MODE\n");
    return 2;
  }
  tal::ConsoleSession session;
  if (!session.IsTerminal()) {
    std::fprintf(stderr, "selectors_probe: no terminal\n");
    return 2;
  }
  // A page under the window, so that what the selector leaves behind shows.
  tal::FillRect(1, 1, tal::kScreenRows, tal::kScreenCols, 0x1E, 176);
  tal::SetCursor(false);

  tal::SetupApp app(true);
  app.config.wildcatDir = argv[2];
  app.config.messageConference = "3   ";
  std::string result;
  if (what == "conference") {
    tal::SelectConference(app);
    result = "RESULT conf=[" + app.config.messageConference + "]";
  } else {
    std::string mode = argc > 3 ? argv[3] : "";
    const std::string profile = tal::SelectProfile(app, mode);
    result = "RESULT profile=[" + profile + "] mode=[" + mode + "]";
  }
  tal::PrintAt(result, 1, 1, 0x07);
  tal::ReadKey();
  return 0;
}
