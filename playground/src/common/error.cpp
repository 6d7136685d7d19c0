/*
 * Renders an error for the user or for debugging by visiting whichever alternative the variant
 * holds.
 */
#include "common/error.hpp"

#include "vantok/render/text.hpp"

namespace vantok::playground {

std::string Error::display() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // The branch must be chosen at compile time: Message has only its text, no message() or
        // debug() to call.
        if constexpr (std::is_same_v<T, Message>) {
          return v.text;
        } else {
          return v.message();
        }
      },
      value_);
}

std::string Error::debug() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Message>) {
          return render::text::escape_debug(v.text);
        } else {
          return v.debug();
        }
      },
      value_);
}

}  // namespace vantok::playground
