/*
 * Turns an unscrambled configuration record into the generator's settings, taking most fields from
 * ParseConfig but reading the page count directly from the record over three characters.
 */
#include "bulletin/settings.h"

#include "data/config.h"
#include "dos/strings.h"

namespace tal {

BulletinSettings SettingsFromRecord(const std::string& record) {
  const ConfigRecord config = ParseConfig(record);
  BulletinSettings s;
  s.wildcatDir = config.wildcatDir;
  s.openMode = OpenMode(config);
  s.bulletinPath = config.bulletinPath;
  s.window = RoundedNumericValue(config.resetDays);
  s.pages = RoundedNumericValue(
      TextAt(record, kConfigBulletinPagesOffset, kBulletinPagesReadWidth));
  return s;
}

}  // namespace tal
