// The input decoder: any bytes, whole or one at a time, decode alike, and no
// character key carries a control or a code point that is no Unicode scalar.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "vantok/render/input_decoder.hpp"

namespace {

using namespace vantok::render;

bool is_key_character(char32_t c) {
  return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

void check_keys(const std::vector<DecodedInput>& decoded) {
  for (const DecodedInput& d : decoded) {
    const auto* event = std::get_if<Event>(&d);
    const auto* key = event ? std::get_if<KeyEvent>(event) : nullptr;
    if (key && key->code.is(KeyCode::Kind::Char)) FUZZ_CHECK(is_key_character(key->code.character()));
  }
}

// Everything the decoder gives for `bytes` fed in pieces of `piece` bytes,
// the escape time-out included.
std::vector<DecodedInput> decode(std::string_view bytes, std::size_t piece, bool cursor) {
  InputDecoder decoder;
  if (cursor) decoder.expect_cursor_position();
  std::vector<DecodedInput> out;
  for (std::size_t at = 0; at < bytes.size(); at += piece) decoder.feed(bytes.substr(at, piece), out);
  if (decoder.awaiting_timeout()) decoder.timeout(out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool cursor = (data[0] & 1) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<DecodedInput> whole = decode(bytes, bytes.size() + 1, cursor);
  check_keys(whole);
  FUZZ_CHECK(decode(bytes, 1, cursor) == whole);
  FUZZ_CHECK(decode(bytes, 3, cursor) == whole);
  return 0;
}
