#pragma once
// The scroll offsets of a scroll view, kept inside its content. (The wheel
// step of the selectable lists is `wheel_step`, layout/wheel_step.hpp.)

#include <cstdint>
#include <string_view>

namespace vantok::tui {

// The scroll offsets of a scroll view and its bar drag.
struct ScrollState {
  static constexpr std::string_view type_name = "vantok_tui::layout::scroll::ScrollState";
  static constexpr std::uint8_t kDragHorizontal = 0, kDragVertical = 1, kDragNone = 2;

  std::uint8_t drag = kDragNone;
  std::uint64_t grab = 0;  // where in the thumb the drag started
  std::uint64_t scroll_x = 0;
  std::uint64_t scroll_y = 0;

  // Moves both offsets; each stays within 0 ..= max(content − viewport, 0).
  void scroll_by(std::int64_t dx, std::int64_t dy, std::uint64_t content_width, std::uint64_t content_height,
                 std::uint64_t viewport_width, std::uint64_t viewport_height);
  friend bool operator==(const ScrollState&, const ScrollState&) = default;
};

}  // namespace vantok::tui
