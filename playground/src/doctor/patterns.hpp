#pragma once
// The calibration lab's animated test picture: four procedural patterns,
// sampled into a dot canvas or into a pixel raster inside a lab panel.

#include <cstdint>
#include <optional>
#include <vector>

#include "vantok/canvas/canvas.hpp"
#include "vantok/render/chunk.hpp"
#include "vantok/render/raster.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::playground::doctor {

inline constexpr int kPatternCount = 4;
inline constexpr render::Rgb kPanelBackground{9, 12, 20};

// Pattern 0..3 at x, y in −1..1 (y = −1 is the top edge) and time t in
// seconds; R in the lowest byte, then G, then B.
std::uint32_t calibration_pattern_color(int pattern, float x, float y, float t);

constexpr render::Rgb unpack_rgb(std::uint32_t packed) {
  return {static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
          static_cast<std::uint8_t>(packed >> 16)};
}

// The pattern's dots on a columns x rows grid, at the centres of equal
// cells over −1..1, with what does not move with time (radius, angle, the
// torus's falloff) worked out once for every frame of that size.
struct PatternGrid {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  std::vector<float> xs;  // per column
  std::vector<float> ys;  // per row
  std::vector<float> radius, angle, falloff;  // per dot, row by row
  std::vector<float> orb_xs, orb_ys, orb_depth;  // the orb's normal: per column, row and dot
  std::vector<float> ring_wave;                  // per column, of the frame last painted

  // Fits the grid to a size; the same size keeps what is worked out.
  void fit(std::uint32_t new_columns, std::uint32_t new_rows);
};

// Paints the pattern into the interior of `panel` (inside its one-cell
// border) with the canvas's glyphs; `panel` is chunk-local. A grid, kept
// from frame to frame, saves the dots' fixed quantities.
render::RenderResult<void> paint_unicode_pattern(canvas::Canvas& canvas, int pattern, float t, const render::Rect& panel,
                                                 render::Chunk& chunk, PatternGrid* grid = nullptr);

// A Sixel cell's raster: the one whose pixels it shows, kept while they stay
// the same, for `frames` frames so far.
struct KeptCellRaster {
  std::optional<render::Raster> raster;
  std::uint32_t frames = 0;
};

// The last pattern raster painted: an unchanged picture keeps its raster,
// so the terminal is not sent the same pixels again. With Sixel, each cell
// of the panel also keeps the raster it showed while its own pixels stay the
// same, so that the presenter neither encodes nor sends it again.
struct PixelPatternCache {
  int pattern = -1;
  float t = 0.0f;
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  std::optional<render::Raster> raster;
  std::uint16_t kept_columns = 0;
  std::vector<KeptCellRaster> kept;  // row by row over the panel's inside
  PatternGrid grid;
};

// Paints the pattern as one raster over the panel's interior, sized from the
// selected protocol's cell pixels; nothing without a selected raster. With a
// cache, the same pattern, time and size reuse the raster painted before.
render::RenderResult<void> paint_pixel_pattern(int pattern, float t, const std::optional<render::RasterSupport>& selected,
                                               const render::Rect& panel, render::Chunk& chunk,
                                               PixelPatternCache* cache = nullptr);

// Covers the whole chunk with one raster, one fragment per cell.
render::RenderResult<void> fill_raster(render::Chunk& chunk, const render::Raster& raster, render::RasterFit fit,
                                       render::RasterAlign align_x, render::RasterAlign align_y, render::Rgb background);

}  // namespace vantok::playground::doctor
