#pragma once
// Where a command's bytes go: a `TerminalWriter`, or a string that collects
// bytes to be sent later. A command is spelled once, for every sink.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "vantok/render/terminal_writer.hpp"

namespace vantok::render {

inline void append_bytes(TerminalWriter& out, std::string_view bytes) { out.write(bytes); }
inline void append_bytes(std::string& out, std::string_view bytes) { out.append(bytes); }

inline void append_decimal(TerminalWriter& out, std::uint32_t n) { out.decimal(n); }
inline void append_decimal(std::string& out, std::uint32_t n) {
  char digits[10];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

template <class Sink>
concept CommandSink = requires(Sink& out, std::string_view bytes, std::uint32_t n) {
  append_bytes(out, bytes);
  append_decimal(out, n);
};

}  // namespace vantok::render
