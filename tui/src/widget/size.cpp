/*
 * Turns what a widget asks for into the cells it gets, with width and height worked out separately
 * by the same rule. A spec becomes a hint, and a hint is measured against the available space.
 */
#include "vantok/tui/size.hpp"

#include <algorithm>

#include "vantok/tui/cell_math.hpp"

namespace vantok::tui {

namespace {

// A size is fixed only when it equals the content: 20 with content 20 is fixed, 30 with content 20
// is not.
std::optional<std::uint16_t> fixed_when_equal(std::optional<std::uint16_t> bound, std::uint16_t content) {
  return bound && *bound == content ? bound : std::nullopt;
}

// The order sets the priority: content may exceed the limit, but the bound has the last word. A
// limit that resolves to 8, content 12 and bound 10 go from 8 to 12 to 10.
std::uint16_t measure_axis(AxisLimit limit, std::optional<std::uint16_t> fixed, std::uint16_t content,
                           std::optional<std::uint16_t> bound) {
  std::uint16_t size = limit.resolve(fixed.value_or(content));
  size = std::max(size, content);
  if (bound) size = std::min(size, *bound);
  return size;
}

}  // namespace

SizeHint SizeHint::from_spec(const SizeSpec& spec) {
  return SizeHint{
      .width = spec.width,
      .fixed_width = fixed_when_equal(spec.width, spec.content_width),
      .height = spec.height,
      .fixed_height = fixed_when_equal(spec.height, spec.content_height),
      .grow = spec.grow.value_or(0.0F),
      .shrink = 1.0F,
      .content_width = spec.content_width,
      .content_height = spec.content_height,
  };
}

MeasuredSize measure_hint(const SizeHint& hint, AvailableSize available) {
  return {measure_axis(available.width, hint.fixed_width, hint.content_width, hint.width),
          measure_axis(available.height, hint.fixed_height, hint.content_height, hint.height)};
}

MeasuredSize measure_preferred(const SizeHint& hint, AvailableSize available, MeasuredSize preferred) {
  return {measure_axis(available.width, preferred.width, hint.content_width, hint.width),
          measure_axis(available.height, preferred.height, hint.content_height, hint.height)};
}

std::uint16_t saturating_track_sum(std::span<const std::uint16_t> sizes, std::uint16_t gap) {
  std::uint16_t total = 0;
  for (std::uint16_t s : sizes) total = cells::add(total, s);
  // Fewer than two tracks have no gap, and for none the subtraction below would wrap. Sizes 3, 4
  // and 5 with gap 2 give 16.
  if (sizes.size() < 2) return total;
  std::uint64_t gaps = std::uint64_t{gap} * (sizes.size() - 1);
  return cells::add(total, static_cast<std::uint32_t>(std::min<std::uint64_t>(gaps, 0xFFFF)));
}

}  // namespace vantok::tui
