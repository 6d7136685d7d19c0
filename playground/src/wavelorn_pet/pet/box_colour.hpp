#pragma once
// The menu's and the bubble's pens: a colour on the terminal's own
// background, or on a background of the box's own.

#include "vantok/render/style.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme_style.hpp"

namespace vantok::playground::wavelorn_pet {

inline render::Style foreground(tui::TuiColor colour) {
  tui::ThemeStyle style;
  style.fg = colour;
  return tui::convert_style(style);
}

inline render::Style pen(tui::TuiColor colour, tui::TuiColor background) {
  tui::ThemeStyle style;
  style.fg = colour;
  style.bg = background;
  return tui::convert_style(style);
}

}  // namespace vantok::playground::wavelorn_pet
