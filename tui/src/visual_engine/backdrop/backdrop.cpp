/*
 * Paints a translucent, optionally blurred backdrop behind a surface. prepare_backdrop first
 * samples the frame around the destination into row-major arrays: one blended colour per cell, its
 * blurred version, and the glyph underneath where it can be shown again. shade_cell then uses a
 * cell's frame position to find the same index in those arrays and mixes the samples with the tint
 * by strength and mask. Both stages resolve terminal colours to RGB through color_to_rgb, with
 * theme defaults for unset sides, so the prepared data must come from the same spec and
 * destination that are used for shading.
 */
#include "vantok/tui/visual_engine/backdrop.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme.hpp"

namespace vantok::tui {
namespace {

using render::Color;
using ColorKind = Color::Kind;

// Ordered by ANSI index, because both ansi_index and indexed_rgb use the position as the colour
// number.
constexpr std::array<render::Rgb, 16> kAnsi16{{
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xc0, 0xc0, 0xc0},
    {0x80, 0x80, 0x80}, {0xff, 0x00, 0x00}, {0x00, 0xff, 0x00}, {0xff, 0xff, 0x00},
    {0x00, 0x00, 0xff}, {0xff, 0x00, 0xff}, {0x00, 0xff, 0xff}, {0xff, 0xff, 0xff},
}};

// Maps named colours to their ANSI slots. Kinds without a fixed slot, such as Reset, give nullopt
// so that the caller can use its fallback.
std::optional<std::size_t> ansi_index(ColorKind kind) {
  switch (kind) {
    case ColorKind::Black: return 0;
    case ColorKind::DarkRed: return 1;
    case ColorKind::DarkGreen: return 2;
    case ColorKind::DarkYellow: return 3;
    case ColorKind::DarkBlue: return 4;
    case ColorKind::DarkMagenta: return 5;
    case ColorKind::DarkCyan: return 6;
    case ColorKind::Grey: return 7;
    case ColorKind::DarkGrey: return 8;
    case ColorKind::Red: return 9;
    case ColorKind::Green: return 10;
    case ColorKind::Yellow: return 11;
    case ColorKind::Blue: return 12;
    case ColorKind::Magenta: return 13;
    case ColorKind::Cyan: return 14;
    case ColorKind::White: return 15;
    default: return std::nullopt;
  }
}

// Resolves a 256-colour index: 16 base colours, a 6 x 6 x 6 cube, then 24 greys. Index 196 gives i
// = 180, hence levels 5, 0, 0 and the colour (255, 0, 0).
render::Rgb indexed_rgb(std::uint8_t n) {
  if (n < 16) return kAnsi16[n];
  if (n >= 232) {
    // Runs from 8 at index 232 to 238 at 255, so it fits in a byte.
    const auto v = static_cast<std::uint8_t>(8 + 10 * (n - 232));
    return {v, v, v};
  }
  static constexpr std::array<std::uint8_t, 6> kLevels{0, 95, 135, 175, 215, 255};
  const int i = n - 16;
  return {kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]};
}


// How much of a cell the glyph's foreground covers.
double coverage(const render::Symbol& symbol) {
  // A symbol that is not a single code point counts as pure background.
  if (!symbol.is_scalar()) return 0.0;
  const char32_t c = symbol.as_scalar();
  switch (c) {
    case U' ': case U'\u2800': return 0.0;
    case U'\u2580': case U'\u2584': case U'\u258C': case U'\u2590': case U'\u2592': return 0.5;
    case U'\u2593': return 0.75;
    case U'\u2588': return 1.0;
    default: break;
  }
  // Braille patterns encode one dot per bit, so the set bits out of eight give the covered share.
  // The blank pattern was already handled in the switch.
  if (c > 0x2800 && c <= 0x28FF) return std::popcount(static_cast<unsigned>(c - 0x2800)) / 8.0;
  return 0.25;
}

// Clamping comes before the cast because converting an out-of-range double to a byte is undefined.
std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

std::optional<Color> mapped_rgb(double r, double g, double b, const EffectContext& ctx) {
  return map_color(TuiColor::rgb(channel(r), channel(g), channel(b)), ctx.true_color);
}

