#pragma once
// Theme styles and colours turned into the render core's styles, and the
// blends hover and colour transitions use.

#include <optional>

#include "vantok/render/style.hpp"
#include "vantok/tui/theme_style.hpp"

namespace vantok::tui {

// Named colours map to the terminal's standard colours (white to white),
// Rgb and Indexed to themselves; modifiers to bold, italic and underlined.
render::Style convert_style(const ThemeStyle& style);

// With true colour as `convert_style` maps it; without, Rgb becomes the
// nearest of the eight standard colours and Indexed(n) the colour n mod 8.
std::optional<render::Color> map_color(std::optional<TuiColor> color, bool true_color);

// Per channel between two Rgb colours, otherwise a switch at t = 0.5.
TuiColor lerp_color(TuiColor a, TuiColor b, double t);
ThemeStyle lerp_style(const ThemeStyle& a, const ThemeStyle& b, double t);

// A widget's own style laid over a palette style: `over`'s colours where it
// sets them, its modifiers when it has any, the rest from `base`.
ThemeStyle merge_style(const ThemeStyle& base, const ThemeStyle& over);
inline ThemeStyle merge_style(const ThemeStyle& base, const std::optional<ThemeStyle>& over) {
  return over ? merge_style(base, *over) : base;
}

}  // namespace vantok::tui
