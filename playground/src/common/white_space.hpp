#pragma once
// Unicode white space (the White_Space property), and trimming it off text.

#include <string_view>

namespace vantok::playground {

constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// `text` without white space at its end.
std::string_view trim_end_white_space(std::string_view text);
// `text` without white space at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace vantok::playground
