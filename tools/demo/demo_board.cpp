/*
 * Sets up a demo board in a program directory in three steps that WriteDemoBoard runs in order:
 * the configuration file, the profile records with their index keys, and the notice files that the
 * profiles' actions name. Each step reports failure through its bool result and a text in problem.
 * Profiles pass from DemoProfiles through RecordOf, which turns each one into a ProfileRecord, to
 * AddProfiles, which appends the composed record and adds its key under the record number that
 * RecordWrite hands back.
 */
#include "tools/demo/demo_board.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "data/config.h"
#include "data/records.h"
#include "dbase/dbase.h"
#include "dos/strings.h"

namespace tal::demo {
namespace {

// Writes each line followed by CR LF, creating or truncating the file; false when it cannot be
// opened or when any write or the close fails.
bool WriteText(const std::string& path, const std::vector<std::string>& lines) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = true;
  for (const std::string& line : lines) {
    // Once a write falls short, ok stays false and the && skips every later fwrite, so nothing
    // more is written after the first failure.
    ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    ok = ok && std::fwrite("\r\n", 1, 2, f) == 2;
  }
  // The close runs even after a failed write, so the handle is always released; a failing close
  // also makes the result false.
  return std::fclose(f) == 0 && ok;
}

// The TALLIVOS.DBF record of a demo profile.
ProfileRecord RecordOf(const Profile& profile) {
  ProfileRecord record = ProfileRecord::New(profile.name);
  // The thresholds are drop counts and stored as such.
  record.deleteAt = DropRecord::DropCountField(profile.deleteAt % 100);
  record.disableAt = DropRecord::DropCountField(profile.disableAt % 100);
  for (const DropAction& a : profile.actions) {
    // Drop numbers outside 1..kProfileDrops are skipped without a word; drop n fills slot n-1, and
    // a later action with the same drop overwrites an earlier one.
    if (a.drop < 1 || a.drop > kProfileDrops) continue;
    record.drops[static_cast<size_t>(a.drop - 1)] = {a.header, a.comment, a.message, a.newProfile};
  }
  return record;
}

}  // namespace

// Each step runs only while status is still kDbOk, so the first failing step's status is the one
// turned into text, and profiles after it are not written.
bool AddProfiles(const std::string& programDir, const std::vector<Profile>& profiles,
                 std::string& problem) {
  Table table;
  Index index;
  int status = TableOpen(table, programDir + "TALLIVOS.DBF", kOpenSingle);
  if (status == kDbOk) status = IndexOpen(index, programDir + "TALLIVOS.NDX", kOpenSingle);
  for (const Profile& p : profiles) {
    if (status != kDbOk) break;
    std::int32_t number = 0;
    const ProfileRecord record = RecordOf(p);
    status = RecordWrite(table, number, record.Compose());
    if (status == kDbOk) status = IndexAddKey(index, record.Key(), number);
  }
  // The index is closed before the table, and each close runs only when every step before it
  // succeeded.
  if (status == kDbOk) status = IndexClose(index);
  if (status == kDbOk) status = TableClose(table, kCloseStrict);
  if (status != kDbOk) problem = "profile table: " + TableErrorText(status);
  return status == kDbOk;
}

bool WriteBoardConfig(const std::string& programDir, const BoardSettings& settings,
                      std::string& problem) {
  ConfigRecord config = MakeDefaultConfig(settings.wildcatDir);
  config.bulletinPath = settings.bulletinPath.empty()
                            ? config.wildcatDir + "BULLET/BULL1.BBS"
                            : settings.bulletinPath;
  if (!settings.viewerPath.empty()) config.viewerPath = settings.viewerPath;
  config.bulletinPages = BulletinPagesField(std::to_string(settings.pages));
  config.resetDays = ResetDaysField(settings.resetDays);
  config.sysopRef = PadRight(settings.sysopRef, kConfigSysopRefWidth);
  // Keeps everything up to and including the last slash: "/bbs/wc/BULLET/BULL1.BBS" gives
  // "/bbs/wc/BULLET/". A path with no slash gives npos + 1 = 0 and an empty dir, so mkdir is
  // skipped.
  const std::string dir = config.bulletinPath.substr(0, config.bulletinPath.rfind('/') + 1);
  // mkdir creates only the last element of dir, so its parent must already exist.
  if (!dir.empty()) mkdir(dir.c_str(), 0755);
  if (!WriteConfig(programDir, config)) {
    problem = "cannot write " + programDir + kConfigFileName;
    return false;
  }
  return true;
}

