#pragma once
// A message built from outside bytes must be valid UTF-8 without a control
// character (the line end only where a harness allows it), so that no input
// can reach the user's terminal as a control sequence.

#include <cstddef>
#include <string_view>

#include "fuzz_check.hpp"
#include "vantok/render/text.hpp"

inline void check_message(std::string_view text, bool allow_line_end = false) {
  FUZZ_CHECK(vantok::render::text::is_valid_utf8(text));
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, n] = vantok::render::text::decode(text.substr(i));
    FUZZ_CHECK((allow_line_end && c == '\n') || !(c < 0x20 || (c >= 0x7F && c < 0xA0)));
    i += n;
  }
}
