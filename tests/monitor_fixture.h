// Shared set-up of the monitor's whole-program tests: a program directory
// installed the way a sysop installs it, a simulated BBS installation beside
// it, and readers for what a run leaves behind.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "data/config.h"
#include "data/records.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "dos/strings.h"
#include "tests/drop_table_fixture.h"
#include "tests/testkit/testkit.h"
#include "tools/simbbs/sim_io.h"
#include "tools/simbbs/simbbs.h"

namespace tal::monitortest {

using droptest::Keys;

// Result of one RunMonitor call; exitCode keeps -1 only if it is never assigned, and RunMonitor
// always assigns it.
struct RunOutput {
  int exitCode = -1;
  std::vector<std::string> lines;  // standard output, one status line each
  std::string err;                 // standard error as it stands
};

// Snapshot taken after a run by DropRecords, so a test can check the drop table and both of its
// indexes together.
struct DropState {
  std::vector<std::string> records;  // DROPUSER.DBF record strings in order
  Keys names;                        // DROPUSER.NDX in key order
  Keys counts;                       // DRPCOUNT.NDX in key order
};

// One action entry of a profile record.
struct Entry {
  // Copied in this order into one drop slot of a profile by SetProfile.
  std::string header, comment, message, profile;
};

// Lets a braced list of strings stand as a vector inside EXPECT_EQ without writing out the type.
inline std::vector<std::string> Lines(std::vector<std::string> lines) { return lines; }

// The day number right-aligned in five characters, the width of the date in a drop record string;
// with one leading blank and a 25-character name, the two-digit count starts at offset 1 + 25 + 5
// = 31.
inline std::string Day5(int day) { return RightAligned(day, 5); }
// Today's date text turned into the day number that drop records store.
inline int Today() { return DateToNum(DateText()); }

using simbbs::io::SplitCrLf;

// The time of day at the start of a log line becomes "hh:mm".
inline std::vector<std::string> Mask(std::vector<std::string> lines) {
  // Anchored at the start of a line, so only a leading time is replaced and log lines compare
  // equal whatever the clock shows.
  static const std::regex time("^[0-2][0-9]:[0-5][0-9]");
  for (std::string& line : lines) line = std::regex_replace(line, time, "hh:mm");
  return lines;
}

// The installed program directory, made once per test program.
inline const std::string& InstalledTemplate() {
  // Static locals: the directory is made and installed on the first call only, and every later
  // test copies the same one; the EXPECT below reports a failed install in each test that uses it.
  static testkit::TempDir dir;
  static bool installed = testkit::InstallProgramDir(dir.path());
  EXPECT_TRUE(installed);
  return dir.path();
}

class MonitorFixture : public ::testing::Test {
 public:
  // Paths are joined by plain concatenation, as in prog() + "TALLIVOS".
  const std::string& prog() const { return prog_->path(); }
  const std::string& wc() const { return wc_->path(); }

