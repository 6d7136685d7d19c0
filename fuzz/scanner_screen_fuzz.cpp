// The output scanner and the screen model on any child output, in any
// pieces: after every piece they agree on the parser state, the alternate
// screen, the mouse modes and synchronized output. Where the terminal has a
// VT52 mode (the first byte's top bit) the model is in it only where the
// scanner is (which also reads on past a byte that is not UTF-8 in a CSI);
// the model follows VT52's reading alone there, the scanner its own beside
// it, so out of it they agree on the parser state only.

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
  EditRules rules = edit_rules(TerminalKind::Unknown);
  rules.vt52 = scanner.vt52_exists = (data[0] & 0x80) != 0;
  model.set_edit_rules(rules);
  for (std::string_view piece : fuzz_pieces(bytes, data[0])) {
    scanner.scan(piece);
    model.feed(piece);
    FUZZ_CHECK(scanner.vt52 || !model.vt52());
    if (model.vt52()) continue;
    FUZZ_CHECK(scanner.state == model.parser_state());
    FUZZ_CHECK(scanner.utf8_pending == model.utf8_pending());
    if (rules.vt52) continue;
    FUZZ_CHECK(scanner.alternate == model.alternate_active());
    FUZZ_CHECK(scanner.mouse_mode == model.mouse_mode());
    FUZZ_CHECK(scanner.mouse_encoding == model.mouse_encoding());
    FUZZ_CHECK(scanner.synchronized == model.synchronized());
  }
  return 0;
}
