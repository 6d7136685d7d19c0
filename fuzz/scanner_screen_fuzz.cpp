// The output scanner and the screen model on any child output, in any
// pieces: after every piece they agree on the parser state, the alternate
// screen, the mouse modes and synchronized output.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "fuzz_split.hpp"
#include "screen/screen.hpp"
#include "vantok/overlay/output_scanner.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantok::overlay;
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  OutputScanner scanner;
  screen::Screen model(5, 12, 4);
  for (std::string_view piece : fuzz_pieces(bytes, data[0])) {
    scanner.scan(piece);
    model.feed(piece);
    FUZZ_CHECK(scanner.state == model.parser_state());
    FUZZ_CHECK(scanner.utf8_pending == model.utf8_pending());
    FUZZ_CHECK(scanner.alternate == model.alternate_active());
    FUZZ_CHECK(scanner.mouse_mode == model.mouse_mode());
    FUZZ_CHECK(scanner.mouse_encoding == model.mouse_encoding());
    FUZZ_CHECK(scanner.synchronized == model.synchronized());
  }
  return 0;
}
