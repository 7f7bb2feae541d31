// TALBOARD: writes the ranking bulletin. Started with the word MOZIBURN by the
// monitor and the configuration program; by hand without it, it shows a banner.
// --help and --version answer and end; any other word starting with "-" is
// refused with status 2.
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "bulletin/generator.h"
#include "dos/dates.h"
#include "dos/system.h"
#include "dos/usage.h"

namespace {

const tal::ProgramUsage kUsage{
    .name = "TALBOARD",
    .manSection = "1",
    .forms = {"[MOZIBURN]"},
    .summary = "Write the bulletin that ranks the callers who drop carrier most.",
    .details = "",
    .arguments =
        {
            {"MOZIBURN", "write the bulletin without the banner, as TALLIVOS and TALSETUP start "
                         "it (any letter case); other words, or none, show the banner first"},
        },
    .environment = {},
    .exitStatus =
        {
            {"0", "always, also after a failure: its message is on standard output"},
            {"2", "an unknown option"},
        },
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = tal::AnswerOptions(tal::ArgumentsAfterName(argc, argv), kUsage,
                                             tal::ProgramDir())) {
    return *status;
  }
  tal::SetProgramArguments(argc, argv);
  const tal::BulletinConsole console{
      [] {
        if (isatty(STDOUT_FILENO)) std::fputs("\x1b[H\x1b[2J", stdout);
      },
      [](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
      }};
  if (tal::ShowsBanner(tal::CommandTail())) tal::ShowBanner(console);
  tal::BulletinRequest request;
  request.programDir = tal::ProgramDir();
  request.today = tal::DateToNum(tal::DateText());
  tal::GenerateBulletin(request, console);
  return 0;
}
