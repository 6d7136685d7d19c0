// Colours, label fitting and pixel drawing shared by the screen and the panel.

#include <algorithm>
#include <cmath>

#include "launcher/fx/effects.hpp"
#include "launcher/screen.hpp"
#include "vantok/render/text.hpp"

namespace vantok::playground::launcher {

render::Color to_color(PackedColor c) { return render::Color::rgb(red_of(c), green_of(c), blue_of(c)); }

PackedColor lighten(PackedColor c, float t) { return lerp_rgb(c, pack_rgb(255, 255, 255), t); }

render::Style cell_style(PackedColor fg, PackedColor bg, bool bold) {
  render::Style style;
  style.fg(to_color(fg)).bg(to_color(bg));
  if (bold) style.attribute(render::Attribute::Bold);
  return style;
}

std::size_t label_width(std::string_view text) { return render::text::display_width_with(4, false, text); }

// Negative places must be dropped before u16, which would move them to column or row 0. The result
// of set_string is ignored, so a failed label does not stop the frame.
void put(render::Chunk& chunk, int x, int y, std::string_view text, const render::Style& style) {
  if (x < 0 || y < 0) return;
  (void)chunk.set_string(u16(x), u16(y), text, style);
}

// The ellipsis counts towards the limit: "Launch" cut to 4 columns becomes "Lau…". A limit of 1
// leaves just the ellipsis, and 0 gives an empty string.
std::string fit_label(std::string_view text, std::size_t max_width) {
  if (max_width == 0) return {};
  if (label_width(text) <= max_width) return std::string(text);
  if (max_width == 1) return "…";
  std::string out(render::text::truncate_to_width(4, false, text, max_width - 1));
  out += "…";
  return out;
}

render::RenderResult<void> draw_pixels(render::Chunk& chunk, canvas::Canvas& canvas, const PixelBuffer& pixels,
                                       std::size_t width, std::size_t height, PackedColor background) {
  const std::size_t columns = chunk.area().width;
  const std::size_t rows = chunk.area().height;
  if (columns == 0 || rows == 0) return {};
  canvas.clear();
  canvas.background = to_color(background);
  canvas.fixed_bounds = true;
  // Bounds are given in cells, while the points below are plotted in half-cell rows, two per cell.
  canvas.set_bounds(0, static_cast<std::int32_t>(columns) - 1, 0, static_cast<std::int32_t>(rows) - 1);
  const std::size_t dot_rows = 2 * rows;
  // An image larger than the chunk is cropped at the right and bottom; a smaller one leaves the
  // background showing.
  for (std::size_t i = 0; i < std::min(height, dot_rows); ++i) {
    for (std::size_t j = 0; j < std::min(width, columns); ++j) {
      const std::size_t at = (i * width + j) * 3;
      if (at + 2 >= pixels.size()) continue;
      // Image rows count downwards and canvas rows upwards, hence the flip: in a chunk of 2 rows,
      // image row 0 lands on dot row 3.
      canvas.plot_int(static_cast<std::int32_t>(j), static_cast<std::int32_t>(dot_rows - 1 - i),
                      render::Color::rgb(pixels[at], pixels[at + 1], pixels[at + 2]));
    }
  }
  if (auto drawn = canvas.render(chunk); !drawn) return std::unexpected(drawn.error());
  return {};
}

Accents frame_accents(const LauncherApp& app) {
  const Accents to = KIND_ACCENTS[app.selected % kKindCount];
  if (!app.transition.running()) return to;
  const Accents from = KIND_ACCENTS[app.transition.from % kKindCount];
  const float p = app.transition.progress;
  // Cubic ease-out: fast at first, slow at the end. Progress 0.5 gives 1 - 0.125 = 0.875; a
  // non-finite progress stays on the old accents.
  const float e = std::isfinite(p) ? 1.0f - std::pow(1.0f - std::clamp(p, 0.0f, 1.0f), 3.0f) : 0.0f;
  return {lerp_rgb(from.primary, to.primary, e), lerp_rgb(from.secondary, to.secondary, e)};
}

float pulse_envelope(const LauncherApp& app) {
  const double since = app.time - app.cards[app.selected].pulse_time;
  // Written as a negated range so that a NaN also gives 0.
  if (!(since >= 0.0 && since <= 1.4)) return 0.0f;
  // Falls from 1 to 0 and is squared: 0.7 s after the pulse k is 0.5 and the envelope 0.25.
  const double k = 1.0 - since / 1.4;
  return static_cast<float>(k * k);
}

}  // namespace vantok::playground::launcher
