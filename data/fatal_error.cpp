/*
 * Builds a fatal error's text from the caller's message, adding " - " and the file layer's or the
 * table layer's text for the code.
 */
#include "data/fatal_error.h"

#include "dbase/dbase.h"
#include "dos/files.h"

namespace tal {

std::string FatalErrorText(FailKind kind, std::string_view message, int code) {
  std::string text(message);
  switch (kind) {
    case FailKind::kPlain:
      break;
    case FailKind::kSystem:
      text += " - ";
      text += ErrorText(code);
      break;
    case FailKind::kTable:
      text += " - ";
      // Only the lock status is replaced by the SHARE hint; any other status gets the table
      // layer's text.
      text += code == kDbCannotLock ? std::string("Please run dos SHARE.EXE") : TableErrorText(code);
      break;
  }
  return text;
}

}  // namespace tal
