#pragma once
// Cell arithmetic of the widgets: sums saturate at 65,535, differences stop
// at 0.

#include <cstdint>

#include "vantok/render/geometry.hpp"

namespace vantok::tui::cells {

constexpr std::uint16_t add(std::uint32_t a, std::uint32_t b) { return render::Rect::saturate(a + b); }
constexpr std::uint16_t sub(std::uint16_t a, std::uint32_t b) { return a > b ? static_cast<std::uint16_t>(a - b) : 0; }
constexpr std::uint16_t mul(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t p = std::uint64_t{a} * b;
  return p > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(p);
}
// The rectangle shrunk by one cell on every side (a border).
constexpr render::Rect inset(const render::Rect& r, std::uint16_t by = 1) {
  return render::Rect{add(r.x, by), add(r.y, by), sub(r.width, 2u * by), sub(r.height, 2u * by)};
}

}  // namespace vantok::tui::cells
