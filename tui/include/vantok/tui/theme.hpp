#pragma once
// The theme: the one value from which every widget of a runtime takes its
// look and its default motion. Plain value: cloned freely, compared field by
// field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "vantok/tui/animation.hpp"
#include "vantok/tui/effect.hpp"
#include "vantok/tui/theme_style.hpp"

namespace vantok::tui {

// The forty-six palette entries, in palette order; `Count` is none, it counts them.
enum class PaletteStyle : std::uint8_t {
  button_primary, button_primary_hover, button_primary_focused,
  button_secondary, button_secondary_hover, button_secondary_focused,
  button_danger, button_danger_hover, button_danger_focused,
  input, input_focused, input_muted,
  text, text_muted, text_subtle, text_strong,
  base, panel, panel_title, card, panel_alt, chrome, shadow,
  selected, selected_focused, selection_soft, fill_accent_alt,
  badge_info, badge_success, badge_warning, badge_danger,
  fill_primary_bold, button_disabled, border, border_focused, inverse, selection_bg,
  info, success, warning, danger,
  selection_soft_alt, selection_soft_alt2, fill_accent_alt2,
  gauge_track, gauge_fill,
  Count,
};
inline constexpr std::size_t kPaletteSize = static_cast<std::size_t>(PaletteStyle::Count);

using Palette = std::array<ThemeStyle, kPaletteSize>;
using MotionTokens = std::array<Animation, 7>;
using EffectPresets = std::array<Effect, static_cast<std::size_t>(EffectPreset::Count)>;

// The nine colours of `Theme::from_palette`, in order; `unused` is not read.
struct PaletteColors {
  TuiColor background, surface, highlight, text, muted, border, accent, unused, accent_alt;
};

struct Theme {
  std::string name;
  MotionTokens motion;
  std::uint64_t tab_width = 4;
  bool cjk = false;
  EffectPresets effects;
  double aspect = 1.0;
  Palette palette;

  // The given name and palette with the standard tokens, metrics, presets
  // and aspect.
  static Theme create(std::string name, const Palette& palette);
  static Theme dark();
  static Theme tokyo_night();
  // "dark" with twenty-eight styles recoloured from nine colours.
  static Theme from_palette(const PaletteColors& colors);

  const ThemeStyle& style(PaletteStyle s) const { return palette[static_cast<std::size_t>(s)]; }
  ThemeStyle& style(PaletteStyle s) { return palette[static_cast<std::size_t>(s)]; }
  const Effect& preset(EffectPreset p) const { return effects[static_cast<std::size_t>(p)]; }

  friend bool operator==(const Theme&, const Theme&) = default;
};

}  // namespace vantok::tui
