// What effects share: the per-cell hash, the context, and the small cell
// transforms (dim, tint, blank test).

#include <algorithm>
#include <bit>
#include <cmath>

#include "vantok/render/text.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/visual_engine/effects.hpp"

namespace vantok::tui {
namespace {

// Makes repeatable random-looking draws from cell positions and fades or recolours single cells in
// place. An EffectContext is made by create, which brings time and aspect into range, and at
// copies it for another moment of the same effect. The cell transforms then read the theme and
// colour depth from that context. It keeps only a pointer to the theme, so the theme must outlive
// the context and its copies.
constexpr double kCellEpsilon = 0x1p-52;

// Drops the fraction, so 3.2 and 3.9 name the same cell. The cap at 65535 keeps the cast in range
// even for infinity.
std::uint64_t coordinate(double v) {
  if (!(v > 0)) return 0;  // negative or not a number
  return v >= 65535.0 ? 65535 : static_cast<std::uint64_t>(v);
}

// Each step can be undone (an xor with a right shift, a product with an odd number), so two
// different inputs never give the same result. Zero stays zero.
std::uint64_t finalise(std::uint64_t z) {
  z ^= z >> 30;
  z *= 0xbf58476d1ce4e5b9ULL;
  z ^= z >> 27;
  z *= 0x94d049bb133111ebULL;
  z ^= z >> 31;
  return z;
}

render::Attributes with_attribute(const std::optional<render::Attributes>& attr, render::Attribute a) {
  return attr.value_or(render::Attributes{}).with(a);
}

void set_foreground(render::Style& style, std::optional<render::Color> color) {
  if (!style.colors) style.colors = render::ColorPair{};
  style.colors->foreground = color;
}

}  // namespace

// The two axes use different multipliers, so that (1, 2) and (2, 1) do not fall together. The same
// cell and key give the same draw, at least 0 and below 1.
double effect_noise(double x, double y, std::uint64_t key) {
  const std::uint64_t z = (coordinate(x) * 0x9e3779b97f4a7c15ULL) ^ (coordinate(y) * 0xbf58476d1ce4e5b9ULL) ^ key;
  // The top 53 bits, so that the draw stays below 1.
  return static_cast<double>(finalise(z) >> 11) * 0x1p-53;
}

EffectContext EffectContext::create(double t, const render::Rect& area, const Theme& theme, double aspect,
                                    std::uint64_t seed) {
  EffectContext ctx;
  // The test for NaN comes first because clamp would let it through.
  ctx.t = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0);
  ctx.area = area;
  ctx.theme = &theme;
  ctx.aspect = std::isnan(aspect) ? 1.0 : std::max(aspect, kCellEpsilon);
  ctx.seed = seed;
  return ctx;
}

EffectContext EffectContext::at(double t) const {
  EffectContext ctx = *this;
  ctx.t = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0);
  return ctx;
}

// An RGB foreground is scaled towards black: 200 at amount 0.25 becomes 150. A cell without a
// foreground takes the theme's muted text colour, whatever the amount. Any other colour stays as
// it is and can only gain the Dim attribute, which needs an amount above 0.25.
void dim_cell(EffectCell& cell, double amount, const EffectContext& ctx) {
  amount = std::clamp(std::isnan(amount) ? 0.0 : amount, 0.0, 1.0);
  const std::optional<render::Color> fg = cell.style.foreground();
  if (fg && fg->is_rgb()) {
    const render::Rgb c = fg->rgb_value();
    auto scale = [amount](std::uint8_t v) {
      return static_cast<std::uint8_t>(std::clamp(std::round(v * (1.0 - amount)), 0.0, 255.0));
    };
    set_foreground(cell.style, render::Color::rgb(scale(c.r), scale(c.g), scale(c.b)));
  } else if (!fg) {
    const auto& muted = ctx.theme->style(PaletteStyle::text_muted).fg;
    set_foreground(cell.style, map_color(muted.value_or(TuiColor(TuiColor::Kind::White)), ctx.true_color));
  }
  if (amount > 0.25) cell.style.attr = with_attribute(cell.style.attr, render::Attribute::Dim);
}

// Two RGB colours are mixed: 100 towards 200 at 0.25 gives 125. Other pairs have no midpoint, so
// the target replaces the foreground in one step once the amount reaches 0.5.
void tint_foreground(EffectCell& cell, TuiColor color, double amount, const EffectContext& ctx) {
  const std::optional<render::Color> target = map_color(color, ctx.true_color);
  const std::optional<render::Color> fg = cell.style.foreground();
  if (fg && target && fg->is_rgb() && target->is_rgb()) {
    const render::Rgb a = fg->rgb_value(), b = target->rgb_value();
    auto mix = [amount](std::uint8_t x, std::uint8_t y) {
      return static_cast<std::uint8_t>(std::clamp(std::round(x + (static_cast<double>(y) - x) * amount), 0.0, 255.0));
    };
    set_foreground(cell.style, render::Color::rgb(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)));
  } else if (amount >= 0.5) {
    set_foreground(cell.style, target);
  }
}

// A cluster is blank only if each of its code points is white space; an empty symbol is blank too.
bool is_blank(const render::Symbol& symbol) {
  auto white = [](char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
  };
  if (symbol.is_empty()) return true;
  if (symbol.is_scalar()) return white(symbol.as_scalar());
  std::string_view text = symbol.as_cluster().view();
  while (!text.empty()) {
    const auto [c, n] = render::text::decode(text);
    // A decode that consumes nothing must end the loop, which would otherwise never advance.
    if (n == 0 || !white(c)) return false;
    text.remove_prefix(n);
  }
  return true;
}

}  // namespace vantok::tui
