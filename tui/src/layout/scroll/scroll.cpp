/*
 * Moves both scroll offsets by signed steps and keeps each within its content.
 */
#include "vantok/tui/layout/scroll.hpp"

#include <algorithm>

namespace vantok::tui {
namespace {

// `offset + delta` within 0 ..= max(content − viewport, 0).
std::size_t moved(std::size_t offset, std::int64_t delta, std::size_t content, std::size_t viewport) {
  const std::size_t max = content > viewport ? content - viewport : 0;
  if (delta < 0) {
    // Negating after adding 1 keeps the smallest int64 from overflowing: -5 gives 4 + 1 = 5.
    const auto back = static_cast<std::size_t>(-(delta + 1)) + 1;
    return std::min(offset > back ? offset - back : 0, max);
  }
  const auto forward = static_cast<std::size_t>(delta);
  // Comparing with the remaining distance avoids overflow in the sum; an offset already past max
  // returns to max.
  return offset > max || forward > max - offset ? max : offset + forward;
}

}  // namespace

void ScrollState::scroll_by(std::int64_t dx, std::int64_t dy, std::uint64_t content_width,
                            std::uint64_t content_height, std::uint64_t viewport_width,
                            std::uint64_t viewport_height) {
  scroll_x = moved(scroll_x, dx, content_width, viewport_width);
  scroll_y = moved(scroll_y, dy, content_height, viewport_height);
}

}  // namespace vantok::tui
