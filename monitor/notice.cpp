/*
 * Builds the notice a dropped caller gets: a display file USER<field 1>.BBS written into the
 * conference directory, or a message request file handed to the message utility. DeliverNotice
 * picks one of the two steps from plan.messageMode. Each step first writes its run log line and
 * status line, adds NOTICE or MESSAGE to run.actionsTaken and, in trial mode, stops there. In the
 * display file step, file errors end the run through fail_run. A message that cannot be posted is
 * only logged, and the run goes on.
 */
#include "monitor/notice.h"

#include <algorithm>

#include "bbs/hostfiles.h"
#include "bbs/kembrix.h"
#include "dos/dates.h"
#include "dos/files.h"
#include "dos/strings.h"
#include "dos/system.h"
#include "monitor/actions.h"
#include "monitor/run.h"

namespace tal {
namespace {

// The last three characters of "000" + text.
std::string ThreeDigits(std::string_view text) {
  std::string padded = "000" + std::string(text);
  // Keeps the last three characters, so "12" gives "012" and a longer text such as "1234" gives
  // "234".
  return padded.substr(padded.size() - 3);
}

bool AllZero(std::string_view twoChars) {
  // The thresholds are compared by numeric value: "00", " 0" and "  " all
  // mean never.
  long value = 0;
  // Digits build the value and blanks are skipped, but any other character ends the scan: "1x" is
  // 1, while "x1" is 0 and so counts as never.
  for (char c : twoChars) {
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
    else if (c != ' ') break;
  }
  return value == 0;
}

// Only a-z are raised, as the BBS expects code page 437 names unchanged
// otherwise.
std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

MacroValues MakeMacroValues(std::string_view count2, std::string_view lastDrop,
                            std::string_view resetDay, std::string_view deleteAt2,
                            std::string_view disableAt2) {
  MacroValues v;
  v.drops = ThreeDigits(count2);
  v.lastDrop = std::string(lastDrop);
  v.resetDay = std::string(resetDay);
  // A nonzero threshold keeps its two stored characters, padded to three: "10" gives "010".
  v.deleteAt = AllZero(deleteAt2) ? std::string(kNotApplicable) : ThreeDigits(deleteAt2);
  v.disableAt = AllZero(disableAt2) ? std::string(kNotApplicable) : ThreeDigits(disableAt2);
  return v;
}

std::string ReplaceMacro(std::string line, std::string_view macro, std::string_view value) {
  // An empty macro would match at every position and never end the loop.
  if (macro.empty()) return line;
  size_t from = 0;
  for (size_t at; (at = line.find(macro, from)) != std::string::npos;) {
    line.replace(at, macro.size(), value);
    // Searching on after the inserted value keeps a value that holds the macro from being expanded
    // again: "a@D@b@D@" with "005" gives "a005b005".
    from = at + value.size();
  }
  return line;
}

std::string ExpandMacros(std::string line, const MacroValues& values) {
  // Later macros are also searched for inside values inserted by earlier ones, so this order is
  // part of the result.
  line = ReplaceMacro(std::move(line), "@D@", values.drops);
  line = ReplaceMacro(std::move(line), "@LASTDROP@", values.lastDrop);
  line = ReplaceMacro(std::move(line), "@RESETDAY@", values.resetDay);
  line = ReplaceMacro(std::move(line), "@K@", values.deleteAt);
  line = ReplaceMacro(std::move(line), "@L@", values.disableAt);
  return line;
}

std::string CreateUserLogText(std::string_view field1) {
  // Characters 27-35 of the line take the first nine characters of the
  // record number + ".BBS ...", overwriting the blank and dots in place.
  std::string text = "           --> Create USER ............. ";
  // Field 1 "12" gives "12.BBS .." and the line reads "...Create USER12.BBS ......", the nine
  // characters starting on the blank after USER.
  std::string insert = (std::string(field1) + ".BBS ...").substr(0, 9);
  constexpr size_t kAt = 26;
  insert = insert.substr(0, std::min(insert.size(), text.size() - kAt));
  text.replace(kAt, insert.size(), insert);
  return text;
}

std::string CreateUserScreenText(std::string_view field1) {
  // Dots pad the text before it is cut to 25 characters: field 1 "12" gives "Create
  // USER12.BBS........".
  return ("Create USER" + std::string(field1) + ".BBS..........").substr(0, 25);
}

std::string CreateUserLogLine(std::string_view field1, std::string_view header,
                              std::string_view comment) {
  std::string text = CreateUserLogText(field1);
  bool noHeader = header == kNotApplicable;
  bool noComment = comment == kNotApplicable;
  // Only when both names are "N/A" is the step shown as BYPASS. Otherwise a missing header reads
  // "NO HEADER" and a missing comment reads "NO COMMENT".
  if (noHeader && noComment) return text + "BYPASS";
  text += noHeader ? std::string("NO HEADER and ") : std::string(header) + " and ";
  text += noComment ? std::string("NO COMMENT") : std::string(comment);
  return text;
}

std::string CreateUserScreenLine(std::string_view field1, std::string_view header,
                                 std::string_view comment) {
  std::string text = CreateUserScreenText(field1);
  bool noHeader = header == kNotApplicable;
  bool noComment = comment == kNotApplicable;
  if (noHeader && noComment) return text + " BYPASS";
  // The screen line has room for one name only: the comment when there is one, otherwise the
  // header.
  return text + " " + std::string(noComment ? header : comment);
}

std::vector<std::string> MessageRequestLines(const MessageRequest& r) {
  // MM-DD-YYYY and HH:MM:SS become MM/DD/YY HH:MM:SS.
  std::string date = r.dateText;
  // Padding to ten characters with blanks keeps the substr calls inside the text when the date is
  // shorter. Characters 0-1, 3-4 and 8-9 give month, day and two-digit year.
  date.resize(10, ' ');
  std::string stamp = date.substr(0, 2) + "/" + date.substr(3, 2) + "/" +
                      date.substr(8, 2) + " " + r.timeText;
  std::vector<std::string> lines = {
      "1",
      UpperAscii(r.sysopName),
      r.sysopRef,
      r.userField2,
      r.userField16,
      "Please log off normally",
      stamp,
      "  /  /     :  :",
      "YES",
      "YES",
  };
  // The ten lines above plus these nine "NO" lines are 19; the two "0", three empty, "<<" file,
  // empty and footer lines bring the total to 27.
  for (int i = 0; i < 9; ++i) lines.push_back("NO");
  lines.push_back("0");
  lines.push_back("0");
  for (int i = 0; i < 3; ++i) lines.push_back("");
  lines.push_back("<<" + r.messageFile);
  lines.push_back("");
  lines.push_back(std::string(kMessageFooter));
  return lines;
}

std::string DisplayFileName(std::string_view field1) {
  return "USER" + std::string(field1) + ".BBS";
}

namespace {

// What trial mode adds to a notice it did not deliver.
const std::string kTrialNotDone = " (trial: not done)";

// Longest line accepted from a header or comment file, plus one.
constexpr int kTextLineBuffer = 300;
// The result of a message request that was never handed to the utility.
constexpr int kNotPosted = -1;

bool PutLine(int handle, const std::string& line) {
  // Success is judged only by the DOS error flag that FilePut leaves behind.
  FilePut(handle, line + "\r\n");
  return DosErrorFlag() == 0;
}

StepEnd CreateDisplayFile(RunContext& run, const ActionPlan& plan) {
  const std::string& field1 = run.user.Get(kFieldRecordNumber);
  bool noHeader = plan.headerFile == kNotApplicable;
  bool noComment = plan.commentFile == kNotApplicable;
  // The trial mark is added only when something would have been written; a BYPASS line never
  // carries it.
  const std::string mark = run.trial && !(noHeader && noComment) ? kTrialNotDone : "";
  WriteLog(run, CreateUserLogLine(field1, plan.headerFile, plan.commentFile) + mark);
  run.window.Show(CreateUserScreenLine(field1, plan.headerFile, plan.commentFile) + mark,
                  kAttrStatus);
  if (noHeader && noComment) {
    run.window.Advance();
    return StepEnd::kGoOn;
  }
  // The action is recorded before the trial check, so the history lists it even though trial mode
  // writes nothing.
  run.actionsTaken.push_back("NOTICE");
  if (run.trial) {
    run.window.Advance();
    return StepEnd::kGoOn;
  }

  std::string directory;
  // The user's conference number selects the directory from CONFDESC.DAT, and each failing stage
  // of that read is named on its own.
  switch (ReadConferenceDir(run.wildcatDir, NumericValue(run.user.Get(kFieldConference)), directory)) {
    case ConfReadStep::kOpen:
      return fail_run(run, FailKind::kSystem, "Error opening [CONFDESC.DAT]");
    case ConfReadStep::kRead:
      return fail_run(run, FailKind::kSystem, "Error reading [CONFDESC.DAT]");
    case ConfReadStep::kClose:
      return fail_run(run, FailKind::kSystem, "Error closing [CONFDESC.DAT]");
    case ConfReadStep::kDone:
      break;
  }

  std::string fileName = DisplayFileName(field1);
  const std::string createError = "Error creating [" + fileName + "]";
  // The file is created first and then opened for writing; only the open is checked.
  FileCreate(directory + fileName);
  FileHandle out(directory + fileName, kAccessWrite, kDenyNone);
  if (!out.IsOpen()) return fail_run(run, FailKind::kSystem, createError);
  PutLine(out.handle(), "@NOSTOP@");

  if (!noHeader) {
    const std::string readError = "Error reading [" + plan.headerFile + "]";
    FileHandle header(run.programDir + plan.headerFile, kAccessRead, kDenyNone);
    if (!header.IsOpen()) return fail_run(run, FailKind::kSystem, readError);
    // At least one line is read: an empty header file is an error.
    do {
      std::string line = FileLineInput(header.handle(), kTextLineBuffer);
      if (DosErrorFlag()) return fail_run(run, FailKind::kSystem, readError);
      if (!PutLine(out.handle(), line)) return fail_run(run, FailKind::kSystem, createError);
    } while (FileEof(header.handle()) == 0);
    if (!header.Close()) return fail_run(run, FailKind::kSystem, createError);
    if (!PutLine(out.handle(), "")) return fail_run(run, FailKind::kSystem, createError);
  }
  // This empty line is always written: a header is followed by two, and no header leaves one.
  PutLine(out.handle(), "");

  if (!noComment) {
    // The macro values come from run.drop as the drop update left it, before any comment line is
    // read.
    MacroValues values = MakeMacroValues(run.drop.count2, run.drop.lastDropDate, run.drop.resetDate,
                                         plan.deleteAt2, plan.disableAt2);
    const std::string readError = "Error reading [" + plan.commentFile + "]";
    FileHandle comment(run.programDir + plan.commentFile, kAccessRead, kDenyNone);
    if (!comment.IsOpen()) return fail_run(run, FailKind::kSystem, readError);
    do {
      std::string line = FileLineInput(comment.handle(), kTextLineBuffer);
      if (DosErrorFlag()) return fail_run(run, FailKind::kSystem, readError);
      // Macros are filled in line by line, so a macro split across two lines is not replaced.
      if (!PutLine(out.handle(), ExpandMacros(std::move(line), values))) {
        return fail_run(run, FailKind::kSystem, createError);
      }
    } while (FileEof(comment.handle()) == 0);
  }
  if (!PutLine(out.handle(), "@PAUSE@")) return fail_run(run, FailKind::kSystem, createError);
  out.Close();
  run.window.Advance();
  return StepEnd::kGoOn;
}

StepEnd SendMessage(RunContext& run, const ActionPlan& plan) {
  const std::string prefix = "           --> Sending User a message... ";
  if (plan.messageFile == kNotApplicable) {
    run.window.Show("Sending user a message... BYPASS", kAttrStatus);
    WriteLog(run, prefix + "BYPASS");
    run.window.Advance();
    return StepEnd::kGoOn;
  }
  run.actionsTaken.push_back("MESSAGE");
  if (run.trial) {
    WriteLog(run, prefix + plan.messageFile + kTrialNotDone);
    run.window.Show("Sending user a message... " + plan.messageFile + kTrialNotDone, kAttrStatus);
    run.window.Advance();
    return StepEnd::kGoOn;
  }
  MessageRequest request;
  request.sysopName = run.sysopName;
  request.sysopRef = run.sysopRef;
  request.userField2 = run.user.Get(kFieldMessageName);
  request.userField16 = run.user.Get(kFieldMessageRef);
  request.dateText = DateText();
  request.timeText = TimeText();
  request.messageFile = plan.messageFile;
  const std::vector<std::string> lines = MessageRequestLines(request);
  // The utility reads the request line by line and posts to the user named
  // on line 4: a line end or Ctrl-Z in a name or reference would move that
  // line, and no name holds a control character. Such a request is not
  // posted, and is reported as a post that failed.
  const bool postable = std::none_of(lines.begin(), lines.end(),
                                     [](const std::string& line) { return HasControlCharacter(line); });
  // A request that was never run keeps -1 and is reported below like a failed post.
  int result = kNotPosted;
  if (postable) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    // The request file's results are not examined: a request that could not
    // be written makes the post fail, which is reported below.
    FileCreate(kMessageFile);
    {
      FileHandle out(kMessageFile, kAccessWrite, kDenyNone);
      if (out.IsOpen()) FilePut(out.handle(), bytes);
    }
    // The utility gets the configured message conference less one: "1" becomes 0.
    int conference = static_cast<int>(NumericValue(run.messageConference)) - 1;
    result = RunUtility(run.wildcatDir, kMessageUtility,
                        std::vector<std::string>{"/A", run.wildcatDir, std::to_string(conference)});
  }
  // Only exit code 0 counts as posted. A failure is logged and shown, but the step still returns
  // kGoOn.
  if (result == 0) {
    WriteLog(run, prefix + plan.messageFile);
    run.window.Show("Sending user a message... " + plan.messageFile, kAttrStatus);
  } else {
    WriteLog(run, prefix + "ERROR !");
    run.window.Show("Sending user a message... ERROR", kAttrError);
  }
  run.window.Advance();
  return StepEnd::kGoOn;
}

}  // namespace

StepEnd DeliverNotice(RunContext& run, const ActionPlan& plan) {
  // The plan's message mode chooses between the message and the display file; no step runs both.
  return plan.messageMode ? SendMessage(run, plan) : CreateDisplayFile(run, plan);
}

}  // namespace tal
