// libFuzzer target: the whole of TALSETUP, from loading the configuration
// through the main menu and every screen behind it, driven in-process on the
// memory back-end by random keys, mouse presses and pastes, on a simulated
// Wildcat installation.
//
// The input: the first byte chooses the table mode (bit 0 set: network, the
// configuration's network field "Y", open mode 16; clear: single-user, "N").
// The rest is a script of at most kMaxEvents events, each starting with one
// byte:
//   0x01-0x7F  that key code: Ctrl-letters, Backspace 8, Tab 9, Enter 13,
//              Escape 27, the printable characters
//   0x80-0x9F  an extended key of kNamedKeys; 0xA0-0xBF the same with Shift
//   0xC0-0xDF  a mouse press and its release at (row, col) from the next two
//              bytes (1-25, 1-80): the left button, from 0xD8 the right one,
//              from 0xDC the middle one
//   0xE0-0xEF  a bracketed paste of the next (byte % 32 + 1) bytes
//   0xF0-0xFF  the code page 437 character 128 + (next byte % 128)
//   0x00       the next (byte % 16 + 1) bytes as a terminal sends them
//
// Between two events, once the program waits for the next one, and once
// more after the program has ended, it checks:
// - DROPUSER.DBF against DROPUSER.NDX and DRPCOUNT.NDX: every live record has
//   its name key and its count key, no key points anywhere else, the live
//   names are unique; TALLIVOS.DBF against TALLIVOS.NDX: every record has its
//   profile key and no other, the profiles are unique (the table layer reads
//   them in the shared mode, from the disk);
// - that none of these files is locked while the program waits;
// - TALLIVOS.CFG: byte for byte as it was, or a valid configuration.
// When the script has run out the last wait hangs the line up (SIGHUP as the
// memory back-end's RequestEnd): every key read then says so and every
// screen must leave, so that RunSetup returns (a hang means it did not).
// After it: no message window and no file descriptor left open and, unless
// the run failed, no file of the program's own work (a re-index's backup or
// new files, a save's scratch file) left in the program directory.
//
// With FUZZ_SETUP_SHOW set in the environment, the page is written to
// stderr at every wait, to follow what an input does.
//
// The program directory and the installation are made once per process in
// a folder under /dev/shm (fsync is free there); each input starts from a
// copy of the program directory's files as they were made.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/input.h"
#include "console/keys.h"
#include "console/mouse.h"
#include "console/screen.h"
#include "data/config.h"
#include "data/records.h"
#include "data/tables.h"
#include "dbase/dbase.h"
#include "dos/dates.h"
#include "dos/files.h"
#include "editor/edit_text.h"
#include "setup/app.h"
#include "setup/program.h"
#include "setup/startup.h"
#include "tools/simbbs/simbbs.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxEvents = 300;

// Every extended key TALSETUP and its editor react to.
constexpr int kNamedKeys[32] = {
    tal::key::kUp,       tal::key::kDown,      tal::key::kLeft,     tal::key::kRight,
    tal::key::kHome,     tal::key::kEnd,       tal::key::kPgUp,     tal::key::kPgDn,
    tal::key::kIns,      tal::key::kDel,       tal::key::kF1,       tal::key::kF2,
    tal::key::kF3,       tal::key::kF4,        tal::key::kF5,       tal::key::kShiftTab,
    tal::key::kCtrlLeft, tal::key::kCtrlRight, tal::key::kCtrlHome, tal::key::kCtrlEnd,
    tal::key::kCtrlPgUp, tal::key::kCtrlPgDn,  tal::key::kCtrlUp,   tal::key::kCtrlDown,
    tal::key::kCtrlIns,  tal::key::kCtrlDel,   tal::key::kAltC,     tal::key::kAltR,
    tal::editor::kAltPasteKey, '.' /* with Shift: Shift-Del */, tal::key::kEnter, tal::key::kEscape,
};

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "fuzz_setup: %s\n", what.c_str());
  std::abort();
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fault("cannot write " + path);
}

// The files the program directory starts every input with.
struct Fixture {
  std::string root;  // the folder of both, ends in "/"
  std::string prog;  // the program directory, ends in "/"
  std::string wc;    // the Wildcat directory, ends in "/"
  std::map<std::string, std::string> files;  // name -> bytes, TALLIVOS.CFG apart
  std::string config[2];                      // TALLIVOS.CFG: single-user, network
};

Fixture* fixture = nullptr;

void RemoveFixture() {
  if (fixture == nullptr) return;
  std::error_code ec;
  fs::remove_all(fixture->root, ec);
}

