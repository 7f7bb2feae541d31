// Fuzz target for the input decoder: any bytes, cut into reads anywhere.
// Checks that decoding never fails, that every event is a valid key or mouse
// report, that nothing is held back once the Escape delay has passed (outside
// a paste), and that where reads are cut does not change the keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/keys.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckEvent(const tal::InputEvent& e) {
  if (e.isMouse) {
    Check(e.mouse.row >= 1 && e.mouse.col >= 1);
  } else {
    Check(e.key.code != 0 && e.key.code >= -255 && e.key.code <= 255);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses where the reads are cut.
  const unsigned step = 1 + data[0] % 7;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::vector<tal::InputEvent> whole = tal::DecodeBytes(bytes);
  for (const auto& e : whole) CheckEvent(e);

  tal::KeyDecoder d;
  std::vector<tal::InputEvent> cut;
  tal::InputEvent e;
  for (std::size_t pos = 0; pos < bytes.size(); pos += step) {
    d.Feed(std::string_view(bytes).substr(pos, step));
    while (d.Next(e, false)) cut.push_back(e);
  }
  while (d.Next(e, true)) cut.push_back(e);
  Check(cut == whole);
  Check(d.InPaste() || !d.HasPending());
  return 0;
}
