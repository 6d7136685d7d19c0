// Each terminal's reader in the overlay against the tests' own reading of
// that terminal, written apart from it: fed the same bytes, both write the
// same plain form. The reader of a terminal not told apart has no such
// reading; it is read here for crashes only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "vantok/overlay/terminal_reader.hpp"
#include "vantok/test_support/reader_plain_form.hpp"
#include "vantok/test_support/terminal_reading.hpp"

namespace {

using namespace vantok::overlay;
using vantok::test_support::Reading;

void compare(Reading reading, TerminalKind kind, std::string_view bytes) {
  std::string ours;
  vantok::test_support::ReaderPlainForm sink(reading, ours);
  TerminalReader reader(kind);
  reader.read(bytes, sink);
  std::string theirs;
  vantok::test_support::TerminalReading terminal(reading);
  terminal.feed(bytes, theirs);
  FUZZ_CHECK(ours == theirs);
}

void read_alone(TerminalKind kind, std::string_view bytes) {
  ReaderEvents events;
  TerminalReader reader(kind);
  reader.read(bytes, events);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::size_t k = 0; k < static_cast<std::size_t>(TerminalKind::Count); ++k) {
    const auto kind = static_cast<TerminalKind>(k);
    switch (kind) {
      case TerminalKind::Xterm: compare(Reading::Xterm, kind, bytes); break;
      case TerminalKind::Kitty: compare(Reading::Kitty, kind, bytes); break;
      case TerminalKind::Tmux: compare(Reading::Tmux, kind, bytes); break;
      case TerminalKind::Unknown: read_alone(kind, bytes); break;
      case TerminalKind::Count: break;
    }
  }
  return 0;
}