void AddDrop(tal::Table& table, tal::Index& names, tal::Index& counts, const std::string& name,
             long day, int count) {
  tal::DropRecord drop{tal::kLiveFlag, name, tal::DropRecord::LastDropField(day),
                       tal::DropRecord::DropCountField(count)};
  std::int32_t number = 0;
  if (tal::RecordWrite(table, number, drop.Compose()) != tal::kDbOk ||
      tal::IndexAddKey(names, drop.NameKey(), number) != tal::kDbOk ||
      tal::IndexAddKey(counts, drop.CountKey(), number) != tal::kDbOk) {
    Fault("cannot add the drop record of " + name);
  }
}

// Thirteen callers (a full page and more; two of them last dropped long
// ago, so that a re-index leaves them out) and a record deleted the way the
// user list deletes one.
void WriteDrops(const std::string& prog) {
  tal::Table table;
  tal::Index names, counts;
  if (tal::TableOpen(table, prog + "DROPUSER.DBF", tal::kOpenSingle) != tal::kDbOk ||
      tal::IndexOpen(names, prog + "DROPUSER.NDX", tal::kOpenSingle) != tal::kDbOk ||
      tal::IndexOpen(counts, prog + "DRPCOUNT.NDX", tal::kOpenSingle) != tal::kDbOk) {
    Fault("cannot open the drop table");
  }
  const long today = tal::DateToNum(tal::DateText());
  const char* callers[] = {"ALICE WONG",  "BOB MARTIN",  "CAROL DIAZ",
                           "DAVE O'BRIEN", "FREDERICK WILLIAMSON-BOYD", "GREG HOLT",
                           "HANNA BERG",  "IVAN PETROV", "JUDY KOWALSKI",
                           "KARL NIELSEN", "LENA STROM",  "MIKE ADAMS", "NORA QUINN"};
  int n = 0;
  for (const char* name : callers) {
    const long day = n == 3 || n == 9 ? today - 400 : today - n;
    AddDrop(table, names, counts, name, day, n % 9 + 1);
    ++n;
  }
  tal::DropRecord removed;
  removed.MarkDeleted();
  std::int32_t number = 0;
  if (tal::RecordWrite(table, number, removed.Compose()) != tal::kDbOk ||
      tal::IndexClose(names) != tal::kDbOk || tal::IndexClose(counts) != tal::kDbOk ||
      tal::TableClose(table, tal::kCloseStrict) != tal::kDbOk) {
    Fault("cannot write the drop table");
  }
}

// NORMAL set up with some entries; TWIT as dBASE leaves a deleted record
// (the mark on, the key still in the index), which the editor makes live
// again.
void WriteProfiles(const std::string& prog) {
  tal::Table table;
  tal::Index index;
  if (tal::TableOpen(table, prog + "TALLIVOS.DBF", tal::kOpenSingle) != tal::kDbOk ||
      tal::IndexOpen(index, prog + "TALLIVOS.NDX", tal::kOpenSingle) != tal::kDbOk) {
    Fault("cannot open the profile table");
  }
  tal::ProfileRecord normal = tal::ProfileRecord::New("NORMAL");
  normal.deleteAt = "05";
  normal.disableAt = "03";
  normal.drops[0] = tal::ActionEntry{"WELCOME", "N/A", "", ""};
  normal.drops[1] = tal::ActionEntry{"WELCOME", "WARN1", "BYE", ""};
  normal.drops[2] = tal::ActionEntry{"", "WARN1", "BYE", "TWIT"};
  tal::ProfileRecord twit = tal::ProfileRecord::New("TWIT");
  twit.flag = tal::kDeletedFlag;
  twit.drops[0] = tal::ActionEntry{"LONG", "", "", "NEW"};
  for (const tal::ProfileRecord* record : {&normal, &twit}) {
    std::int32_t number = 0;
    if (tal::RecordWrite(table, number, record->Compose()) != tal::kDbOk ||
        tal::IndexAddKey(index, record->Key(), number) != tal::kDbOk) {
      Fault("cannot add a profile record");
    }
  }
  if (tal::IndexClose(index) != tal::kDbOk || tal::TableClose(table, tal::kCloseStrict) != tal::kDbOk) {
    Fault("cannot write the profile table");
  }
}

