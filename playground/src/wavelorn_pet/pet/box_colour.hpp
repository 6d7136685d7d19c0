#pragma once
// The menu's and the bubble's pen: a colour on the terminal's own background.

#include "vantok/render/style.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme_style.hpp"

namespace vantok::playground::wavelorn_pet {

inline render::Style foreground(tui::TuiColor colour) {
  tui::ThemeStyle style;
  style.fg = colour;
  return tui::convert_style(style);
}

}  // namespace vantok::playground::wavelorn_pet
