#pragma once
// The mouse-wheel step of the selectable lists: the window moves by the
// delta and carries the selection along, onto the nearest selectable row.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace vantok::tui {

struct WheelResult {
  std::size_t offset = 0;
  std::size_t selected = 0;
  friend bool operator==(const WheelResult&, const WheelResult&) = default;
};

// None when the window cannot move or holds no selectable row.
std::optional<WheelResult> wheel_step(std::size_t offset, std::size_t selected, std::size_t total,
                                      std::size_t visible, std::int64_t delta,
                                      const std::function<bool(std::size_t)>& selectable);

}  // namespace vantok::tui
