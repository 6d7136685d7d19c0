// The probe's reply scanners on any bytes: answers, once decided, stay
// decided, and a parsed cell size is never zero.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "terminal_probe/wire.hpp"

using namespace vantok::render::probe_wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GraphicsReplyScanner scanner(7, true, true);
  CellSizeReplyParser cell;
  bool complete = false;
  for (std::size_t i = 0; i < size; ++i) {
    const bool now = scanner.feed(data[i]);
    FUZZ_CHECK(now || !complete);
    complete = now;
    if (const auto pixels = cell.feed(data[i])) FUZZ_CHECK(pixels->width > 0 && pixels->height > 0);
  }
  (void)parse_device_attributes(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