// Mean of each cell's (2r + 1)² window, clipped to the region, through a
// summed-area table.
std::vector<Rgbf> box_blur(const std::vector<Rgbf>& sharp, std::size_t w, std::size_t h, std::size_t r) {
  // The extra zero row and column let windows that touch the top or left edge use the same formula
  // as the rest. Entry (x, y) holds the sum over columns below x and rows below y.
  std::vector<std::array<double, 3>> sat((w + 1) * (h + 1), {0, 0, 0});
  auto at = [&](std::size_t x, std::size_t y) -> std::array<double, 3>& { return sat[y * (w + 1) + x]; };
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const Rgbf& c = sharp[y * w + x];
      const auto &up = at(x + 1, y), &left = at(x, y + 1), &diag = at(x, y);
      at(x + 1, y + 1) = {c.r + up[0] + left[0] - diag[0], c.g + up[1] + left[1] - diag[1],
                          c.b + up[2] + left[2] - diag[2]};
    }
  }
  std::vector<Rgbf> out(w * h);
  for (std::size_t y = 0; y < h; ++y) {
    // The bounds are half-open, and the test avoids unsigned wrap-around near zero. With r = 1 on
    // a 5 x 5 region, the corner covers 0 to 2 both ways, so n = 4, while the centre has n = 9.
    // Dividing by the clipped count keeps edges from darkening.
    const std::size_t ya = y > r ? y - r : 0, yb = std::min(y + r + 1, h);
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t xa = x > r ? x - r : 0, xb = std::min(x + r + 1, w);
      const double n = static_cast<double>((xb - xa) * (yb - ya));
      std::array<double, 3> s;
      for (int k = 0; k < 3; ++k) s[k] = at(xb, yb)[k] - at(xa, yb)[k] - at(xb, ya)[k] + at(xa, ya)[k];
      out[y * w + x] = {float(s[0] / n), float(s[1] / n), float(s[2] / n)};
    }
  }
  return out;
}

}  // namespace

render::Rgb color_to_rgb(std::optional<Color> color, render::Rgb fallback) {
  // Unset and Reset both mean the terminal's own colour, which cannot be known here, so the
  // caller's fallback stands in.
  if (!color || color->kind() == ColorKind::Reset) return fallback;
  if (color->is_rgb()) return color->rgb_value();
  if (color->is_ansi()) return indexed_rgb(color->ansi_value());
  if (auto i = ansi_index(color->kind())) return kAnsi16[*i];
  return fallback;
}

render::Rgb default_rgb(const Theme& theme, bool background) {
  const ThemeStyle& s = theme.style(background ? PaletteStyle::base : PaletteStyle::text);
  // A theme may leave this side unset; black or white then serves as the default.
  const std::optional<TuiColor>& side = background ? s.bg : s.fg;
  const TuiColor fallback(background ? TuiColor::Kind::Black : TuiColor::Kind::White);
  return color_to_rgb(to_color(side.value_or(fallback)), kAnsi16[background ? 0 : 15]);
}

PreparedBackdrop prepare_backdrop(const BackdropSpec& spec, const render::Buffer& frame, const render::Rect& dest,
                                  const Theme& theme) {
  const std::uint32_t r = spec.blur_radius;
  // The region is widened by the blur radius so that windows at the destination's edge see real
  // neighbours. The comparison guards the unsigned subtraction.
  const std::uint32_t x0 = dest.x > r ? dest.x - r : 0, y0 = dest.y > r ? dest.y - r : 0;
  // Summed in 32 bits so that a 16-bit position plus width cannot wrap. For x = 10, width 20 and r
  // = 2 in an 80-column frame, the region spans 8 to 32.
  const std::uint32_t x1 = std::min<std::uint32_t>(std::uint32_t{dest.x} + dest.width + r, frame.width());
  const std::uint32_t y1 = std::min<std::uint32_t>(std::uint32_t{dest.y} + dest.height + r, frame.height());
  PreparedBackdrop out;
  out.x0 = static_cast<std::uint16_t>(x0);
  out.y0 = static_cast<std::uint16_t>(y0);
  out.width = static_cast<std::uint16_t>(x1 > x0 ? x1 - x0 : 0);
  out.height = static_cast<std::uint16_t>(y1 > y0 ? y1 - y0 : 0);
  const std::size_t cells = std::size_t{out.width} * out.height;
  out.sharp.reserve(cells);
  out.under.reserve(cells);
  const render::Rgb default_fg = default_rgb(theme, false), default_bg = default_rgb(theme, true);
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) {
      const std::size_t index = frame.index_of(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
      const render::Cell& at = frame.cell(index);
      // A cell covered by a wide glyph takes its style and symbol from the owning cell.
      const render::Cell& cell = at.owner ? frame.cell(*at.owner) : at;
      const render::Style& style = cell.content.style;
      render::Rgb fg = color_to_rgb(style.foreground(), default_fg), bg = color_to_rgb(style.background(), default_bg);
      // Saved before the swap because UnderCell also carries the attributes: Reverse is still set
      // there, and swapped colours would be reversed twice.
      const render::Rgb raw_fg = fg, raw_bg = bg;
      if (style.attr && style.attr->has(render::Attribute::Reverse)) std::swap(fg, bg);
      const double c = coverage(cell.content.symbol);
      out.sharp.push_back({float(bg.r * (1 - c) + fg.r * c), float(bg.g * (1 - c) + fg.g * c),
                           float(bg.b * (1 - c) + fg.b * c)});
      // The empty entry keeps under aligned with sharp, since both are read with the same index.
      if (at.is_continuation() || !cell.content.symbol.is_scalar()) {
        out.under.emplace_back();
      } else {
        out.under.push_back(UnderCell{cell.content.symbol.as_scalar(), raw_fg, raw_bg, style.attr});
      }
    }
  }
  out.blurred = r > 0 ? box_blur(out.sharp, out.width, out.height, r) : out.sharp;
  return out;
}

