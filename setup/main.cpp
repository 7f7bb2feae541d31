// TALSETUP, the sysop's configuration program. An "M" in the arguments forces
// the monochrome colour set; "REINDEX" alone runs the re-index without a
// screen. --help and --version answer and end, before the terminal or the
// configuration is touched; any other word starting with "-" is refused with
// status 2.
#include "dos/system.h"
#include "dos/usage.h"
#include "setup/program.h"

namespace {

const tal::ProgramUsage kUsage{
    .name = "TALSETUP",
    .manSection = "1",
    .forms = {"[M]", "REINDEX"},
    .summary = "Set up Tallivos on a full screen, or re-index the drop table for a scheduler.",
    .details = "",
    .arguments =
        {
            {"M", "monochrome screens (an M or m anywhere in the arguments counts)"},
            {"REINDEX", "rebuild the drop table and its indexes without a screen (in any letter "
                        "case); the messages go to standard error"},
        },
    .environment =
        {
            {"NO_COLOR", "when set, the monochrome screens, as with M"},
            {"ESCDELAY", "milliseconds a lone Escape waits for the rest of a key's sequence "
                         "(0-10000, default 25)"},
            {"TERM", "the terminal type; the screens need a terminal of at least 80 x 25 "
                     "that can place the cursor"},
        },
    .exitStatus =
        {
            {"0", "ended from the screens (\"Exit to dos\", or after a fatal error shown "
                  "there); REINDEX: the drop table was rebuilt"},
            {"1", "REINDEX: DROPUSER.BAK is there, an earlier re-index did not finish"},
            {"2", "no usable terminal; REINDEX: a failure or no configuration; an unknown "
                  "option"},
            {"129", "the terminal hung up"},
            {"143", "ended by SIGTERM"},
        },
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = tal::AnswerOptions(tal::ArgumentsAfterName(argc, argv), kUsage,
                                             tal::ProgramDir())) {
    return *status;
  }
  tal::SetProgramArguments(argc, argv);
  return tal::SetupMain();
}
