// The text of a fatal error, the same in all three programs: the caller's
// own message, then for a failure of the file layer " - " and the text of
// its DOS error number, and for a failure of the table layer " - " and the
// layer's text for the status. Status 1 (kDbCannotLock) means the file
// system offers no locks for the shared mode; sysops know that failure as
// the missing DOS file-sharing support, so it reads "Please run dos
// SHARE.EXE" instead of the layer's text.
//
// Each program shows the text its own way (the monitor on its window and in
// its run log, the bulletin generator on the console, the setup program in a
// message window).
#pragma once

#include <string>
#include <string_view>

namespace tal {

// Which layer failed, and so how the message is completed.
enum class FailKind {
  kPlain,   // the message alone
  kSystem,  // + " - " + the file layer's text for its DOS error number
  kTable,   // + " - " + the table layer's text for the status
};

// code is the DOS error number for kSystem, the table status for kTable,
// and not looked at for kPlain.
std::string FatalErrorText(FailKind kind, std::string_view message, int code);

}  // namespace tal
