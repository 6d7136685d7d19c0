#pragma once
// Scroll offsets kept inside their content, and the mouse-wheel step shared
// by the selectable lists: the window moves by the delta and the selection
// follows to the nearest selectable row inside it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "vantok/tui/shared_state.hpp"

namespace vantok::tui {

// The scroll offsets of a scroll view and its bar drag.
struct ScrollState {
  static constexpr std::string_view type_name = "vantok_tui::layout::scroll::ScrollState";
  static constexpr std::uint8_t kDragHorizontal = 0, kDragVertical = 1, kDragNone = 2;

  std::uint8_t drag = kDragNone;
  std::uint64_t grab = 0;  // where in the thumb the drag started
  std::uint64_t offset_x = 0;
  std::uint64_t offset_y = 0;

  // Moves both offsets; each stays within 0 ..= max(content − viewport, 0).
  void scroll_by(std::int64_t dx, std::int64_t dy, std::uint64_t content_width, std::uint64_t content_height,
                 std::uint64_t viewport_width, std::uint64_t viewport_height);
  friend bool operator==(const ScrollState&, const ScrollState&) = default;
};

// The wheel step of lists is `wheel_step` (layout/wheel_step.hpp).


inline constexpr std::int64_t kWheelRows = 3;

}  // namespace vantok::tui