std::vector<Profile> DemoProfiles() {
  std::vector<Profile> profiles;
  for (const char* name : {"NEW", "NORMAL", "PREFERRED", "LIFETIME MEMBER", "TWIT"}) {
    Profile p;
    p.name = name;
    p.disableAt = 4;
    // The last field of drop 3 is the new profile; it is left empty for TWIT itself, so TWIT keeps
    // its profile while every other profile moves to TWIT.
    p.actions = {
        {1, "WARNING", "DROP1", "LOGOFF", ""},
        {2, "WARNING", "DROP2", "LOGOFF", ""},
        {3, "WARNING", "DROP3", "LOGOFF", std::string(name) == "TWIT" ? "" : "TWIT"},
    };
    profiles.push_back(p);
  }
  return profiles;
}

bool WriteNoticeFiles(const std::string& programDir, std::string& problem) {
  // Code page 437: 201/187/200/188 double corners, 205 double line, 186
  // double bar.
  const std::string top = "\xc9" + std::string(58, '\xcd') + "\xbb";
  const std::string bottom = "\xc8" + std::string(58, '\xcd') + "\xbc";
  const struct {
    const char* name;
    std::vector<std::string> lines;
  } files[] = {
      {"WARNING.HDR",
       {"@CLS@@1F@" + top + "@0E@",
        "@1F@\xba       A NOTE FROM THE SYSOP ABOUT YOUR LAST CALL         \xba@0E@",
        "@1F@" + bottom + "@0E@"}},
      {"DROP1.CMT",
       {"@0E@Your last call ended without a log-off: the line dropped.",
        "@0F@This is drop number @D@. Please use G)oodbye to leave the board.",
        "@0A@Your account is disabled at drop @L@ (deleted at drop @K@).",
        "@0B@The count starts again if you do not drop before @RESETDAY@."}},
      {"DROP2.CMT",
       {"@0C@Drop number @D@. The last one was on @LASTDROP@.",
        "@0F@Hanging up without a log-off keeps a node busy for the next caller.",
        "@0A@At drop @L@ the account is disabled. The count resets on @RESETDAY@."}},
      {"DROP3.CMT",
       {"@4F@ Drop number @D@: your account has been moved to the TWIT profile. @0E@",
        "@0F@Your previous drop was on @LASTDROP@. Drop @L@ disables the account.",
        "@0B@Leave with G)oodbye until @RESETDAY@ and the count starts again."}},
      {"LOGOFF.IMP",
       {"Your call dropped carrier. Please log off with G)oodbye next time."}},
  };
  // Stops at the first file that cannot be written; files written before it stay in place.
  for (const auto& f : files) {
    if (!WriteText(programDir + f.name, f.lines)) {
      problem = "cannot write " + programDir + f.name;
      return false;
    }
  }
  return true;
}

bool WriteDemoBoard(const std::string& programDir, const BoardSettings& settings,
                    std::string& problem) {
  // The config is written first, then the profiles, then the notices; the && stops at the first
  // failure and leaves that step's text in problem.
  return WriteBoardConfig(programDir, settings, problem) &&
         AddProfiles(programDir, DemoProfiles(), problem) && WriteNoticeFiles(programDir, problem);
}

}  // namespace tal::demo
