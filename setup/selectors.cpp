#include "setup/selectors.h"

#include <string>

#include "bbs/hostfiles.h"
#include "dos/files.h"
#include "dos/strings.h"
#include "setup/app.h"

namespace tal {
namespace {

constexpr std::size_t kShownNameWidth = 25;

}  // namespace

// Stands in for the pick list: the first conference is always chosen.
void SelectConference(SetupApp& app) { app.config.messageConference = MessageConferenceField(1); }

std::string ConferenceName(const std::string& wildcatDir, int conference) {
  std::string name;
  FileHandle file(wildcatDir + "CONFDESC.DAT", kAccessRead, kDenyNone);
  if (file.IsOpen() && conference >= 1) {
    std::string record(static_cast<std::size_t>(kConfRecordSize), '\0');
    FileSeek(file.handle(), (conference - 1) * kConfRecordSize);
    if (DosErrorCode() == 0) FileGet(file.handle(), record);
    if (DosErrorCode() == 0) name = LengthPrefixedText(record, 0, kShownNameWidth);
  }
  return PadRight(name, kShownNameWidth);
}

}  // namespace tal
