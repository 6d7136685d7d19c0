/*
 * Escapes the text with escape_debug, then cuts off the quote at each end.
 */
#include "common/outside_text.hpp"

#include <vantok/render/text.hpp>

namespace vantok::playground {

std::string outside_text(std::string_view text, char quote) {
  std::string quoted = render::text::escape_debug(text, quote);
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace vantok::playground
