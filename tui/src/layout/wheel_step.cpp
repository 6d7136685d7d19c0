/*
 * Turns a wheel movement into a new list offset and the selectable row nearest the old selection.
 * It yields nothing if the offset can't move or the new view has no selectable row.
 */
#include "vantok/tui/layout/wheel_step.hpp"

#include <algorithm>

#include "vantok/tui/layout_math.hpp"

namespace vantok::tui {

std::optional<WheelResult> wheel_step(std::size_t offset, std::size_t selected, std::size_t total,
                                      std::size_t visible, std::int64_t delta,
                                      const std::function<bool(std::size_t)>& selectable) {
  if (total == 0 || visible == 0) return std::nullopt;
  const std::size_t base = scroll_to_visible(std::min(offset, total - 1), selected, visible);
  std::size_t moved = 0;
  if (delta < 0) {
    const auto back = static_cast<std::size_t>(-(delta + 1)) + 1;
    moved = base > back ? base - back : 0;
  } else {
    const auto ahead = static_cast<std::size_t>(delta);
    moved = base > SIZE_MAX - ahead ? SIZE_MAX : base + ahead;
  }
  const std::size_t max_offset = total > visible ? total - visible : 0;
  const std::size_t next = std::min(moved, max_offset);
  if (next == base) return std::nullopt;
  const std::size_t end = std::min(next + visible, total);
  // With offset 0, selected 1, 5 of 20 rows visible and delta 3, the view becomes rows 3 to 7 and
  // the target row 3.
  const std::size_t target = std::clamp(selected, next, end - 1);
  std::optional<std::size_t> best;
  for (std::size_t row = next; row < end; ++row) {
    if (!selectable(row)) continue;
    const std::size_t dist = row > target ? row - target : target - row;
    const std::size_t best_dist = best ? (*best > target ? *best - target : target - *best) : SIZE_MAX;
    // The strict comparison gives ties to the upper row.
    if (dist < best_dist) best = row;
  }
  if (!best) return std::nullopt;
  return WheelResult{next, *best};
}

}  // namespace vantok::tui
