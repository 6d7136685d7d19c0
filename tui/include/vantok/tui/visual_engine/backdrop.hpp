#pragma once
// The frosted-glass layer under a composited surface: the frame under the
// surface is sampled once per pass (optionally box-blurred), and each
// surface cell drawn takes its background from it, tinted and faded by an
// optional opacity mask.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "vantok/canvas/tui_color.hpp"
#include "vantok/render/buffer.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/render/style.hpp"
#include "vantok/tui/visual_engine/effects.hpp"

namespace vantok::tui {

struct Theme;

// Opacity of the backdrop at a cell of the composited area (x, y, width, height).
using BackdropMask = std::function<double(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t)>;

struct BackdropSpec {
  BackdropMask mask;  // empty: fully opaque
  double strength = 0;
  std::uint16_t blur_radius = 0;
  std::optional<TuiColor> tint;
};

struct Rgbf {
  float r = 0, g = 0, b = 0;
};

// What the frame shows at a sampled cell; absent for continuation cells and
// cells that do not hold exactly one character.
struct UnderCell {
  char32_t symbol = U' ';
  render::Rgb fg, bg;
  std::optional<render::Attributes> attr;
};

struct PreparedBackdrop {
  std::uint16_t x0 = 0, y0 = 0, width = 0, height = 0;  // the sampled region of the frame
  std::vector<Rgbf> sharp;
  std::vector<Rgbf> blurred;
  std::vector<std::optional<UnderCell>> under;
};

// The RGB a colour shows: the standard 16-colour palette for named and low
// indexed colours, the 6×6×6 cube and the grey ramp above; `fallback` for
// unset and reset colours.
render::Rgb color_to_rgb(std::optional<render::Color> color, render::Rgb fallback);
// The theme's default foreground (`text`, white) or background (`base`, black).
render::Rgb default_rgb(const Theme& theme, bool background);

PreparedBackdrop prepare_backdrop(const BackdropSpec& spec, const render::Buffer& frame, const render::Rect& dest,
                                  const Theme& theme);

// Shades one surface cell of the composited area `dest` about to be drawn
// at frame cell (fx, fy); false when the cell is hidden (the frame shows
// through).
bool shade_cell(const PreparedBackdrop& backdrop, const BackdropSpec& spec, EffectCell& cell, const render::Rect& dest,
                std::int64_t fx, std::int64_t fy, const EffectContext& ctx);

}  // namespace vantok::tui
