#pragma once
// The two layout algorithms behind `Tree`: each lays out the leaves of one
// container and answers their unrounded boxes, relative to the container's
// content box, in leaf order.

#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "vantok/tui/layout/engine.hpp"

namespace vantok::tui::layout::engine::detail {

struct Leaf {
  const ItemStyle* style;
  std::optional<std::size_t> context;
};

std::vector<Layout> compute_flex(const FlexStyle& container, std::span<const Leaf> leaves, MeasureFn measure);
std::vector<Layout> compute_grid(const GridStyle& container, std::span<const Leaf> leaves, MeasureFn measure);

// max(lo, min(v, hi)): the minimum wins over the maximum, as in CSS, and a
// value that is not a number becomes the minimum.
inline float clamp_size(float v, float lo, float hi) {
  if (!(v > lo)) return lo;
  return v < hi ? v : (hi > lo ? hi : lo);
}

inline float max_or_infinity(const std::optional<float>& max) {
  return max ? *max : std::numeric_limits<float>::infinity();
}

}  // namespace vantok::tui::layout::engine::detail
