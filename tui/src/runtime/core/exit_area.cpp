/*
 * Shrinks a rect by each transition value in turn, so several effects compound; effects without a
 * plain code, or with one outside 1 to 3, leave it alone.
 */
#include "vantok/tui/runtime/core/exit_area.hpp"

#include <algorithm>
#include <cmath>

namespace vantok::tui::core {

namespace {

std::uint16_t scale(std::uint16_t length, double factor) {
  return static_cast<std::uint16_t>(std::clamp(std::round(length * factor), 0.0, 65535.0));
}

}  // namespace

render::Rect apply_transition_area(render::Rect rect, std::span<const TimelineValue> values) {
  for (const TimelineValue& value : values) {
    const std::optional<std::uint8_t> code = value.step.effect.plain_code();
    if (!code) continue;
    const double d = std::clamp(1.0 - value.progress, 0.0, 1.0);
    if (*code == 1 || *code == 2) {
      rect.height = scale(rect.height, d);
    } else if (*code == 3) {
      const std::uint16_t width = scale(rect.width, d);
      const std::uint16_t height = scale(rect.height, d);
      // Shrinks about the centre: x 10 and width 20 at progress 0.25 give d 0.75, width 15 and x
      // 12.
      rect.x = render::Rect::saturate(rect.x + (rect.width - width) / 2u);
      rect.y = render::Rect::saturate(rect.y + (rect.height - height) / 2u);
      rect.width = width;
      rect.height = height;
    }
  }
  return rect;
}

}  // namespace vantok::tui::core
