/*
 * Trims by decoding one code point at a time from the front, so multi-byte white space is dropped
 * whole; the results are views into the caller's text.
 */
#include "common/white_space.hpp"

#include "vantok/render/text.hpp"

namespace vantok::playground {

std::string_view trim_end_white_space(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, n] = render::text::decode(text.substr(i));
    i += n;
    // Inner spaces survive because end moves past each later visible character: "a b " ends at 3.
    if (!is_white_space(c)) end = i;
  }
  return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const auto [c, n] = render::text::decode(text.substr(start));
    if (!is_white_space(c)) break;
    start += n;
  }
  return trim_end_white_space(text.substr(start));
}

}  // namespace vantok::playground
