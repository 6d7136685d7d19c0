/*
 * Builds theme values from compile-time tables. A built-in theme picks two of the four colour
 * columns in kRows, parses them into a palette and hands that to Theme::create, which adds the
 * motion tokens, effect presets and layout defaults that the themes share. A theme made from a few
 * caller colours starts as the dark theme and then has selected styles replaced whole. Palette
 * entries are matched to styles by position, so the row order in kRows has to follow the
 * PaletteStyle order.
 */
#include "vantok/tui/theme.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

namespace vantok::tui {

namespace {

using namespace std::chrono_literals;
using P = PaletteStyle;

// A palette colour written as in the design table: "#rrggbb", "White" or "".
constexpr std::optional<TuiColor> colour(std::string_view s) {
  // An empty string means the style leaves that side unset, which is different from painting it
  // black.
  if (s.empty()) return std::nullopt;
  if (s == "White") return TuiColor(TuiColor::Kind::White);
  auto hex = [&](std::size_t i) {
    // Handles digits and lowercase a to f; an uppercase letter would give a wrong value, so the
    // table must stay lowercase. For "#7aa2f7" the first pair is 7 * 16 + 10 = 122, the red
    // channel.
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    return static_cast<std::uint8_t>(digit(s[i]) * 16 + digit(s[i + 1]));
  };
  return TuiColor::rgb(hex(1), hex(3), hex(5));
}

// One palette style in both built-in themes. The bold flag is shared by them, so a style cannot be
// bold in one and plain in the other.
struct Row {
  bool bold;
  std::string_view night_fg, night_bg, dark_fg, dark_bg;
};

// Palette order; "tokyo-night" then "dark".
constexpr auto kRows = std::to_array<Row>({
    {false, "#1a1b26", "#7aa2f7", "#f4f4f5", "#60a5fa"},  // button_primary
    {true, "#1a1b26", "#7dcfff", "White", "#3b82f6"},     // button_primary_hover
    {true, "#1a1b26", "#e0af68", "#18181b", "#fbbf24"},   // button_primary_focused
    {false, "#1a1b26", "#bb9af7", "#f4f4f5", "#a855f7"},  // button_secondary
    {true, "#1a1b26", "#7aa2f7", "White", "#2563eb"},     // button_secondary_hover
    {true, "#1a1b26", "#e0af68", "#18181b", "#fbbf24"},   // button_secondary_focused
    {false, "White", "#f7768e", "White", "#f87171"},      // button_danger
    {true, "White", "#f7768e", "White", "#f87171"},       // button_danger_hover
    {true, "#1a1b26", "#e0af68", "#18181b", "#fbbf24"},   // button_danger_focused
    {false, "#c0caf5", "#1f2335", "#f4f4f5", "#27272a"},  // input
    {true, "#c0caf5", "#24283b", "#f4f4f5", "#37373d"},   // input_focused
    {false, "#a9b1d6", "#1f2335", "#a1a1aa", "#27272a"},  // input_muted
    {false, "#c0caf5", "", "#f4f4f5", ""},                // text
    {false, "#a9b1d6", "", "#a1a1aa", ""},                // text_muted
    {false, "#a9b1d6", "", "#a1a1aa", ""},                // text_subtle
    {true, "#c0caf5", "", "#f4f4f5", ""},                 // text_strong
    {false, "#c0caf5", "#1a1b26", "#f4f4f5", "#18181b"},  // base
    {false, "#c0caf5", "#24283b", "#f4f4f5", "#37373d"},  // panel
    {true, "#c0caf5", "#24283b", "#f4f4f5", "#37373d"},   // panel_title
    {false, "#c0caf5", "#292e42", "#f4f4f5", "#3f3f46"},  // card
    {false, "#c0caf5", "#232638", "#f4f4f5", "#313138"},  // panel_alt
    {false, "#1a1b26", "#16161e", "#f4f4f5", "#111827"},  // chrome
    {false, "", "#0f0f15", "", "#09090b"},                // shadow
    {true, "#1a1b26", "#7aa2f7", "White", "#2563eb"},     // selected
    {true, "#1a1b26", "#7dcfff", "White", "#3b82f6"},     // selected_focused
    {true, "#c0caf5", "#33467c", "#f4f4f5", "#3f3f46"},   // selection_soft
    {true, "#1a1b26", "#7aa2f7", "White", "#2563eb"},     // fill_accent_alt
    {true, "#1a1b26", "#7dcfff", "#18181b", "#22d3ee"},   // badge_info
    {true, "#1a1b26", "#9ece6a", "#18181b", "#4ade80"},   // badge_success
    {true, "#1a1b26", "#e0af68", "#18181b", "#fbbf24"},   // badge_warning
    {true, "#1a1b26", "#f7768e", "#18181b", "#f87171"},   // badge_danger
    {true, "#1a1b26", "#7aa2f7", "#f4f4f5", "#60a5fa"},   // fill_primary_bold
    {false, "#a9b1d6", "", "#a1a1aa", ""},                // button_disabled
    {false, "#414868", "", "#52525b", ""},                // border
    {false, "#7dcfff", "", "#93c5fd", ""},                // border_focused
    {false, "#1a1b26", "#c0caf5", "#18181b", "#f4f4f5"},  // inverse
    {false, "", "#2e3c64", "", "#1e40af"},                // selection_bg
    {true, "#7dcfff", "", "#22d3ee", ""},                 // info
    {true, "#9ece6a", "", "#4ade80", ""},                 // success
    {true, "#e0af68", "", "#fbbf24", ""},                 // warning
    {true, "#f7768e", "", "#f87171", ""},                 // danger
    {true, "#c0caf5", "#33467c", "#f4f4f5", "#3f3f46"},   // selection_soft_alt
    {true, "#c0caf5", "#33467c", "#f4f4f5", "#3f3f46"},   // selection_soft_alt2
    {true, "#1a1b26", "#7aa2f7", "White", "#2563eb"},     // fill_accent_alt2
    {false, "#292e42", "#1f2335", "#3f3f46", "#27272a"},  // gauge_track
    {false, "#7aa2f7", "#24283b", "#60a5fa", "#37373d"},  // gauge_fill
});
// Guards the count alone. Two swapped rows still compile and exchange the looks of two styles, so
// insert a new row at the position of its enumerator.
static_assert(kRows.size() == kPaletteSize, "each palette style needs a row in kRows");

// Fills each slot from the row with the same index, taking the night columns or the dark ones. The
// assertion above keeps kRows[i] in range.
Palette palette_of(bool night) {
  Palette p;
  for (std::size_t i = 0; i < kPaletteSize; ++i) {
    const Row& r = kRows[i];
    p[i] = ThemeStyle{colour(night ? r.night_fg : r.dark_fg), colour(night ? r.night_bg : r.dark_bg),
                      static_cast<std::uint8_t>(r.bold ? ThemeStyle::BOLD : 0)};
  }
  return p;
}

Animation token(Duration duration, Easing easing) { return Animation::of(duration, easing); }

MotionTokens standard_tokens() {
  // The tokens are matched to the fields of MotionTokens by position and share one type, so the
  // compiler would not notice two of them changing places.
  return {token(120ms, Easing::ease_out()), token(180ms, Easing::ease_out()), token(320ms, Easing::ease_in_out()),
          token(120ms, Easing::ease_out()), token(220ms, Easing::ease_out()), token(160ms, Easing::ease_out()),
          token(120ms, Easing::ease_in())};
}

EffectPresets standard_presets() {
  // Starts at 18% of full size. Anchor 4 is the centre in the table that zoom() uses, and the two
  // zeros are custom anchor coordinates, which matter only for anchor 9.
  const Effect::Zoom zoom{0.18, 4, 0.0, 0.0};
  // The array size is deduced from the list, which lets the assertion below catch a missing or
  // extra entry. It does not check the order.
  std::array presets{
      Effect{Effect::Group{{Effect::Fade{0.0, 1.0}, zoom}}},
      Effect{Effect::Group{{Effect::Fade{1.0, 0.0}, zoom}}},
      Effect::stagger(0, 0.04, Effect::Wipe{0, false, 0.08}),
      Effect{Effect::RandomDissolve{true, 0xd15501f3}},
      Effect{Effect::Shine{0, TuiColor::rgb(255, 255, 180), 0.22}},
      Effect{Effect::Wipe{2, false, 0.05}},
  };
  static_assert(std::tuple_size_v<decltype(presets)> == std::tuple_size_v<EffectPresets>,
                "each effect preset needs an effect in standard_presets");
  return presets;
}

}  // namespace

// Only the name and palette differ between callers; the rest is the same for themes built here.
Theme Theme::create(std::string name, const Palette& palette) {
  return Theme{
      .name = std::move(name),
      .motion = standard_tokens(),
      .tab_width = 4,
      .cjk = false,
      .effects = standard_presets(),
      .aspect = 1.0,
      .palette = palette,
  };
}

Theme Theme::dark() { return create("dark", palette_of(false)); }

Theme Theme::tokyo_night() { return create("tokyo-night", palette_of(true)); }

Theme Theme::from_palette(const PaletteColors& c) {
  // Styles without an override below, such as the danger buttons and the badges, keep their dark
  // colours, as do the name, motion and effects.
  Theme theme = dark();
  // Describes the full replacement for one style: an unset colour is written as unset, and a false
  // bold clears the attribute.
  struct Override {
    P style;
    std::optional<TuiColor> fg, bg;
    bool bold;
  };
  // Marks a side that must end up without a colour. For gauge_track this removes the dark
  // background "#27272a" instead of letting it show through.
  const std::optional<TuiColor> none;
  const Override overrides[] = {
      {P::button_primary, c.background, c.accent, true},
      {P::button_primary_focused, c.background, c.accent_alt, true},
      {P::button_primary_hover, c.background, c.accent_alt, true},
      {P::button_secondary, c.text, c.highlight, false},
      {P::button_secondary_focused, c.accent, c.highlight, true},
      {P::button_secondary_hover, c.accent, c.highlight, true},
      {P::input, c.text, c.highlight, false},
      {P::input_focused, c.accent, c.highlight, true},
      {P::text, c.text, none, false},
      {P::text_muted, c.muted, none, false},
      {P::text_subtle, c.muted, none, false},
      {P::text_strong, c.text, none, true},
      {P::base, c.text, c.background, false},
      {P::panel, c.text, c.surface, false},
      {P::panel_title, c.muted, c.surface, false},
      {P::card, c.text, c.surface, false},
      {P::panel_alt, c.text, c.surface, false},
      {P::selected, c.accent, c.highlight, false},
      {P::selected_focused, c.accent, c.highlight, true},
      {P::selection_soft, c.accent, c.highlight, false},
      {P::fill_accent_alt, c.accent, c.highlight, true},
      {P::button_disabled, c.muted, none, false},
      {P::border, c.border, none, false},
      {P::border_focused, c.accent, none, false},
      {P::inverse, c.background, c.accent, false},
      {P::selection_bg, none, c.highlight, false},
      {P::gauge_track, c.border, none, false},
      {P::gauge_fill, c.muted, none, false},
  };
  for (const Override& o : overrides) {
    // Assigns the whole ThemeStyle rather than merging, so nothing of the dark entry survives for
    // a listed style.
    theme.style(o.style) = ThemeStyle{o.fg, o.bg, static_cast<std::uint8_t>(o.bold ? ThemeStyle::BOLD : 0)};
  }
  return theme;
}

}  // namespace vantok::tui
