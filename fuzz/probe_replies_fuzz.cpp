// The probe's reply scanners on any bytes: answers, once decided, stay
// decided, a parsed cell size is never zero, and what the separator keeps
// for the application is made of the input's bytes in their order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "terminal_probe/wire.hpp"

using namespace vantok::render::probe_wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GraphicsReplyScanner scanner(7, true, true);
  CellSizeReplyParser cell;
  ReplySeparator separator;
  bool complete = false;
  for (std::size_t i = 0; i < size; ++i) {
    const bool now = scanner.feed(data[i]);
    FUZZ_CHECK(now || !complete);
    complete = now;
    if (const auto pixels = cell.feed(data[i])) FUZZ_CHECK(pixels->width > 0 && pixels->height > 0);
    separator.feed(data[i]);
  }
  const std::string kept = separator.finish();
  std::size_t at = 0;
  for (char c : kept) {
    while (at < size && data[at] != static_cast<std::uint8_t>(c)) ++at;
    FUZZ_CHECK(at < size);
    ++at;
  }
  (void)parse_device_attributes(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