void MakeFixture() {
  fixture = new Fixture;
  Fixture& fx = *fixture;
  // fsync costs nothing on a memory file system: the program syncs every
  // change it makes.
  std::string base = "/dev/shm";
  if (::access(base.c_str(), W_OK) != 0) base = fs::temp_directory_path().string();
  std::string pattern = base + "/tal_fuzz_setup.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) Fault("cannot make a folder under " + base);
  fx.root = pattern + "/";
  std::atexit(RemoveFixture);
  fx.prog = fx.root + "prog/";
  fx.wc = fx.root + "wc/";
  fs::create_directories(fx.prog);

  tal::simbbs::InstallOptions options;
  options.standIns = false;
  if (const tal::simbbs::Status s = tal::simbbs::CreateInstallation(fx.wc, options); !s.ok()) {
    Fault("cannot make the installation: " + s.error);
  }
  // The configuration editor's look-up of the sysop: the real stand-in,
  // started without the leak check at its exit (it is built with the
  // sanitizers too), which would cost more than its work on every save.
  // TALBOARD (menu item 1) and the viewer (F2 in the picker) are missing on
  // purpose: their starts fail at once and the program goes on.
  const std::string standIn = fx.wc + "KEMBRIX3.EXE";
  WriteBytes(standIn, std::string("#!/bin/sh\nASAN_OPTIONS=detect_leaks=0 exec ") + TAL_KEMBRIX3_STANDIN +
                          " \"$@\"\n");
  fs::permissions(standIn, fs::perms::owner_all);

  std::string file;
  int status = 0;
  if (!tal::tables::WriteDelivered(fx.prog, file, status)) {
    Fault("cannot write " + file + ": status " + std::to_string(status));
  }
  WriteDrops(fx.prog);
  WriteProfiles(fx.prog);
  WriteBytes(fx.prog + "WELCOME.HDR", "Welcome back!\r\n\r\nYou dropped carrier last time.\r\n");
  WriteBytes(fx.prog + "WARN1.CMT", "Please log off with G.\r\n");
  WriteBytes(fx.prog + "BYE.IMP", "Your account has been reviewed.\r\n\tThe sysop\r\n");
  std::string longText;
  for (int line = 1; line <= 40; ++line) longText += "Line " + std::to_string(line) + " of a long header\r\n";
  WriteBytes(fx.prog + "LONG.HDR", longText);
  // Text a hang-up left beside WARN1.CMT, offered when it is opened next.
  WriteBytes(fx.prog + "WARN1.CMT.RCV", "Please log off with G, or else.\r\n");

  for (const auto& entry : fs::directory_iterator(fx.prog)) {
    fx.files[entry.path().filename().string()] = ReadBytes(entry.path().string());
  }
  for (const int network : {0, 1}) {
    tal::ConfigRecord config = tal::MakeDefaultConfig(fx.wc);
    config.networkMode = network != 0 ? "Y" : "N";
    config.viewerPath = fx.wc + "NOVIEWER.EXE";
    if (!tal::WriteConfig(fx.prog, config)) Fault("cannot write the configuration");
    fx.config[network] = ReadBytes(fx.prog + tal::kConfigFileName);
  }
}

// The program directory as it was made, with the configuration of the mode.
void Restore(const Fixture& fx, bool network) {
  for (const auto& entry : fs::directory_iterator(fx.prog)) {
    const std::string name = entry.path().filename().string();
    if (name != tal::kConfigFileName && fx.files.count(name) == 0) fs::remove_all(entry.path());
  }
  for (const auto& [name, bytes] : fx.files) WriteBytes(fx.prog + name, bytes);
  WriteBytes(fx.prog + tal::kConfigFileName, fx.config[network ? 1 : 0]);
  // The stand-in's journal of its calls would only grow.
  std::error_code ec;
  fs::remove(fx.wc + "SIMJOURN.TXT", ec);
}

// ---------------------------------------------------------------------------
// The checks

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

constexpr const char* kTableFiles[] = {"DROPUSER.DBF", "DROPUSER.NDX", "DRPCOUNT.NDX",
                                       "TALLIVOS.DBF", "TALLIVOS.NDX", tal::kConfigFileName};

