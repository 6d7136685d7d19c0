/*
 * Resolves terminal colours to RGB and reduces a set of colours to one. The distance and
 * brightness functions for plain colours wrap them in `ResolvedColor` and use the inline versions
 * from the header. The three `summary_color` overloads share `summary_of`, which takes an accessor
 * so that colours already resolved are not resolved again.
 */
#include "vantok/canvas/color.hpp"

#include <array>

namespace vantok::canvas {
namespace {

using render::Rgb;
using K = Color::Kind;

// The sixteen-colour palette in palette-index order.
constexpr std::array<Rgb, 16> kPalette = {{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255},
    {255, 255, 255},
}};

// The six levels are 0, 95, 135, 175, 215 and 255; the step from 0 to 1 is larger than the others,
// hence the special case.
constexpr std::uint8_t cube_level(int v) { return v == 0 ? 0 : static_cast<std::uint8_t>(55 + 40 * v); }

Rgb resolve_ansi(std::uint8_t n) {
  if (n < 16) return kPalette[n];
  if (n < 232) {
    // The index is a three-digit base-6 number with red first: 208 gives m = 192, digits 5, 2, 0,
    // and so RGB (255, 135, 0).
    const int m = n - 16;
    return {cube_level(m / 36), cube_level((m / 6) % 6), cube_level(m % 6)};
  }
  // The grey ramp runs from 8 at index 232 to 238 at index 255, so the cast never overflows.
  const auto grey = static_cast<std::uint8_t>(8 + 10 * (n - 232));
  return {grey, grey, grey};
}

}  // namespace

std::optional<Rgb> resolve_rgb(const Color& c) {
  switch (c.kind()) {
    case K::Reset: return std::nullopt;
    case K::Black: return kPalette[0];
    case K::DarkRed: return kPalette[1];
    case K::DarkGreen: return kPalette[2];
    case K::DarkYellow: return kPalette[3];
    case K::DarkBlue: return kPalette[4];
    case K::DarkMagenta: return kPalette[5];
    case K::DarkCyan: return kPalette[6];
    case K::Grey: return kPalette[7];
    case K::DarkGrey: return kPalette[8];
    case K::Red: return kPalette[9];
    case K::Green: return kPalette[10];
    case K::Yellow: return kPalette[11];
    case K::Blue: return kPalette[12];
    case K::Magenta: return kPalette[13];
    case K::Cyan: return kPalette[14];
    case K::White: return kPalette[15];
    case K::Rgb: return c.rgb_value();
    case K::AnsiValue: return resolve_ansi(c.ansi_value());
  }
  return std::nullopt;
}

std::uint32_t color_distance(const Color& a, const Color& b) {
  return color_distance(ResolvedColor(a), ResolvedColor(b));
}

std::uint32_t brightness(const Color& c) { return brightness(ResolvedColor(c)); }

namespace {

// `at(i)` gives the i-th colour as a ResolvedColor.
template <class At>
std::optional<Color> summary_of(std::size_t n, At at) {
  if (n == 0) return std::nullopt;
  const ResolvedColor first = at(0);
  bool all_equal = true;
  bool all_resolve = true;
  std::uint32_t sum[3] = {0, 0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    const ResolvedColor c = at(i);
    all_equal = all_equal && c.color == first.color;
    if (!c.rgb) {
      all_resolve = false;
      continue;
    }
    sum[0] += c.rgb->r;
    sum[1] += c.rgb->g;
    sum[2] += c.rgb->b;
  }
  // Equal colours return the original value, so a named or palette colour stays one instead of
  // turning into RGB. One unresolvable colour is enough to give up the mean, since the sums then
  // lack its share.
  if (all_equal || !all_resolve) return first.color;
  const auto count = static_cast<std::uint32_t>(n);
  // Adding half the count rounds to nearest: channels 0 and 255 give (255 + 1) / 2 = 128.
  const auto mean = [count](std::uint32_t s) { return static_cast<std::uint8_t>((s + count / 2) / count); };
  return Color::rgb(mean(sum[0]), mean(sum[1]), mean(sum[2]));
}

}  // namespace

std::optional<Color> summary_color(std::span<const Color> colors) {
  return summary_of(colors.size(), [&](std::size_t i) { return ResolvedColor(colors[i]); });
}

std::optional<Color> summary_color(std::span<const ResolvedColor> colors) {
  return summary_of(colors.size(), [&](std::size_t i) { return colors[i]; });
}

std::optional<Color> summary_color(std::span<const Dot> dots) {
  std::array<Color, 8> colors;
  std::size_t n = 0;
  for (const Dot& d : dots) {
    // Takes at most eight coloured dots, the number of slots in a cell; with none, the empty span
    // yields no colour.
    if (d.is_colored() && n < colors.size()) colors[n++] = d.color();
  }
  return summary_color(std::span<const Color>(colors.data(), n));
}

}  // namespace vantok::canvas
