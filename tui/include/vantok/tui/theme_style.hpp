#pragma once
// One palette entry of a theme: optional foreground and background colours
// and a modifier byte.

#include <cstdint>
#include <optional>

#include "vantok/canvas/tui_color.hpp"

namespace vantok::tui {

struct ThemeStyle {
  // Modifier bits; bit 1 has no effect on rendering.
  static constexpr std::uint8_t BOLD = 0x01;
  static constexpr std::uint8_t ITALIC = 0x04;
  static constexpr std::uint8_t UNDERLINED = 0x08;

  std::optional<TuiColor> fg;
  std::optional<TuiColor> bg;
  std::uint8_t modifiers = 0;

  friend constexpr bool operator==(const ThemeStyle&, const ThemeStyle&) = default;
};

}  // namespace vantok::tui
