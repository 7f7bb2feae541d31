// The fatal-error text of the three programs.
#include "data/fatal_error.h"

#include <gtest/gtest.h>

#include <string>

#include "dbase/dbase.h"
#include "dos/files.h"

namespace tal {
namespace {

TEST(FatalErrorText, EachKindCompletesTheMessageFromItsLayer) {
  const struct {
    FailKind kind;
    std::string message;
    int code;
    std::string text;
  } cases[] = {
      {FailKind::kPlain, "Tallivos configuration not set.", 0, "Tallivos configuration not set."},
      // A plain failure never shows a number, whatever is passed.
      {FailKind::kPlain, "Error changing to Wildcat work area.", kErrPathNotFound,
       "Error changing to Wildcat work area."},
      {FailKind::kSystem, "[ACTIVITY.001]", kErrInputPastEnd, "[ACTIVITY.001] - Input past end"},
      {FailKind::kSystem, "Error reading configuration file", kErrAccessDenied,
       "Error reading configuration file - Access denied"},
      {FailKind::kSystem, "[ /wc/MAKEWILD.DAT ] ", kErrFileNotFound,
       "[ /wc/MAKEWILD.DAT ]  - File not found"},
      {FailKind::kSystem, "[KEMBRIX]", 0, "[KEMBRIX] - " + ErrorText(0)},
      {FailKind::kTable, "Error opening [DROPUSER.DBF]", kDbCannotLock,
       "Error opening [DROPUSER.DBF] - Please run dos SHARE.EXE"},
      {FailKind::kTable, "Error opening [DROPUSR2.NDX]", kDbFileNotFound,
       "Error opening [DROPUSR2.NDX] - " + TableErrorText(kDbFileNotFound)},
      {FailKind::kTable, "Error reading [DROPUSER.DBF]", kDbKeyNotFound,
       "Error reading [DROPUSER.DBF] - Key not found in index"},
      // Only status 1 is shown as the sharing message; a lock that merely
      // failed keeps the layer's text.
      {FailKind::kTable, "Error updating [DROPUSER.DBF]", kDbLockFailed,
       "Error updating [DROPUSER.DBF] - " + TableErrorText(kDbLockFailed)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FatalErrorText(c.kind, c.message, c.code), c.text) << c.message << " / " << c.code;
  }
}

}  // namespace
}  // namespace tal
