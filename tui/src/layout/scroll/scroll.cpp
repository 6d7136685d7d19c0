#include "vantok/tui/layout/scroll.hpp"

#include <algorithm>

#include "vantok/tui/layout_math.hpp"

namespace vantok::tui {
namespace {

// `offset + delta` within 0 ..= max(content − viewport, 0).
std::size_t moved(std::size_t offset, std::int64_t delta, std::size_t content, std::size_t viewport) {
  const std::size_t max = content > viewport ? content - viewport : 0;
  if (delta < 0) {
    const auto back = static_cast<std::size_t>(-(delta + 1)) + 1;
    return std::min(offset > back ? offset - back : 0, max);
  }
  const auto forward = static_cast<std::size_t>(delta);
  return offset > max || forward > max - offset ? max : offset + forward;
}

}  // namespace

void ScrollState::scroll_by(std::int64_t dx, std::int64_t dy, std::uint64_t content_width,
                            std::uint64_t content_height, std::uint64_t viewport_width,
                            std::uint64_t viewport_height) {
  offset_x = moved(offset_x, dx, content_width, viewport_width);
  offset_y = moved(offset_y, dy, content_height, viewport_height);
}

std::optional<std::pair<std::size_t, std::size_t>> wheel_step(std::size_t offset, std::size_t selected,
                                                               std::size_t total, std::size_t visible,
                                                               std::int64_t delta,
                                                               const std::function<bool(std::size_t)>& selectable) {
  if (total == 0 || visible == 0) return std::nullopt;
  const std::size_t base = scroll_to_visible(std::min(offset, total - 1), selected, visible);
  const std::size_t next = moved(base, delta, total, visible);
  if (next == base) return std::nullopt;
  const std::size_t end = std::min(next + visible, total);
  const std::size_t target = std::clamp(selected, next, end - 1);
  // Nearest selectable row; the one above wins a tie.
  for (std::size_t distance = 0; distance < end - next; ++distance) {
    if (target >= next + distance && selectable(target - distance)) return std::pair{next, target - distance};
    if (target + distance < end && selectable(target + distance)) return std::pair{next, target + distance};
  }
  return std::nullopt;
}

}  // namespace vantok::tui
