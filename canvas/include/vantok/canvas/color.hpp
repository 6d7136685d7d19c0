#pragma once
// The colour model of the dot encoder: terminal colours as RGB, their
// distance and brightness, and the colour that stands for a set of dots.

#include <cstdint>
#include <optional>
#include <span>

#include "vantok/canvas/dot.hpp"

namespace vantok::canvas {

// Absent for `Reset`, whose colour only the terminal knows.
std::optional<render::Rgb> resolve_rgb(const Color& c);

// A colour with its RGB resolved once, for code that compares it often.
struct ResolvedColor {
  Color color;
  std::optional<render::Rgb> rgb;
  ResolvedColor() = default;
  explicit ResolvedColor(const Color& c) : color(c), rgb(resolve_rgb(c)) {}
};

// Squared Euclidean RGB distance; between unresolvable colours 0 when
// equal, else 1.
std::uint32_t color_distance(const Color& a, const Color& b);
inline std::uint32_t color_distance(const ResolvedColor& a, const ResolvedColor& b) {
  if (!a.rgb || !b.rgb) return a.color == b.color ? 0 : 1;
  const int dr = a.rgb->r - b.rgb->r, dg = a.rgb->g - b.rgb->g, db = a.rgb->b - b.rgb->b;
  return static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
}

// Rec. 709 luma scaled by 10000; 0 for an unresolvable colour.
std::uint32_t brightness(const Color& c);
inline std::uint32_t brightness(const ResolvedColor& c) {
  return c.rgb ? 2126u * c.rgb->r + 7152u * c.rgb->g + 722u * c.rgb->b : 0;
}

// The first colour when all are equal, else the rounded RGB mean, else
// (some colour unresolvable) the first; absent for no colours.
std::optional<Color> summary_color(std::span<const Color> colors);
std::optional<Color> summary_color(std::span<const ResolvedColor> colors);

// The summary of the coloured dots; empty and plain dots are skipped.
std::optional<Color> summary_color(std::span<const Dot> dots);

}  // namespace vantok::canvas
