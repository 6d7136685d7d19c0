#pragma once
// Where a command's bytes go: a `TerminalWriter`, or a string that collects
// bytes to be sent later. A command is spelled once, for every sink.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vantok/render/terminal_writer.hpp"

namespace vantok::render {

inline void append_bytes(TerminalWriter& out, std::string_view bytes) { out.write(bytes); }
constexpr void append_bytes(std::string& out, std::string_view bytes) { out.append(bytes); }

inline void append_decimal(TerminalWriter& out, std::uint32_t n) { out.decimal(n); }
// Constant-evaluable, so that bytes put together from commands can be sized
// at compile time.
constexpr void append_decimal(std::string& out, std::uint32_t n) {
  char digits[10]{};
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) out += digits[--count];
}

template <class Sink>
concept CommandSink = requires(Sink& out, std::string_view bytes, std::uint32_t n) {
  append_bytes(out, bytes);
  append_decimal(out, n);
};

}  // namespace vantok::render
