/*
 * Runs the whole report program for one set of arguments. RunStats parses the options, tallies the
 * call history DROPHIST.DBF from the program directory over the chosen days, and builds one Report
 * from that tally. The report is written in up to two forms: the HTML page goes to its file first,
 * then CSV or the text report goes to out. Every problem becomes one line on err, prefixed with
 * the program's name, and a distinct exit status. Help and version text go to out instead of a
 * report.
 */
#include "stats/talstats.h"

#include "data/history.h"
#include "dos/files.h"
#include "stats/options.h"
#include "stats/report.h"
#include "stats/tally.h"

namespace tal::stats {
namespace {

// The prefix of every message on err and the name given to the version text.
constexpr std::string_view kName = "TALSTATS";

// Empty text skips fwrite but still flushes and checks the error flag, so an error left on the
// stream by an earlier write still gives false.
bool Write(std::FILE* stream, std::string_view text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
    return false;
  }
  return std::fflush(stream) == 0 && std::ferror(stream) == 0;
}

void Message(std::FILE* err, const std::string& text) {
  Write(err, std::string(kName) + ": " + text + "\n");
}

// Writes the page beside its place and puts it there in one step, so that
// the web server never serves half a page. "" when done, else the reason.
std::string WritePage(const std::string& file, const std::string& page) {
  const std::string partial = file + ".new";
  // Each later step runs only while DosErrorCode() is 0, so the first failure is the one reported.
  FileCreate(partial);
  int handle = -1;
  if (DosErrorCode() == 0) FileOpen(partial, handle);
  if (handle != -1) {
    FilePut(handle, page);
    // The put's error is taken before FileClose and set again afterwards, so a failed write is not
    // hidden by a close that succeeds.
    const int putError = DosErrorCode();
    FileClose(handle);
    if (putError != 0) SetDosError(putError);
  }
  // The rename happens only after a clean write, so on any failure the page already at file stays
  // as it was.
  if (DosErrorCode() == 0) FileRename(partial, file);
  const int error = DosErrorCode();
  if (error == 0) return "";
  // The error was taken before this delete, so the text returned names the step that failed.
  FileDelete(partial);
  return ErrorText(error);
}

}  // namespace

const ProgramUsage& StatsUsage() {
  static const ProgramUsage usage{
      .name = "TALSTATS",
      .manSection = "1",
      .forms = {"[--from YYYY-MM-DD] [--to YYYY-MM-DD] [--days N] [--csv] [--html FILE]"},
      .summary =
          "Report the calls and carrier drops of a period from the call history "
          "DROPHIST.DBF: per node (marking the nodes far above the others), per hour of "
          "the day, per weekday and per day, and the callers who dropped most.",
      .details =
          "The period is the 30 days up to today unless the options say otherwise. The "
          "text report has colours and block characters on a terminal, plain ASCII bars "
          "with NO_COLOR set or into a file or pipe.",
      .arguments =
          {
              {"--from YYYY-MM-DD", "the first day of the period"},
              {"--to YYYY-MM-DD", "the last day of the period (default: today)"},
              {"--days N",
               "the period's length in days, 1 or more (default 30): up to --to, "
               "or from --from"},
              {"--csv", "write CSV instead of the text report: one section per report"},
              {"--html FILE",
               "write the report as one self-contained HTML page into FILE "
               "instead of the text report"},
          },
      .environment = {{"NO_COLOR", "when set and not empty, no colours on a terminal"}},
      .exitStatus =
          {
              {"0", "the report was written"},
              {"1", "no calls in the period"},
              {"2", "a wrong option, date or number"},
              {"3", "the call history cannot be read (missing, damaged, not its fields)"},
              {"4", "the report cannot be written"},
          },
  };
  return usage;
}

bool WantsColour(const StatsRun& run) {
  // For example, a terminal with NO_COLOR=1 gets no colour, and neither does one with TERM unset,
  // empty or "dumb".
  return run.terminal && run.noColor.empty() && !run.term.empty() && run.term != "dumb";
}

int RunStats(std::span<const char* const> args, const StatsRun& run, std::FILE* out,
             std::FILE* err) {
  StatsOptions options;
  std::string problem;
  switch (ParseOptions(args, run.today, options, problem)) {
    case Parsed::kHelp:
      // Help counts as a written report (kExitReport) unless out cannot take it.
      return Write(out, UsageText(StatsUsage(), run.programDir)) ? kExitReport : kExitCannotWrite;
    case Parsed::kVersion:
      return Write(out, VersionText(kName)) ? kExitReport : kExitCannotWrite;
    case Parsed::kWrong:
      // An option of no program's, as the other programs answer it: the
      // usage follows. A value that does not parse names only itself.
      if (problem.starts_with("unknown option")) {
        Message(err, problem);
        Write(err, UsageText(StatsUsage(), run.programDir));
        return kExitUsage;
      }
      Message(err, problem + " (TALSTATS --help shows the options)");
      return kExitUsage;
    case Parsed::kRun:
      break;
  }

  // The tally counts only the days from firstDay to lastDay, both included.
  HistoryTally tally(options.firstDay, options.lastDay);
  // programDir ends in "/", so plain concatenation gives the history file's path.
  if (!ReadHistory(run.programDir + kHistoryFileName, tally, problem)) {
    Message(err, problem);
    return kExitUnreadable;
  }
  // Damaged records are skipped, not fatal: 1 gives "record", 3 gives "records".
  if (tally.damaged > 0) {
    Message(err, "passed over " + std::to_string(tally.damaged) + " damaged record" +
                     (tally.damaged == 1 ? "" : "s") + " of " + kHistoryFileName);
  }
  // No calls in the period ends the run with status 1 even when the file was read, and before
  // anything is written.
  if (tally.total.calls == 0) {
    Message(err, std::string("no calls in ") + kHistoryFileName + " from " +
                     IsoDate(options.firstDay) + " to " + IsoDate(options.lastDay));
    return kExitNoCalls;
  }

  const Report report = BuildReport(tally);
  // The HTML file is written before anything goes to out, so a failure here leaves standard output
  // empty.
  if (!options.htmlFile.empty()) {
    if (const std::string why = WritePage(options.htmlFile, HtmlReport(report)); !why.empty()) {
      Message(err, "cannot write " + options.htmlFile + ": " + why);
      return kExitCannotWrite;
    }
  }
  // With --html alone, text stays empty and Write only flushes out. With --html and --csv
  // together, both the page and the CSV are written.
  std::string text;
  if (options.csv) {
    text = CsvReport(report);
  } else if (options.htmlFile.empty()) {
    text = TextReport(report, {.colour = WantsColour(run)});
  }
  if (!Write(out, text)) {
    Message(err, "cannot write the report to standard output");
    return kExitCannotWrite;
  }
  return kExitReport;
}

}  // namespace tal::stats
