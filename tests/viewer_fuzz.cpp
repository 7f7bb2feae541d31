// Fuzz target: arbitrary bytes as a display file, through the code parser,
// the plain-text writer and the teletype on the memory screen. Nothing may
// crash, and the cursor must stay on the page whatever the bytes do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/screen.h"
#include "tools/viewer/display_codes.h"
#include "tools/viewer/teletype.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)tal::viewer::PlainText(bytes);
  tal::ResetScreen();
  tal::viewer::Teletype tty;
  int waits = 0;
  const tal::viewer::KeyWait wait = [&waits] { return ++waits < 1000; };
  if (tty.Play(tal::viewer::ParseDisplayFile(bytes), wait)) tty.FinalWait(wait);
  if (tty.Row() < 1 || tty.Row() > tal::kScreenRows || tty.Col() < 1 ||
      tty.Col() > tal::kScreenCols) {
    std::abort();
  }
  return 0;
}
