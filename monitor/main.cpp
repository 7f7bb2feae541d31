// TALLIVOS, the drop monitor: started on a node after each call, with
// WCNODEID naming the node. It takes no arguments (plain words are ignored)
// and always ends with status 0; --help and --version answer and end, and
// any other word starting with "-" is refused with status 2.
#include "dos/system.h"
#include "dos/usage.h"
#include "monitor/run.h"

namespace {

const tal::ProgramUsage kUsage{
    .name = "TALLIVOS",
    .manSection = "8",
    .forms = {""},
    .summary = "Check this node's last call for a dropped carrier and apply the drop settings.",
    .details = "It is run from the node's script after each call; words that are not options "
               "are ignored.",
    .arguments = {},
    .environment =
        {
            {"WCNODEID", "the node number (required): names ACTIVITY.nnn, the node's entry in "
                         "NODEINFO.DAT and its work area WCWORK/NODEn"},
            {"TALLIVOS_TRIAL", "1, Y, YES, ON or TRUE: trial mode; the drop is counted and "
                               "logged, no sanction is applied, and the run log says what "
                               "would have been done"},
            {"NO_COLOR", "when set, the status window is drawn without colours"},
            {"TERM", "the terminal type; without a terminal (or with TERM=dumb) the status "
                     "lines go to standard output"},
        },
    .exitStatus =
        {
            {"0", "always, also after a failure, whose message is shown and logged"},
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
  return tal::MonitorMain();
}
