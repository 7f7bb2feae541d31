// talview FILE: shows a Wildcat display file (the bulletin, a USERnnnn.BBS
// notice) as a caller sees it. In a terminal the @-codes become colours, a
// cleared screen and key waits (Escape or Q at a wait ends the viewing);
// without a terminal the text is written out without its codes.
//
// talview /F ILE FILE: the same, in the form the setup program starts a
// viewer named PAGEVIEW.EXE with (the option's letters in any case), so that
// talview can stand in for it.
//
// --help and --version answer and end; any other word starting with "-"
// (but "-" alone, a file of that name) is refused as a wrong command line.
// "talview -- FILE" shows a file whose name starts with "-".
#include <cstdio>
#include <string>
#include <string_view>

#include "console/input.h"
#include "console/screen.h"
#include "dos/files.h"
#include "dos/system.h"
#include "dos/usage.h"
#include "tools/viewer/display_codes.h"
#include "tools/viewer/teletype.h"

namespace {

const tal::ProgramUsage kUsage{
    .name = "talview",
    .manSection = "1",
    .forms = {"[--] FILE", "/F ILE FILE"},
    .summary = "Show a Wildcat display file as a caller sees it.",
    .details = "",
    .arguments =
        {
            {"FILE", "the display file; its name is matched the DOS way (exactly, else "
                     "without regard to case)"},
            {"/F ILE", "the form TALSETUP starts a viewer named PAGEVIEW.EXE with (in any "
                       "letter case)"},
            {"--", "the next word is the file, also when it starts with \"-\""},
        },
    .environment =
        {
            {"NO_COLOR", "when set, the file is shown without colours"},
            {"ESCDELAY", "milliseconds a lone Escape waits for the rest of a key's sequence "
                         "(0-10000, default 25)"},
            {"TERM", "the terminal type; without a terminal (or with TERM=dumb) the text is "
                     "written out without its codes"},
        },
    .exitStatus =
        {
            {"0", "the file was shown"},
            {"1", "the file cannot be read (the reason is on standard error)"},
            {"2", "a wrong command line, or an unknown option"},
        },
};

// The whole file through the file layer (so a DOS name matches without
// regard to case, as on the board). False with a message when it fails.
bool ReadWholeFile(const std::string& name, std::string& bytes) {
  tal::FileHandle file(name, tal::kAccessRead, tal::kDenyNone);
  if (!file.IsOpen()) {
    std::fprintf(stderr, "talview: %s - %s\n", name.c_str(),
                 tal::ErrorText(tal::DosErrorCode()).c_str());
    return false;
  }
  const long length = tal::FileLength(file.handle());
  bytes.assign(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (!bytes.empty()) tal::FileGet(file.handle(), bytes);
  const int code = tal::DosErrorCode();
  file.Close();
  if (code != 0 || length < 0) {
    std::fprintf(stderr, "talview: %s - %s\n", name.c_str(), tal::ErrorText(code).c_str());
    return false;
  }
  return true;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// The file argument of either command form; nullptr for any other form.
const char* FileArgument(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--") return argv[2];
  if (argc == 2) return argv[1];
  if (argc == 4 && EqualNoCase(argv[1], "/F") && EqualNoCase(argv[2], "ILE")) return argv[3];
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = tal::AnswerOptions(tal::ArgumentsAfterName(argc, argv), kUsage,
                                             tal::ProgramDir())) {
    return *status;
  }
  const char* fileName = FileArgument(argc, argv);
  if (fileName == nullptr) {
    std::fputs("usage: talview FILE\n       talview /F ILE FILE\n", stderr);
    return 2;
  }
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) return 1;

  if (!tal::TerminalUsable()) {
    const std::string text = tal::viewer::PlainText(bytes);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  tal::ConsoleSession session;
  tal::SetCursor(true);
  const tal::viewer::KeyWait wait = [] {
    const int key = tal::ReadKey();
    return key != 27 && key != 'q' && key != 'Q';
  };
  tal::viewer::Teletype tty;
  if (tty.Play(tal::viewer::ParseDisplayFile(bytes), wait)) tty.FinalWait(wait);
  return 0;
}
