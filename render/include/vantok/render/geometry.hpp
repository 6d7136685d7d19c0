/*
 * Holds positions, sizes and rectangles as plain values that compare field by field and print
 * through fmt with their field names. A Rect excludes its right and bottom edges: x 2 with width 3
 * covers columns 2 to 4, and right() is 5. Edge sums are made in 32 bits and then clamped, so a
 * large rectangle cannot wrap round to a small coordinate.
 */
#pragma once
// Cell coordinates and extents: unsigned 16-bit, (0, 0) is the top-left cell.

#include <cstdint>
#include <optional>

#include <fmt/format.h>

namespace vantok::render {

struct Position {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Size {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  bool is_empty() const { return width == 0 || height == 0; }
  // Right and bottom edges saturated at 65535.
  std::uint16_t right() const { return saturate(std::uint32_t{x} + width); }
  // With y 65000 and height 1000 the sum 66000 becomes 65535, so bottom() - y can be less than
  // height.
  std::uint16_t bottom() const { return saturate(std::uint32_t{y} + height); }
  Position position() const { return {x, y}; }
  Size size() const { return {width, height}; }

  // The overlap of two rectangles; absent when it is empty. Touching edges
  // do not overlap.
  std::optional<Rect> intersection(const Rect& other) const;

  static constexpr std::uint16_t saturate(std::uint32_t v) { return v > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(v); }
  // Compares all four fields, so two empty rectangles at different positions are not equal.
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace vantok::render

template <>
struct fmt::formatter<vantok::render::Position> : fmt::formatter<std::string_view> {
  // Doubled braces print as single ones: x 3 and y 4 give "Position { x: 3, y: 4 }".
  auto format(const vantok::render::Position& p, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Position {{ x: {}, y: {} }}", p.x, p.y);
  }
};
template <>
struct fmt::formatter<vantok::render::Size> : fmt::formatter<std::string_view> {
  auto format(const vantok::render::Size& s, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Size {{ width: {}, height: {} }}", s.width, s.height);
  }
};
template <>
struct fmt::formatter<vantok::render::Rect> : fmt::formatter<std::string_view> {
  auto format(const vantok::render::Rect& r, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "Rect {{ x: {}, y: {}, width: {}, height: {} }}", r.x, r.y, r.width, r.height);
  }
};
