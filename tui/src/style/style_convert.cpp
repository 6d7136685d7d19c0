/*
 * Turns theme colours and styles into the renderer's types, and blends or layers them before that.
 * An unset colour stays unset throughout, which lets a later layer decide. Where two values can't
 * be mixed, a blend switches from the first to the second at the halfway point.
 */
#include "vantok/tui/style_convert.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vantok::tui {

namespace {

using K = TuiColor::Kind;

// Must stay in the same order as kReference, since the search uses one index for both; map_color
// also indexes it directly.
constexpr std::array<K, 8> kNamed = {K::Black, K::Red, K::Green, K::Yellow, K::Blue, K::Magenta, K::Cyan, K::White};
// What the eight named colours look like, for the nearest-colour search.
constexpr std::array<render::Rgb, 8> kReference = {{
    {0, 0, 0}, {205, 49, 49}, {13, 188, 121}, {229, 229, 16}, {36, 114, 200}, {188, 63, 188}, {17, 168, 205},
    {229, 229, 229},
}};

// Compares squared distances, which order the same as real ones and fit an int: at most 3 * 255 *
// 255 = 195075.
TuiColor nearest_named(render::Rgb c) {
  std::size_t best = 0;
  int best_distance = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < kReference.size(); ++i) {
    int dr = c.r - kReference[i].r, dg = c.g - kReference[i].g, db = c.b - kReference[i].b;
    int d = dr * dr + dg * dg + db * db;
    if (d < best_distance) {  // ties keep the earlier colour
      best_distance = d;
      best = i;
    }
  }
  return TuiColor(kNamed[best]);
}

// NaN fails the comparison and becomes 0.
double clamp_unit(double t) { return t > 0.0 ? std::min(t, 1.0) : 0.0; }

// Going from 10 to 20 at 0.25 gives 12.5, rounded to 13.
std::uint8_t mix_channel(std::uint8_t a, std::uint8_t b, double t) {
  double v = std::round(a + (static_cast<double>(b) - a) * t);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

// With one side unset there is nothing to mix, so the colour appears or vanishes at one half.
std::optional<TuiColor> lerp_side(std::optional<TuiColor> a, std::optional<TuiColor> b, double t) {
  if (a && b) return lerp_color(*a, *b, t);
  return t < 0.5 ? a : b;
}

}  // namespace

render::Style convert_style(const ThemeStyle& style) {
  render::Style out;
  if (style.fg || style.bg) {
    out.colors = render::ColorPair{style.fg ? std::optional(to_color(*style.fg)) : std::nullopt,
                                   style.bg ? std::optional(to_color(*style.bg)) : std::nullopt};
  }
  // No modifiers leaves attr unset instead of setting an empty group.
  if (style.modifiers != 0) {
    render::Attributes attrs;
    if (style.modifiers & ThemeStyle::BOLD) attrs = attrs.with(render::Attribute::Bold);
    if (style.modifiers & ThemeStyle::ITALIC) attrs = attrs.with(render::Attribute::Italic);
    if (style.modifiers & ThemeStyle::UNDERLINED) attrs = attrs.with(render::Attribute::Underlined);
    out.attr = attrs;
  }
  return out;
}

std::optional<render::Color> map_color(std::optional<TuiColor> color, bool true_color) {
  if (!color) return std::nullopt;
  if (!true_color) {
    if (color->kind() == K::Rgb) return to_color(nearest_named(color->rgb_value()));
    // Folds the index onto the eight names by remainder: 9 becomes 1, red, and so does 17.
    if (color->kind() == K::Indexed) return to_color(TuiColor(kNamed[color->index() % 8]));
  }
  return to_color(*color);
}

TuiColor lerp_color(TuiColor a, TuiColor b, double t) {
  t = clamp_unit(t);
  if (a.kind() == K::Rgb && b.kind() == K::Rgb) {
    render::Rgb x = a.rgb_value(), y = b.rgb_value();
    return TuiColor::rgb(mix_channel(x.r, y.r, t), mix_channel(x.g, y.g, t), mix_channel(x.b, y.b, t));
  }
  return t < 0.5 ? a : b;
}

ThemeStyle lerp_style(const ThemeStyle& a, const ThemeStyle& b, double t) {
  t = clamp_unit(t);
  return ThemeStyle{lerp_side(a.fg, b.fg, t), lerp_side(a.bg, b.bg, t), t < 0.5 ? a.modifiers : b.modifiers};
}

// Modifiers replace the base's as a group: bold under italic gives italic alone. An overlay with
// none can't clear the base's.
ThemeStyle merge_style(const ThemeStyle& base, const ThemeStyle& over) {
  return ThemeStyle{over.fg ? over.fg : base.fg, over.bg ? over.bg : base.bg,
                    over.modifiers != 0 ? over.modifiers : base.modifiers};
}

}  // namespace vantok::tui
