// simbbs: builds and drives a simulated Wildcat installation from a shell.
// Each subcommand is a thin call of the library in simbbs.h.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/simbbs/simbbs.h"

namespace {

using namespace tal::simbbs;

constexpr const char* kUsage =
    "usage: simbbs create DIR [--nodes N] [--no-standins]\n"
    "       simbbs call DIR NODE NAME --drop|--logoff [--time HH:MM]\n"
    "       simbbs caller DIR NODE NAME            (set the node's caller only)\n"
    "       simbbs log DIR NODE TEXT               (append one line to ACTIVITY.nnn)\n"
    "       simbbs adduser DIR NAME [--profile P] [--conference C] [--number N]\n"
    "                               [--alias A] [--disabled]\n"
    "       simbbs force DIR KEMBRIX3|KEMBRIX2 CODE|SIGNAL:n\n"
    "       simbbs show DIR\n"
    "       simbbs journal DIR\n"
    "       simbbs messages DIR\n";

// Exit code 2 marks a bad command line. Fail returns 1 when the library reports an error, so a
// script can tell the two cases apart.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Fail(const Status& s) {
  std::fprintf(stderr, "simbbs: %s\n", s.error.c_str());
  return 1;
}

// Accepts only a non-empty string that from_chars consumes completely: "12" passes, while "12x", "
// 12" and "" fail. A leading minus is accepted, a leading plus is not.
bool ToLong(const std::string& text, long& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ToInt(const std::string& text, int& value) {
  long v = 0;
  // The range is fixed at -32768..32767 whatever the platform's int width, so "40000" is rejected
  // even where int could hold it.
  if (!ToLong(text, v) || v < -32768 || v > 32767) return false;
  value = static_cast<int>(v);
  return true;
}

// Bytes made visible: CR and LF as \r and \n, other control bytes as \xNN.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (const char& byte : bytes) {
    unsigned char c = static_cast<unsigned char>(byte);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
      // After each LF except the final byte, a line break and eight blanks continue the dump under
      // the indentation Journal prints. For example "A\r\nB" shows as "A\r\n" and then "        B"
      // on the next line.
      if (&byte != &bytes.back()) out += "\n        ";
    } else if (c < 32 || c == 127) {
      char buf[8];
      // TAB (9) becomes "\x09" and DEL becomes "\x7F". Bytes 128 and above are copied unchanged.
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int Create(const std::vector<std::string>& a) {
  // a[0] is DIR; the options after it may come in any order, and anything unrecognised leads to
  // Usage.
  if (a.size() < 1) return Usage();
  InstallOptions options;
  for (std::size_t i = 1; i < a.size(); ++i) {
    // The value is parsed straight into options.nodes. It is skipped by ++i only when parsing
    // succeeded; a missing or non-numeric value falls through to Usage.
    if (a[i] == "--nodes" && i + 1 < a.size() && ToInt(a[i + 1], options.nodes)) {
      ++i;
    } else if (a[i] == "--no-standins") {
      options.standIns = false;
    } else {
      return Usage();
    }
  }
  if (Status s = CreateInstallation(a[0], options); !s) return Fail(s);
  return 0;
}

int Call(const std::vector<std::string>& a) {
  int node = 0;
  // The arguments are DIR NODE NAME followed by options, so size 4 demands at least one option.
  // When both --drop and --logoff appear, the last one wins.
  if (a.size() < 4 || !ToInt(a[1], node)) return Usage();
  CallOptions options;
  bool ending = false;
  for (std::size_t i = 3; i < a.size(); ++i) {
    if (a[i] == "--drop" || a[i] == "--logoff") {
      options.drop = a[i] == "--drop";
      ending = true;
    } else if (a[i] == "--time" && i + 1 < a.size()) {
      // The text is passed on unchecked, so the library decides what it accepts.
      options.time = a[++i];
    } else {
      return Usage();
    }
  }
  // The call must say how it ends; --time alone is not enough.
  if (!ending) return Usage();
  if (Status s = SimulateCall(a[0], node, a[2], options); !s) return Fail(s);
  return 0;
}

int Caller(const std::vector<std::string>& a) {
  int node = 0;
  if (a.size() != 3 || !ToInt(a[1], node)) return Usage();
  if (Status s = SetNodeCaller(a[0], node, a[2]); !s) return Fail(s);
  return 0;
}

int Log(const std::vector<std::string>& a) {
  int node = 0;
  if (a.size() != 3 || !ToInt(a[1], node)) return Usage();
  // CR LF is appended so that TEXT becomes exactly one activity-log line.
  if (Status s = AppendActivity(a[0], node, a[2] + "\r\n"); !s) return Fail(s);
  return 0;
}

int AddUserCommand(const std::vector<std::string>& a) {
  if (a.size() < 2) return Usage();
  NewUser newUser;
  newUser.name = a[1];
  for (std::size_t i = 2; i < a.size(); ++i) {
    bool more = i + 1 < a.size();
    if (a[i] == "--profile" && more) {
      newUser.profile = a[++i];
    } else if (a[i] == "--conference" && more && ToInt(a[i + 1], newUser.conference)) {
      ++i;
    } else if (a[i] == "--number" && more && ToLong(a[i + 1], newUser.number) && newUser.number > 0) {
      ++i;
    } else if (a[i] == "--alias" && more) {
      newUser.alias = a[++i];
    } else if (a[i] == "--disabled") {
      newUser.disabled = true;
    } else {
      return Usage();
    }
  }
  long number = 0;
  if (Status s = AddUser(a[0], newUser, &number); !s) return Fail(s);
  // Prints the record number AddUser actually used, so a script can pick up a chosen number.
  std::printf("%ld\n", number);
  return 0;
}

int Force(const std::vector<std::string>& a) {
  if (a.size() != 3) return Usage();
  Utility utility;
  if (a[1] == "KEMBRIX3") {
    utility = Utility::Kembrix3;
  } else if (a[1] == "KEMBRIX2") {
    utility = Utility::Kembrix2;
  } else {
    return Usage();
  }
  int value = 0;
  Status s;
  // rfind at position 0 tests for the prefix, and substr(7) skips "SIGNAL:". "SIGNAL:9" forces
  // signal 9, while a bare "3" forces exit code 3.
  if (a[2].rfind("SIGNAL:", 0) == 0 && ToInt(a[2].substr(7), value)) {
    s = ForceNextSignal(a[0], utility, value);
  } else if (ToInt(a[2], value)) {
    s = ForceNextExit(a[0], utility, value);
  } else {
    return Usage();
  }
  return s ? 0 : Fail(s);
}

int Show(const std::vector<std::string>& a) {
  if (a.size() != 1) return Usage();
  // Describe returns plain text with no Status, so show always exits 0.
  std::fputs(Describe(a[0]).c_str(), stdout);
  return 0;
}

int Journal(const std::vector<std::string>& a) {
  if (a.size() != 1) return Usage();
  std::vector<JournalEntry> calls;
  if (Status s = ReadJournal(a[0], calls); !s) return Fail(s);
  int n = 0;
  for (const JournalEntry& e : calls) {
    // Entries are numbered from 1, with indented cwd and exit lines. Exchange files print in name
    // order because std::map keeps its keys sorted.
    std::printf("#%d %s \"%s\"\n    cwd  %s\n    exit %d%s\n", ++n, e.program.c_str(), e.tail.c_str(),
                e.cwd.c_str(), e.exitCode, e.forced ? " (forced)" : "");
    for (const auto& [name, bytes] : e.exchange) {
      std::printf("    %s:\n        %s\n", name.c_str(), Visible(bytes).c_str());
    }
  }
  return 0;
}

int Messages(const std::vector<std::string>& a) {
  if (a.size() != 1) return Usage();
  std::vector<PostedMessage> messages;
  if (Status s = ReadMessages(a[0], messages); !s) return Fail(s);
  int n = 0;
  for (const PostedMessage& m : messages) {
    std::printf("#%d conference %d\n", ++n, m.conference);
    int line = 0;
    // Lines are numbered from 1 within each message, right-aligned in two columns.
    for (const std::string& text : m.lines) std::printf("  %2d  %s\n", ++line, text.c_str());
  }
  return 0;
}

}  // namespace

// Dispatches on argv[1] and hands over the remaining arguments. An unknown or missing subcommand
// prints the usage text and returns 2.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "create") return Create(args);
  if (command == "call") return Call(args);
  if (command == "caller") return Caller(args);
  if (command == "log") return Log(args);
  if (command == "adduser") return AddUserCommand(args);
  if (command == "force") return Force(args);
  if (command == "show") return Show(args);
  if (command == "journal") return Journal(args);
  if (command == "messages") return Messages(args);
  return Usage();
}