// The file's bytes ("" when it cannot be read); locked is set when some
// handle (of this process too: the layer's locks belong to open file
// descriptions) holds a lock on it.
std::string Probe(const std::string& path, bool& locked) {
  locked = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  locked = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  std::string bytes;
  char buffer[8192];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

// The files as the last full check found them: the same bytes agree again.
std::vector<std::string> lastChecked;

using Entry = std::pair<std::string, std::int32_t>;

std::vector<std::string> TableRecords(const std::string& path, std::size_t length) {
  tal::Table table;
  if (const int rc = tal::TableOpen(table, path, tal::kOpenShared); rc != tal::kDbOk) {
    Fault(path + " does not open: status " + std::to_string(rc));
  }
  std::vector<std::string> records;
  for (std::int32_t n = 1; n <= table.RecordCount(); ++n) {
    std::string record;
    if (const int rc = tal::RecordRead(table, n, record); rc != tal::kDbOk) {
      Fault(path + " record " + std::to_string(n) + " does not read: status " + std::to_string(rc));
    }
    if (record.size() != length || (record[0] != tal::kLiveFlag && record[0] != tal::kDeletedFlag)) {
      Fault(path + " record " + std::to_string(n) + " is damaged");
    }
    records.push_back(std::move(record));
  }
  tal::TableClose(table, tal::kCloseAbandon);
  return records;
}

// The index's keys with their record numbers in index order. No walk may be
// longer than the table has records.
std::vector<Entry> IndexEntries(const std::string& path, std::size_t keyLength, std::size_t most) {
  tal::Index index;
  if (const int rc = tal::IndexOpen(index, path, tal::kOpenShared); rc != tal::kDbOk) {
    Fault(path + " does not open: status " + std::to_string(rc));
  }
  if (index.KeyLength() != static_cast<int>(keyLength)) Fault(path + " has the wrong key length");
  std::vector<Entry> entries;
  std::int32_t number = 0;
  int rc = tal::IndexLocate(index, "", tal::kLocateFirst, number);
  for (; rc == tal::kDbOk; rc = tal::IndexLocate(index, "", tal::kLocateNext, number)) {
    entries.emplace_back(index.CurrentKey(), number);
    if (entries.size() > most) Fault(path + " holds more keys than its table has records");
  }
  if (rc != tal::kDbEndOfIndex) Fault(path + " walk ends with status " + std::to_string(rc));
  tal::IndexClose(index);
  return entries;
}

std::string Show(const std::vector<Entry>& entries) {
  std::string text;
  for (const auto& [key, number] : entries) text += "\n  [" + key + "] -> " + std::to_string(number);
  return text;
}

void Agree(const std::string& path, std::vector<Entry> expected, const std::vector<Entry>& found) {
  std::sort(expected.begin(), expected.end());
  if (found != expected) Fault(path + " disagrees with its table; expected" + Show(expected) + "\nfound" + Show(found));
}

void Unique(const std::string& path, std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  const auto twice = std::adjacent_find(keys.begin(), keys.end());
  if (twice != keys.end()) Fault(path + " holds two records for [" + *twice + "]");
}

void CheckDropTable(const std::string& prog) {
  const std::vector<std::string> records = TableRecords(prog + "DROPUSER.DBF", tal::kDropRecordLength);
  std::vector<Entry> names, counts;
  std::vector<std::string> live;
  for (std::size_t i = 0; i < records.size(); ++i) {
    tal::DropRecord drop;
    tal::DropRecord::Parse(records[i], drop);
    if (drop.Deleted()) continue;
    const auto number = static_cast<std::int32_t>(i + 1);
    names.emplace_back(drop.NameKey(), number);
    counts.emplace_back(drop.CountKey(), number);
    live.push_back(drop.NameKey());
  }
  Unique(prog + "DROPUSER.DBF", live);
  Agree(prog + "DROPUSER.NDX", names,
        IndexEntries(prog + "DROPUSER.NDX", tal::kDropNameKeyLength, records.size()));
  Agree(prog + "DRPCOUNT.NDX", counts,
        IndexEntries(prog + "DRPCOUNT.NDX", tal::kDropCountKeyLength, records.size()));
}

// A record with the deletion mark keeps its key, as dBASE keeps it.
void CheckProfileTable(const std::string& prog) {
  const std::vector<std::string> records = TableRecords(prog + "TALLIVOS.DBF", tal::kProfileRecordLength);
  std::vector<Entry> keys;
  std::vector<std::string> profiles;
  for (std::size_t i = 0; i < records.size(); ++i) {
    tal::ProfileRecord profile;
    tal::ProfileRecord::Parse(records[i], profile);
    keys.emplace_back(profile.Key(), static_cast<std::int32_t>(i + 1));
    profiles.push_back(profile.Key());
  }
  Unique(prog + "TALLIVOS.DBF", profiles);
  Agree(prog + "TALLIVOS.NDX", keys,
        IndexEntries(prog + "TALLIVOS.NDX", tal::kProfileKeyLength, records.size()));
}

void CheckConfig(const std::string& prog, const std::string& original) {
  const std::string bytes = ReadBytes(prog + tal::kConfigFileName);
  if (bytes == original) return;
  tal::ConfigRecord config;
  if (bytes.size() != tal::kConfigRecordSize || !tal::ReadConfig(prog, config) || !tal::ConfigValid(config)) {
    Fault("TALLIVOS.CFG is neither the one written before nor a valid configuration");
  }
}

// Everything above; the layer's error number as it was found, since the
// check runs while the program waits, in the middle of its work. The
// tables are looked at through the layer only when some file changed since
// the last look.
void Check(const Fixture& fx, bool network) {
  const int dosError = tal::DosErrorCode();
  std::vector<std::string> files;
  for (const char* name : kTableFiles) {
    bool locked = false;
    files.push_back(Probe(fx.prog + name, locked));
    if (locked) Fault(std::string(name) + " is locked while the program waits for a key");
  }
  if (files != lastChecked) {
    CheckDropTable(fx.prog);
    CheckProfileTable(fx.prog);
    CheckConfig(fx.prog, fx.config[network ? 1 : 0]);
    lastChecked = std::move(files);
  }
  tal::SetDosError(dosError);
}

// The page as the program shows it while it waits.
void ShowPage() {
  static const bool show = std::getenv("FUZZ_SETUP_SHOW") != nullptr;
  if (!show) return;
  std::fprintf(stderr, "----\n");
  for (int row = 1; row <= tal::kScreenRows; ++row) {
    std::string text = tal::ScreenRowText(row);
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '#';
    }
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

// After a run that did not fail, the program directory holds no file the
// program made for its own use on the way (a re-index's backup and new
// files, a save's scratch file): only the files it started with and the
// sysop's display files with their recovery files.
void CheckNoScratchFiles(const Fixture& fx) {
  for (const auto& entry : fs::directory_iterator(fx.prog)) {
    const std::string name = entry.path().filename().string();
    if (name == tal::kConfigFileName || fx.files.count(name) != 0) continue;
    const std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : "";
    if (extension == ".HDR" || extension == ".CMT" || extension == ".IMP" || extension == ".RCV") continue;
    Fault("the program left " + name + " behind");
  }
}

// ---------------------------------------------------------------------------
// The script

class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool More() const { return at_ < size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Bytes(std::size_t count) {
    count = std::min(count, size_ - at_);
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return bytes;
  }

  // Queues the next event.
  void QueueEvent() {
    const std::uint8_t op = Byte();
    if (op == 0) {
      tal::QueueInput(Bytes(Byte() % 16 + 1));
    } else if (op < 0x80) {
      tal::QueueKey(op);
    } else if (op < 0xC0) {
      tal::QueueKey(kNamedKeys[op & 0x1F], op >= 0xA0 || kNamedKeys[op & 0x1F] == '.');
    } else if (op < 0xE0) {
      const int button = op < 0xD8 ? 1 : op < 0xDC ? 2 : 4;
      const int row = 1 + Byte() % tal::kScreenRows;
      const int col = 1 + Byte() % tal::kScreenCols;
      tal::QueueMouse(row, col, button);
      tal::QueueMouse(row, col, 0);
    } else if (op < 0xF0) {
      tal::QueueInput("\x1b[200~" + Bytes(Byte() % 32 + 1) + "\x1b[201~");
    } else {
      tal::QueueKey(128 + Byte() % 128);
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeFixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Fixture& fx = *fixture;
  const bool network = (data[0] & 1) != 0;
  Restore(fx, network);
  lastChecked.clear();

  tal::ClearInput();
  tal::ResetScreen();
  tal::ResetMouse();
  // The editor's paste buffer lives for a program run: each input is one.
  tal::editor::RunBlockLayer() = tal::editor::BlockLayer([] { tal::SoundBell(); });
  const int descriptors = OpenDescriptors();
  {
    tal::ConsoleSession console(tal::ConsoleRequest::kMemory);
    tal::SetupApp app(true);
    app.start = tal::RememberScreen();
    app.programDir = fx.prog;
    int mouse = 0;
    tal::MouseInit(mouse);
    tal::DrawTitleBand(app);

    const auto check = [&fx, network] {
      ShowPage();
      Check(fx, network);
    };
    Script script(data + 1, size - 1);
    for (std::size_t n = 0; n < kMaxEvents && script.More(); ++n) {
      tal::QueueWaitCall(check);
      script.QueueEvent();
    }
    tal::QueueWaitCall([&fx, network] {
      ShowPage();
      Check(fx, network);
      tal::RequestEnd(SIGHUP);
    });

    const tal::Outcome outcome = tal::RunSetup(app);
    tal::EndProgram(app, outcome);
    if (app.windows.Depth() != 0) Fault("a message window is still open after the program's end");
    if (outcome.state() != tal::Outcome::State::kFailed) CheckNoScratchFiles(fx);
    tal::ClearInput();
  }
  tal::ResetMouse();
  if (OpenDescriptors() != descriptors) Fault("the program left a file open");
  lastChecked.clear();
  Check(fx, network);
  return 0;
}
