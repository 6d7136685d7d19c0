#pragma once
// Integer arithmetic that stops at the type's ends instead of wrapping: cell
// sums saturate at 65,535 and differences stop at 0; byte counts saturate at
// the largest 64-bit value.

#include <cstdint>
#include <limits>

#include "vantok/render/geometry.hpp"

namespace vantok::render {

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

namespace cells {

constexpr std::uint16_t add(std::uint32_t a, std::uint32_t b) { return Rect::saturate(a + b); }
constexpr std::uint16_t sub(std::uint32_t a, std::uint32_t b) { return a > b ? Rect::saturate(a - b) : 0; }
// A count of any width as cells, stopping at 65,535.
constexpr std::uint16_t cap(std::uint64_t v) { return v > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(v); }
// A signed position as a cell: 0 below the start, 65,535 past the end.
constexpr std::uint16_t clamp(std::int64_t v) { return v < 0 ? 0 : cap(static_cast<std::uint64_t>(v)); }
constexpr std::uint16_t mul(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t p = std::uint64_t{a} * b;
  return p > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(p);
}
// The rectangle shrunk by one cell on every side (a border).
constexpr Rect inset(const Rect& r, std::uint16_t by = 1) {
  return Rect{add(r.x, by), add(r.y, by), sub(r.width, 2u * by), sub(r.height, 2u * by)};
}

}  // namespace cells
}  // namespace vantok::render
