#include "tools/simbbs/journal.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string_view>

#include "tools/simbbs/sim_io.h"

namespace tal::simbbs {
namespace {

// The length is the value's byte count in decimal, so a value holding blanks or line breaks needs
// no escaping; for example the name EXIT with the value "0" becomes "EXIT 1\n0\n".
void PutItem(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += ' ';
  out += std::to_string(value.size());
  out += '\n';
  out += value;
  out += '\n';
}

struct Item {
  std::string name;
  std::string value;
};

// Reads the next item at pos; returns false at the end or on damage
// (damaged is then set).
bool NextItem(std::string_view text, std::size_t& pos, Item& item, bool& damaged) {
  damaged = false;
  // Only an item boundary that falls exactly on the end of the text is a clean end; text that
  // stops partway through an item is marked as damage.
  if (pos >= text.size()) return false;
  std::size_t eol = text.find('\n', pos);
  std::size_t blank = text.find(' ', pos);
  if (eol == std::string_view::npos || blank == std::string_view::npos || blank > eol) {
    damaged = true;
    return false;
  }
  std::size_t length = 0;
  auto [end, ec] = std::from_chars(text.data() + blank + 1, text.data() + eol, length);
  // The length must be all digits up to the line end, and the value plus its closing LF must fit
  // in what remains. Traced on "EXIT 1\n0\n": eol is 6, the length is 1, two bytes remain after
  // eol and text[8] is the closing LF, so the value is "0" and pos moves to 9, the end.
  if (ec != std::errc() || end != text.data() + eol || length > text.size() - eol - 1 ||
      text.size() - eol - 1 - length < 1 || text[eol + 1 + length] != '\n') {
    damaged = true;
    return false;
  }
  item.name = std::string(text.substr(pos, blank - pos));
  item.value = std::string(text.substr(eol + 1, length));
  pos = eol + 1 + length + 1;
  return true;
}

bool ToInt(const std::string& text, int& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts a leading minus but no plus sign or blanks, and the whole text must be
  // consumed, so "12x" and "" both fail.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string ForcedPath(const std::string& dir, Utility utility) {
  return io::WithSlash(dir) + (utility == Utility::Kembrix3 ? "KEMBRIX3.NXT" : "KEMBRIX2.NXT");
}

}  // namespace

namespace journal {

std::string EncodeEntry(const JournalEntry& entry) {
  std::string out;
  PutItem(out, "PROGRAM", entry.program);
  PutItem(out, "TAIL", entry.tail);
  PutItem(out, "CWD", entry.cwd);
  for (const auto& [name, bytes] : entry.exchange) PutItem(out, "FILE:" + name, bytes);
  PutItem(out, "EXIT", std::to_string(entry.exitCode));
  PutItem(out, "FORCED", entry.forced ? "1" : "0");
  PutItem(out, "END", "");
  return out;
}

std::string EncodeMessage(const PostedMessage& message) {
  std::string out;
  PutItem(out, "CONFERENCE", std::to_string(message.conference));
  PutItem(out, "TEXT", message.text);
  PutItem(out, "END", "");
  return out;
}

std::optional<int> ClaimForced(const std::string& dir, Utility utility) {
  std::string path = ForcedPath(dir, utility);
  std::string claimed = path + "." + std::to_string(::getpid());
  // The rename fails when no request is pending, which gives nullopt; the process id keeps the
  // claimed names of concurrent callers apart. The claimed copy is deleted even when reading it
  // fails.
  if (std::rename(path.c_str(), claimed.c_str()) != 0) return std::nullopt;
  std::optional<std::string> text = io::ReadWhole(claimed);
  std::remove(claimed.c_str());
  if (!text) return std::nullopt;
  std::string value = io::Trim(*text);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  int code = 0;
  if (value.rfind("SIGNAL ", 0) == 0 && ToInt(value.substr(7), code) && code > 0 && code < 65) {
    return 256 + code;
  }
  if (ToInt(value, code) && code >= 0 && code <= 255) return code;
  return std::nullopt;
}

}  // namespace journal

std::string JournalPath(const std::string& wildcatDir) {
  return io::WithSlash(wildcatDir) + journal::kJournalName;
}

std::string MessagesPath(const std::string& wildcatDir) {
  return io::WithSlash(wildcatDir) + journal::kMessagesName;
}

const char* UtilityName(Utility utility) {
  return utility == Utility::Kembrix3 ? "KEMBRIX3.EXE" : "KEMBRIX2.EXE";
}

Status ForceNextExit(const std::string& wildcatDir, Utility utility, int code) {
  if (code < 0 || code > 255) return {"exit code out of range 0-255: " + std::to_string(code)};
  // WriteWhole replaces any pending request, so only the last one set before a call takes effect.
  // The accepted ranges match the ones ClaimForced takes back.
  return {io::WriteWhole(ForcedPath(wildcatDir, utility), std::to_string(code) + "\n")};
}

Status ForceNextSignal(const std::string& wildcatDir, Utility utility, int signo) {
  if (signo < 1 || signo > 64) return {"signal out of range 1-64: " + std::to_string(signo)};
  return {io::WriteWhole(ForcedPath(wildcatDir, utility), "SIGNAL " + std::to_string(signo) + "\n")};
}

Status ReadJournal(const std::string& wildcatDir, std::vector<JournalEntry>& out) {
  out.clear();
  std::string path = JournalPath(wildcatDir);
  std::optional<std::string> text = io::ReadWhole(path);
  // A missing journal reads as no calls, not as an error.
  if (!text) return {};
  std::size_t pos = 0;
  Item item;
  bool damaged = false;
  JournalEntry entry;
  // Items may come in any order within an entry, and only END commits the entry, so items after
  // the last END are not returned.
  while (NextItem(*text, pos, item, damaged)) {
    if (item.name == "PROGRAM") {
      entry.program = item.value;
    } else if (item.name == "TAIL") {
      entry.tail = item.value;
    } else if (item.name == "CWD") {
      entry.cwd = item.value;
    } else if (item.name.rfind("FILE:", 0) == 0) {
      entry.exchange[item.name.substr(5)] = item.value;
    } else if (item.name == "EXIT") {
      if (!ToInt(item.value, entry.exitCode)) return {"damaged exit code in " + path};
    } else if (item.name == "FORCED") {
      entry.forced = item.value == "1";
    } else if (item.name == "END") {
      out.push_back(std::move(entry));
      // The reset keeps moved-from strings or exchange entries from carrying over into the next
      // entry.
      entry = JournalEntry{};
    } else {
      return {"unknown item " + item.name + " in " + path};
    }
  }
  // Entries completed before the damage stay in out.
  if (damaged) return {"damaged journal " + path};
  return {};
}

Status ReadMessages(const std::string& wildcatDir, std::vector<PostedMessage>& out) {
  out.clear();
  std::string path = MessagesPath(wildcatDir);
  std::optional<std::string> text = io::ReadWhole(path);
  if (!text) return {};
  std::size_t pos = 0;
  Item item;
  bool damaged = false;
  PostedMessage message;
  while (NextItem(*text, pos, item, damaged)) {
    if (item.name == "CONFERENCE") {
      if (!ToInt(item.value, message.conference)) return {"damaged conference in " + path};
    } else if (item.name == "TEXT") {
      message.text = item.value;
      // lines splits the text at CR LF so single lines can be checked, while text keeps the exact
      // bytes.
      message.lines = io::SplitCrLf(item.value);
    } else if (item.name == "END") {
      out.push_back(std::move(message));
      message = PostedMessage{};
    } else {
      return {"unknown item " + item.name + " in " + path};
    }
  }
  if (damaged) return {"damaged message file " + path};
  return {};
}

}  // namespace tal::simbbs