  // A fresh program directory and installation (for table-driven cases).
  void Reset() {
    // Assigning new TempDirs destroys the previous ones, so each Reset starts from empty
    // directories.
    prog_ = std::make_unique<testkit::TempDir>();
    wc_ = std::make_unique<testkit::TempDir>();
    start_ = std::make_unique<testkit::TempDir>();
    std::filesystem::copy(InstalledTemplate(), prog(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    simbbs::InstallOptions options;
    // Twelve nodes, more than the eight the concurrency tests run at once.
    options.nodes = 12;
    ASSERT_TRUE(simbbs::CreateInstallation(wc(), options).ok());
    // Stands in for the bulletin generator: notes each start and its
    // arguments.
    ASSERT_TRUE(testkit::WriteFile(prog() + "TALBOARD",
                                   "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/TALBOARD.RUN\"\n"));
    chmod((prog() + "TALBOARD").c_str(), 0755);
    // Comes after the installation because the default config is built from the wc() path.
    SetConfig(MakeDefaultConfig(wc()));
    SetProfile("NORMAL", 0, 0, {});
  }

  void SetUp() override { Reset(); }

  // A copy of the cached record; change it and hand it to SetConfig, which writes it out and
  // replaces the cache.
  ConfigRecord Config() const { return config_; }
  void SetConfig(const ConfigRecord& config) {
    config_ = config;
    ASSERT_TRUE(WriteConfig(prog(), config));
  }

  void Call(int node, const std::string& name, bool drop = true, simbbs::CallOptions options = {}) {
    // options is taken by value, so the drop argument always overrides whatever the caller put in
    // options.drop.
    options.drop = drop;
    ASSERT_TRUE(simbbs::SimulateCall(wc(), node, name, options).ok());
  }

  // Runs the installed TALLIVOS with WCNODEID = node ("" leaves it unset).
  RunOutput RunMonitor(const std::string& node,
                       const std::map<std::string, std::string>& env = {}) {
    testkit::RunOptions options;
    // The monitor starts in its own empty directory, apart from both prog() and wc().
    options.cwd = start_->path();
    options.env = env;
    if (node.empty()) {
      options.unsetEnv.push_back("WCNODEID");
    } else {
      // Set after copying env, so the node argument wins over any WCNODEID in env.
      options.env["WCNODEID"] = node;
    }
    testkit::RunResult r = testkit::Run({prog() + "TALLIVOS"}, options);
    RunOutput out;
    out.exitCode = r.exitCode;
    out.err = r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    size_t from = 0;
    // Each '\n' ends a line and is dropped; any text after the last one is left out of lines and
    // flagged by the check below.
    for (size_t end; (end = r.out.find('\n', from)) != std::string::npos; from = end + 1) {
      out.lines.push_back(r.out.substr(from, end - from));
    }
    EXPECT_EQ(from, r.out.size()) << "output ends without a line end";
    // No exchange file outlives a run.
    for (const auto& area : std::filesystem::directory_iterator(wc() + "WCWORK")) {
      for (const char* name : {"KEMBRIX3.NAM", "KEMBRIX3.TXT", "KEMBRIX2.TXT"}) {
        EXPECT_FALSE(testkit::Exists(area.path().string() + "/" + name)) << area.path() << name;
      }
    }
    return out;
  }

  std::vector<std::string> RunLog(const std::string& name) {
    return Mask(SplitCrLf(testkit::ReadFile(wc() + name)));
  }

  // Profile record: blank flag, name, D and L as two digits, 99 entries.
  void SetProfile(const std::string& name, int deleteAt, int disableAt,
                  const std::map<int, Entry>& entries) {
    ProfileRecord record = ProfileRecord::New(name);
    // Both thresholds go through the drop count field helper, so they are stored as two digits.
    record.deleteAt = DropRecord::DropCountField(deleteAt);
    record.disableAt = DropRecord::DropCountField(disableAt);
    for (const auto& [drop, e] : entries) {
      // Drop numbers are 1-based: drop 1 fills slot 0.
      record.drops[static_cast<size_t>(drop - 1)] = {e.header, e.comment, e.message, e.profile};
    }
    Table table;
    Index index;
    ASSERT_EQ(TableOpen(table, prog() + "TALLIVOS.DBF", kOpenSingle), 0);
    // Guards against a table whose record length differs from what Compose produces.
    ASSERT_EQ(table.RecordLength(), static_cast<int>(kProfileRecordLength));
    ASSERT_EQ(IndexOpen(index, prog() + "TALLIVOS.NDX", kOpenSingle), 0);
    std::int32_t number = 0;
    // A miss leaves number at 0 for the write; the key is added only when the second look-up still
    // misses, so rewriting an existing profile adds no second key.
    if (IndexLocate(index, record.Key(), kLocateExact, number) != 0) number = 0;
    ASSERT_EQ(RecordWrite(table, number, record.Compose()), 0);
    if (IndexLocate(index, record.Key(), kLocateExact, number) != 0) {
      ASSERT_EQ(IndexAddKey(index, record.Key(), number), 0);
    }
    ASSERT_EQ(IndexClose(index), 0);
    ASSERT_EQ(TableClose(table, kCloseStrict), 0);
  }

  void AddDropRecordRaw(const std::string& record) { droptest::AddDropRecord(prog(), record); }

  // Builds the record through the field helpers so the date and count have the widths the table
  // expects.
  void AddDropRecord(const std::string& name, int day, int count) {
    DropRecord drop;
    drop.userName = name;
    drop.lastDrop = DropRecord::LastDropField(day);
    drop.dropCount = DropRecord::DropCountField(count);
    AddDropRecordRaw(drop.Compose());
  }

  static Keys ScanIndex(const std::string& path) { return droptest::ScanIndex(path); }

  DropState DropRecords() {
    DropState s;
    s.records = droptest::DropTableRecords(prog());
    s.names = ScanIndex(prog() + "DROPUSER.NDX");
    s.counts = ScanIndex(prog() + "DRPCOUNT.NDX");
    return s;
  }

  // The node number is used directly as the record number; false means the table would not open or
  // the read failed.
  bool ReadNodeMark(int node, std::string& mark) {
    Table table;
    if (TableOpen(table, prog() + "NODEMARK.DBF", kOpenSingle) != 0) return false;
    bool ok = RecordRead(table, node, mark) == 0;
    TableClose(table, kCloseStrict);
    return ok;
  }

  int NodeMarkCount() {
    Table table;
    if (TableOpen(table, prog() + "NODEMARK.DBF", kOpenSingle) != 0) return -1;
    // -1 above tells a missing table apart from an empty one.
    int count = table.RecordCount();
    TableClose(table, kCloseStrict);
    return count;
  }

  std::vector<simbbs::JournalEntry> Journal() {
    std::vector<simbbs::JournalEntry> journal;
    EXPECT_TRUE(simbbs::ReadJournal(wc(), journal).ok());
    return journal;
  }

  std::vector<simbbs::PostedMessage> Messages() {
    std::vector<simbbs::PostedMessage> messages;
    EXPECT_TRUE(simbbs::ReadMessages(wc(), messages).ok());
    return messages;
  }

  std::vector<std::string> TalboardCalls() {
    std::vector<std::string> calls;
    std::string text = testkit::ReadFile(prog() + "TALBOARD.RUN");
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
      calls.push_back(text.substr(from, end - from));
    }
    return calls;
  }

  void SetUserField(const std::string& name, int field, const std::string& value) {
    std::vector<simbbs::User> users;
    ASSERT_TRUE(simbbs::ReadUsers(wc(), users).ok());
    bool found = false;
    for (simbbs::User& user : users) {
      // Field 2 is compared with the name; every matching user is changed, not just the first, and
      // the test fails if none matches.
      if (user.field(2) == name) {
        user.field(field) = value;
        found = true;
      }
    }
    ASSERT_TRUE(found) << name;
    ASSERT_TRUE(simbbs::WriteUsers(wc(), users).ok());
  }

  simbbs::User User(const std::string& name) {
    std::optional<simbbs::User> user = simbbs::FindUser(wc(), name);
    EXPECT_TRUE(user.has_value()) << name;
    // After recording the failure, a default User is returned so the caller can go on.
    return user ? *user : simbbs::User{};
  }

 private:
  // start_ is only the working directory handed to RunMonitor.
  std::unique_ptr<testkit::TempDir> prog_, wc_, start_;
  ConfigRecord config_;
};

}  // namespace tal::monitortest