bool shade_cell(const PreparedBackdrop& backdrop, const BackdropSpec& spec, EffectCell& cell, const render::Rect& dest,
                std::int64_t fx, std::int64_t fy, const EffectContext& ctx) {
  double alpha = 1.0;
  if (spec.mask) {
    // The v > 0 test also sends NaN to zero, and the upper limit keeps the cast to 16 bits
    // defined.
    auto coord = [](double v) { return v > 0 ? static_cast<std::uint16_t>(std::min(v, 65535.0)) : std::uint16_t{0}; };
    const double m = spec.mask(coord(cell.src_x), coord(cell.src_y), dest.width, dest.height);
    alpha = std::isfinite(m) ? std::clamp(m, 0.0, 1.0) : 0.0;
  }
  const bool blank = cell.symbol.is_empty() || (cell.symbol.is_scalar() && cell.symbol.as_scalar() == U' ');
  // A blank cell with nothing to blend reports false and is left untouched.
  if ((alpha == 0 || (spec.blur_radius == 0 && spec.strength == 0)) && blank) return false;

  const std::int64_t rx = fx - backdrop.x0, ry = fy - backdrop.y0;
  // Outside the sampled region there is nothing to blend with, so the cell is kept as it is.
  if (rx < 0 || ry < 0 || rx >= backdrop.width || ry >= backdrop.height) return true;
  const std::size_t index = static_cast<std::size_t>(ry) * backdrop.width + static_cast<std::size_t>(rx);

  const double d = static_cast<float>(spec.strength);
  const render::Rgb own_bg = color_to_rgb(cell.style.background(), default_rgb(*ctx.theme, true));
  const render::Rgb tint = spec.tint ? color_to_rgb(to_color(*spec.tint), own_bg) : own_bg;
  const double ad = alpha * d;

  const auto& under = backdrop.under[index];
  // A space shows what lies beneath: the glyph and attributes are restored, and both its colours
  // move towards the tint. With strength 0.5 and full alpha, a channel of 200 under a tint of 0
  // becomes 100.
  if (cell.symbol.is_scalar() && cell.symbol.as_scalar() == U' ' && under) {
    auto mix = [&](render::Rgb u) {
      return mapped_rgb(u.r * (1 - ad) + tint.r * ad, u.g * (1 - ad) + tint.g * ad, u.b * (1 - ad) + tint.b * ad,
                        ctx);
    };
    cell.set_char(under->symbol);
    cell.style.attr = under->attr;
    cell.style.colors = render::ColorPair{mix(under->fg), mix(under->bg)};
    return true;
  }
  const Rgbf& blur = backdrop.blurred[index];
  const Rgbf& sharp = backdrop.sharp[index];
  // Strength mixes tint with blur, then alpha mixes that with the unblurred colour. At alpha 1 and
  // strength 0.5, tint 0 and blur 100 give 50; at alpha 0 the sharp value is returned.
  auto shade = [&](double t, double b, double s) { return alpha * (d * t + (1 - d) * b) + (1 - alpha) * s; };
  const auto bg = mapped_rgb(shade(tint.r, blur.r, sharp.r), shade(tint.g, blur.g, sharp.g),
                             shade(tint.b, blur.b, sharp.b), ctx);
  if (!cell.style.colors) cell.style.colors = render::ColorPair{};
  cell.style.colors->background = bg;
  return true;
}

}  // namespace vantok::tui
