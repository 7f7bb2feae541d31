// TALBOARD: writes the ranking bulletin. Started with the word MOZIBURN by the
// monitor and the configuration program; by hand without it, it shows a banner.
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "bulletin/generator.h"
#include "dos/dates.h"
#include "dos/system.h"

int main(int argc, char** argv) {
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
