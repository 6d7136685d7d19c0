#include "doctor/patterns.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/saturate.hpp"

namespace vantok::playground::doctor {
namespace {

using render::Rgb;

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Inlined by force: called for every dot, and the call cost more than its body.
[[gnu::always_inline]] inline std::uint32_t pack(int r, int g, int b) {
  const auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return c(r) | (c(g) << 8) | (c(b) << 16);
}

// A float channel clamped to 0..255 and truncated.
inline int channel(float v) { return static_cast<int>(std::clamp(v, 0.0f, 255.0f)); }

inline float frac(float q) {
  float r = 0.0f;
  if (std::fabs(q) < 8'388'608.0f) {
    // std::fmod(q, 1) without the library call: the subtraction is exact,
    // and a whole q keeps its sign as fmod's zero does.
    r = q - static_cast<float>(static_cast<std::int32_t>(q));
    if (r == 0.0f) r = std::copysign(0.0f, q);
  } else {
    r = std::fmod(q, 1.0f);
  }
  if (r < 0.0f) r += 1.0f;
  return r == 1.0f ? 0.0f : r;  // std::fmod(r, 1) of 0..1
}

struct Channels {
  int r, g, b;
};

// std::fmod(q, 2) for a hue sector's 0..6 without the library call: there
// the subtraction is exact, as fmod is. Anything else takes fmod itself.
inline float mod2(float q) {
  if (q >= 0.0f && q < 2.0f) return q;
  if (q >= 2.0f && q < 4.0f) return q - 2.0f;
  if (q >= 4.0f && q < 6.0f) return q - 4.0f;
  return std::fmod(q, 2.0f);
}

// std::round (half away from zero) without the library call where the value
// fits the float's integers; only the sign of a zero may differ.
float round_half_away(float v) {
  if (!(std::fabs(v) < 8'388'608.0f)) return std::round(v);
  const float whole = static_cast<float>(static_cast<std::int32_t>(v));
  const float rest = v - whole;  // exact
  if (rest >= 0.5f) return whole + 1.0f;
  if (rest <= -0.5f) return whole - 1.0f;
  return whole;
}

// round_half_away(v) clamped to 0..255, as an integer. The fraction picks
// the rounding without a branch: it differs from pixel to pixel, and a
// mispredicted branch cost more than all the arithmetic here.
[[gnu::always_inline]] inline int rounded_channel(float v) {
  if (!(std::fabs(v) < 8'388'608.0f)) return static_cast<int>(std::clamp(round_half_away(v), 0.0f, 255.0f));
  const std::int32_t whole = static_cast<std::int32_t>(v);
  const float rest = v - static_cast<float>(whole);  // exact
  const std::int32_t rounded = whole + static_cast<std::int32_t>(rest >= 0.5f) - static_cast<std::int32_t>(rest <= -0.5f);
  return std::clamp(rounded, 0, 255);
}

[[gnu::always_inline]] inline Channels hsv(float h, float s, float v) {
  const float c = s * v;
  const float hp = 6.0f * h;
  const float x = c * (1.0f - std::fabs(mod2(hp) - 1.0f));
  const float m = v - c;
  const int sector = std::clamp(static_cast<int>(hp), 0, 5);
  float r = 0, g = 0, b = 0;
  switch (sector) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
  }
  return {rounded_channel(255.0f * (r + m)), rounded_channel(255.0f * (g + m)), rounded_channel(255.0f * (b + m))};
}

// The orb's highlight 191.25·d¹², as far as it shows: it is only ever added
// to a whole channel (0..255) and truncated, so only its whole part counts.
// Below 0.64 it stays under 0.91, where floats are 2⁻¹⁶ apart: nothing. Else
// d¹² in doubles (error near 1e-13) gives the whole part, returned as that
// plus a half; std::pow's result (within a unit of the last float place)
// truncates to the same whole wherever the fraction is 0.001 or more from
// a whole, and only nearer than that is std::pow itself taken. Every float
// d from 0.55 to 1.01 was checked against std::pow for all 256 channels.
inline float orb_specular(float d) {
  if (d < 0.64f) return 0.0f;
  const double d2 = double{d} * d;
  const double d4 = d2 * d2;
  const double exact = 191.25 * (d4 * d4 * d4);
  const double whole = std::floor(exact);
  if (exact - whole > 1e-3 && exact - whole < 1.0 - 1e-3) return static_cast<float>(whole) + 0.5f;
  return 255.0f * 0.75f * std::pow(d, 12.0f);
}

bool on_grid_line(float w) {
  const float s = 6.0f * w;
  return std::fabs(std::fabs(s - std::trunc(s)) - 0.5f) > 0.44f;
}

// One pattern at one instant. What is the same all over the picture (the
// light, the turn, the phases) is worked out once, and each dot computes only
// what its pattern reads: the angle only where it is used, the ring's wave
// only where the ring shows. The values are those of the plain formulas.
class PatternFrame {
 public:
  PatternFrame(int pattern, float t)
      : pattern_(pattern),
        t_(t),
        light_x_(pattern == 0 ? 0.65f * std::cos(1.1f * t) : 0.0f),
        light_z_(pattern == 0 ? 0.55f + 0.5f * std::fabs(std::sin(1.1f * t)) : 0.0f),
        light_length_(std::sqrt(light_x_ * light_x_ + kLightY * kLightY + light_z_ * light_z_)),
        turn_cos_(pattern == 1 ? std::cos(0.45f * t) : 0.0f),
        turn_sin_(pattern == 1 ? std::sin(0.45f * t) : 0.0f) {}

  std::uint32_t color(float x, float y) const {
    switch (pattern_) {
      case 0: {
        const float r = std::sqrt(x * x + y * y);
        return spectrum_orb(r, [x, y] { return std::atan2(y, x); }, [x, y, r] { return orb_normal(x, y, r); },
                            [this, x] { return ring_wave(x); });
      }
      case 1: return precision_lines(x, y, std::sqrt(x * x + y * y));
      case 2: {
        const float r = std::sqrt(x * x + y * y);
        return neon_torus(r, std::atan2(y, x), torus_falloff(r));
      }
      default: return chroma_swatches(x, y);
    }
  }

  // Calls plot(k, j, colour) for every dot of `grid`, row by row, with the
  // colours of color(x, y), reading the quantities that do not move with
  // time instead of computing them again. The pattern is chosen once for
  // the frame, not for each dot.
  template <typename Plot>
  void each_grid_dot(const PatternGrid& grid, Plot& plot) const {
    const float* radius = grid.radius.data();
    const float* angle = grid.angle.data();
    switch (pattern_) {
      case 0: {
        const float* depth = grid.orb_depth.data();
        return grid_loop(grid, plot, [&](std::uint32_t k, std::uint32_t j, std::size_t i) {
          return spectrum_orb(radius[i], [angle, i] { return angle[i]; },
                              [&grid, depth, i, j, k] { return OrbNormal{grid.orb_xs[k], grid.orb_ys[j], depth[i]}; },
                              [&grid, k] { return grid.ring_wave[k]; });
        });
      }
      case 1:
        return grid_loop(grid, plot, [&](std::uint32_t k, std::uint32_t j, std::size_t i) {
          return precision_lines(grid.xs[k], grid.ys[j], radius[i]);
        });
      case 2: {
        const float* falloff = grid.falloff.data();
        return grid_loop(grid, plot, [&](std::uint32_t, std::uint32_t, std::size_t i) {
          return neon_torus(radius[i], angle[i], falloff[i]);
        });
      }
      default:
        return grid_loop(grid, plot, [&](std::uint32_t k, std::uint32_t j, std::size_t) {
          return chroma_swatches(grid.xs[k], grid.ys[j]);
        });
    }
  }

  // Works out what of this instant is the same down each column of `grid`.
  void fill_columns(PatternGrid& grid) const {
    if (pattern_ != 0) return;
    grid.ring_wave.resize(grid.columns);
    for (std::uint32_t k = 0; k < grid.columns; ++k) grid.ring_wave[k] = ring_wave(grid.xs[k]);
  }

  struct OrbNormal {
    float x, y, z;
  };

  // The orb's surface normal over dot (x, y) at radius r.
  static OrbNormal orb_normal(float x, float y, float r) {
    const float z = std::sqrt(std::max(0.0f, 0.5184f - r * r));
    return {x / 0.72f, y / 0.72f, z / 0.72f};
  }

  static float torus_falloff(float r) {
    return std::pow(1.0f - std::min(1.0f, std::fabs(r - 0.54f) / 0.34f), 1.4f);
  }

 private:
  static constexpr float kLightY = -0.45f;

  template <typename Plot, typename Color>
  static void grid_loop(const PatternGrid& grid, Plot& plot, Color color) {
    for (std::uint32_t j = 0; j < grid.rows; ++j) {
      const std::size_t row = std::size_t{j} * grid.columns;
      for (std::uint32_t k = 0; k < grid.columns; ++k) plot(k, j, color(k, j, row + k));
    }
  }

  // The orb ring's brightness over column x.
  float ring_wave(float x) const { return 0.55f + 0.35f * std::sin(4.0f * x + 2.5f * t_); }

  template <typename Angle, typename Normal, typename Wave>
  std::uint32_t spectrum_orb(float r, Angle angle, Normal normal, Wave wave) const {
    if (r < 0.72f) {
      const float theta = angle();
      const auto [nx, ny, nz] = normal();
      const float d = std::max(0.0f, (nx * light_x_ + ny * kLightY + nz * light_z_) / light_length_);
      const Channels c = hsv(frac((theta + 0.85f * t_) / kTwoPi), 0.78f, 0.28f + 0.72f * d);
      const float specular = orb_specular(d);
      return pack(channel(c.r + specular), channel(c.g + specular), channel(c.b + specular));
    }
    const float g = 1.0f - std::min(1.0f, 14.0f * std::fabs(r - 0.82f));
    // Off the ring the wave is multiplied by zero.
    const float d = g == 0.0f ? 0.0f : wave() * g;
    return pack(channel(72.0f * d + 11.0f), channel(215.0f * d + 15.0f), channel(255.0f * d + 25.0f));
  }

  std::uint32_t precision_lines(float x, float y, float r) const {
    const float u = x * turn_cos_ - y * turn_sin_;
    const float v = x * turn_sin_ + y * turn_cos_;
    const float ring = std::fabs(r - 0.68f);
    const std::uint32_t gold = pack(255, 198, 92);
    const std::uint32_t cyan = pack(88, 232, 255);
    if (std::fabs(u - v) < 0.045f) return ring < 0.035f ? gold : cyan;
    if (ring < 0.035f) return gold;
    if (std::fabs(u + v) < 0.045f) return cyan;
    if (on_grid_line(u) || on_grid_line(v)) return pack(168, 128, 255);
    return pack(10, 14, 24);
  }

  std::uint32_t neon_torus(float r, float theta, float falloff) const {
    // No falloff, no light: black, lifted to the floor colour.
    if (falloff == 0.0f) return pack(10, 14, 24);
    const float w1 = 0.5f * std::sin(9.0f * r - 3.0f * t_) + 0.5f;
    const float w2 = 0.5f * std::cos(1.4f * t_ + 6.0f * theta) + 0.5f;
    const float v = (0.82f * w1 * w2 + 0.18f) * falloff;
    const Channels c = hsv(frac(0.12f * t_ + theta / kTwoPi + 0.35f * r), 0.85f, v);
    return pack(std::max(c.r, 10), std::max(c.g, 14), std::max(c.b, 24));
  }

  std::uint32_t chroma_swatches(float x, float y) const {
    const float h = frac(0.5f * x + 0.5f + 0.08f * t_);
    const float v = std::clamp(1.0f - 0.72f * (0.5f * y + 0.5f), 0.15f, 1.0f);
    if (y > 0.62f) {
      // Widened so that the sum cannot overflow.
      const std::int64_t i = saturate_cast<std::int32_t>(6.0f * (x + 1.0f));
      const std::int64_t k = saturate_cast<std::int32_t>(6.0f * (y + 1.0f));
      if ((i + k) % 2 == 0) return pack(235, 240, 250);
      const int grey = static_cast<int>(std::clamp(std::round(255.0f * v), 0.0f, 255.0f));
      return pack(grey, grey, grey);
    }
    const Channels c = hsv(h, 0.88f, v);
    return pack(c.r, c.g, c.b);
  }

  int pattern_;
  float t_;
  float light_x_, light_z_, light_length_;
  float turn_cos_, turn_sin_;
};

// Dot i of `count` across −1..1, at its cell's centre.
float dot_centre(std::uint32_t i, std::uint32_t count) {
  return (static_cast<float>(i) + 0.5f) / static_cast<float>(count) * 2.0f - 1.0f;
}

// Calls plot(k, j, colour) for each dot of a columns x rows picture, row by
// row; with a grid, from its kept quantities.
template <typename Plot>
void each_dot(const PatternFrame& frame, PatternGrid* grid, std::uint32_t columns, std::uint32_t rows, Plot plot) {
  if (grid) {
    grid->fit(columns, rows);
    frame.fill_columns(*grid);
    frame.each_grid_dot(*grid, plot);
    return;
  }
  for (std::uint32_t j = 0; j < rows; ++j) {
    const float y = dot_centre(j, rows);
    for (std::uint32_t k = 0; k < columns; ++k) plot(k, j, frame.color(dot_centre(k, columns), y));
  }
}

// The panel's inside, within its one-cell border, as a chunk of its own.
render::RenderResult<render::Chunk> interior_of(const render::Chunk& chunk, const render::Rect& panel, int iw, int ih) {
  const render::Rect& area = chunk.area();
  return chunk.from_area({static_cast<std::uint16_t>(area.x + panel.x + 1), static_cast<std::uint16_t>(area.y + panel.y + 1),
                          static_cast<std::uint16_t>(iw), static_cast<std::uint16_t>(ih)});
}

}  // namespace

void PatternGrid::fit(std::uint32_t new_columns, std::uint32_t new_rows) {
  if (columns == new_columns && rows == new_rows && radius.size() == std::size_t{new_columns} * new_rows) return;
  columns = new_columns;
  rows = new_rows;
  xs.resize(columns);
  ys.resize(rows);
  for (std::uint32_t k = 0; k < columns; ++k) xs[k] = dot_centre(k, columns);
  for (std::uint32_t j = 0; j < rows; ++j) ys[j] = dot_centre(j, rows);
  const std::size_t dots = std::size_t{columns} * rows;
  radius.resize(dots);
  angle.resize(dots);
  falloff.resize(dots);
  orb_xs.resize(columns);
  orb_ys.resize(rows);
  orb_depth.resize(dots);
  for (std::uint32_t j = 0; j < rows; ++j) {
    const float y = ys[j];
    for (std::uint32_t k = 0; k < columns; ++k) {
      const float x = xs[k];
      const std::size_t i = std::size_t{j} * columns + k;
      radius[i] = std::sqrt(x * x + y * y);
      angle[i] = std::atan2(y, x);
      falloff[i] = PatternFrame::torus_falloff(radius[i]);
      const auto normal = PatternFrame::orb_normal(x, y, radius[i]);
      orb_xs[k] = normal.x;
      orb_ys[j] = normal.y;
      orb_depth[i] = normal.z;
    }
  }
}

std::uint32_t calibration_pattern_color(int pattern, float x, float y, float t) {
  return PatternFrame(pattern, t).color(x, y);
}

render::RenderResult<void> paint_unicode_pattern(canvas::Canvas& canvas, int pattern, float t, const render::Rect& panel,
                                                 render::Chunk& chunk, PatternGrid* grid) {
  if (panel.width < 4 || panel.height < 3) return {};
  const auto [dx, dy] = canvas::dot_grid(canvas.mode());
  const int iw = panel.width - 2;
  const int ih = panel.height - 2;
  canvas.clear();
  canvas.background = render::Color::rgb(kPanelBackground);
  canvas.set_bounds(0, iw - 1, 0, ih - 1);

  const int n = dx * iw;
  const int m = dy * ih;
  const bool braille = canvas.mode() == canvas::PaintMode::Braille;
  const PatternFrame frame(pattern, t);
  each_dot(frame, grid, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(m),
           [&](std::uint32_t k, std::uint32_t j, std::uint32_t color) {
             const Rgb c = unpack_rgb(color);
             if (braille && c.r + c.g + c.b < 76) return;
             canvas.plot_int(static_cast<int>(k), m - 1 - static_cast<int>(j), render::Color::rgb(c));
           });
  auto interior = interior_of(chunk, panel, iw, ih);
  if (!interior) return std::unexpected(std::move(interior.error()));
  auto drawn = canvas.render(*interior);
  if (!drawn) return std::unexpected(std::move(drawn.error()));
  return {};
}

namespace {

// A kept raster is given up after this many frames, so that no cell holds
// an old picture for long: the cell is then encoded again, to the bytes the
// terminal already shows, which the presenter does not send.
constexpr std::uint32_t kMaxKeptFrames = 15;

// The source pixels of cell `index` of `cells` on an axis of `extent`
// pixels, stretched: a range that holds every pixel the cell samples.
std::pair<std::uint32_t, std::uint32_t> cell_source(std::uint32_t index, std::uint32_t cells, std::uint32_t extent) {
  const std::uint64_t lo = std::uint64_t{index} * extent / cells;
  const std::uint64_t hi = (std::uint64_t{index + 1} * extent + cells - 1) / cells;
  return {static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(std::min<std::uint64_t>(hi, extent))};
}

// Whether cell (column, row) of a columns x rows stretch samples the same
// pixels from `a` and `b`.
bool same_cell_pixels(const render::Raster& a, const render::Raster& b, std::uint16_t column, std::uint16_t row,
                      std::uint16_t columns, std::uint16_t rows) {
  if (a.identity() == b.identity() && a.version() == b.version()) return true;
  if (a.width() != b.width() || a.height() != b.height() || a.mask() || b.mask()) return false;
  const auto [x0, x1] = cell_source(column, columns, a.width());
  const auto [y0, y1] = cell_source(row, rows, a.height());
  for (std::uint32_t y = y0; y < y1; ++y) {
    const std::size_t start = std::size_t{y} * a.width();
    if (!std::equal(a.pixels().begin() + static_cast<std::ptrdiff_t>(start + x0),
                    a.pixels().begin() + static_cast<std::ptrdiff_t>(start + x1),
                    b.pixels().begin() + static_cast<std::ptrdiff_t>(start + x0))) {
      return false;
    }
  }
  return true;
}

// `fill_raster` for the Sixel panel, stretched and centred: a cell whose
// pixels are those of the raster it showed keeps that raster, so its
// fragment is the one on screen. Sixel sends each cell on its own, so the
// terminal gets the bytes it would have got, less those it already has.
// This stays here rather than keying render's tile cache by each cell's
// sampled pixels: that cache would find these cells too, with the same
// bytes, but sampling and hashing every cell of every frame costs more than
// comparing the few source pixels a cell stretches.
render::RenderResult<void> fill_raster_keeping(render::Chunk& chunk, const render::Raster& raster,
                                               PixelPatternCache& cache) {
  const std::uint16_t w = chunk.area().width;
  const std::uint16_t h = chunk.area().height;
  if (cache.kept_columns != w || cache.kept.size() != std::size_t{w} * h) {
    cache.kept.assign(std::size_t{w} * h, KeptCellRaster{});
    cache.kept_columns = w;
  }
  for (std::uint16_t g = 0; g < h; ++g) {
    for (std::uint16_t i = 0; i < w; ++i) {
      KeptCellRaster& kept = cache.kept[std::size_t{g} * w + i];
      if (kept.raster && kept.frames < kMaxKeptFrames && same_cell_pixels(*kept.raster, raster, i, g, w, h)) {
        ++kept.frames;
      } else {
        kept = KeptCellRaster{raster, 0};
      }
      render::RasterFragment fragment{*kept.raster,          w, h, i, g, render::RasterFit::Stretch,
                                      render::RasterAlign::Center, render::RasterAlign::Center, kPanelBackground};
      if (auto placed = chunk.set_raster(i, g, std::move(fragment)); !placed) return placed;
    }
  }
  return {};
}

std::optional<render::Raster> pattern_raster(int pattern, float t, std::uint32_t columns, std::uint32_t rows,
                                            PatternGrid* grid) {
  const PatternFrame frame(pattern, t);
  std::vector<Rgb> pixels;
  pixels.reserve(std::size_t{columns} * rows);
  each_dot(frame, grid, columns, rows,
           [&pixels](std::uint32_t, std::uint32_t, std::uint32_t color) { pixels.push_back(unpack_rgb(color)); });
  auto raster = render::Raster::from_pixels(columns, rows, kPanelBackground, std::move(pixels));
  if (!raster) return std::nullopt;
  return std::move(*raster);
}

}  // namespace

render::RenderResult<void> paint_pixel_pattern(int pattern, float t, const std::optional<render::RasterSupport>& selected,
                                               const render::Rect& panel, render::Chunk& chunk,
                                               PixelPatternCache* cache) {
  const int iw = std::max(0, panel.width - 2);
  const int ih = std::max(0, panel.height - 2);
  if (iw < 2 || ih < 2 || !selected) return {};
  const std::uint32_t pw = static_cast<std::uint32_t>(iw) * selected->cell_pixels.width;
  const std::uint32_t ph = static_cast<std::uint32_t>(ih) * selected->cell_pixels.height;
  // At most 360 pixels on the longer side, whatever the cell size.
  std::uint32_t columns = 0, rows = 0;
  if (std::max(pw, ph) <= 360) {
    columns = std::max<std::uint32_t>(pw, 16);
    rows = std::max<std::uint32_t>(ph, 16);
  } else if (pw < ph) {
    rows = 360;
    columns = std::max<std::uint32_t>(16, pw * 360 / ph);
  } else {
    columns = 360;
    rows = std::max<std::uint32_t>(16, ph * 360 / pw);
  }
  const bool cached = cache && cache->raster && cache->pattern == pattern && cache->t == t &&
                      cache->columns == columns && cache->rows == rows;
  std::optional<render::Raster> raster;
  if (cached) {
    raster = cache->raster;
  } else {
    raster = pattern_raster(pattern, t, columns, rows, cache ? &cache->grid : nullptr);
    if (!raster) return {};
    if (cache) {
      cache->pattern = pattern;
      cache->t = t;
      cache->columns = columns;
      cache->rows = rows;
      cache->raster = raster;
    }
  }
  auto interior = interior_of(chunk, panel, iw, ih);
  if (!interior) return std::unexpected(std::move(interior.error()));
  // A fragment the buffer refuses leaves that cell as text; the lab goes on.
  if (cache && selected->kind == render::RasterSupport::Kind::Sixel) {
    (void)fill_raster_keeping(*interior, *raster, *cache);
  } else {
    (void)fill_raster(*interior, *raster, render::RasterFit::Stretch, render::RasterAlign::Center,
                      render::RasterAlign::Center, kPanelBackground);
  }
  return {};
}

render::RenderResult<void> fill_raster(render::Chunk& chunk, const render::Raster& raster, render::RasterFit fit,
                                       render::RasterAlign align_x, render::RasterAlign align_y, render::Rgb background) {
  const std::uint16_t w = chunk.area().width;
  const std::uint16_t h = chunk.area().height;
  for (std::uint16_t g = 0; g < h; ++g) {
    for (std::uint16_t i = 0; i < w; ++i) {
      render::RasterFragment fragment{raster, w, h, i, g, fit, align_x, align_y, background};
      if (auto placed = chunk.set_raster(i, g, std::move(fragment)); !placed) return placed;
    }
  }
  return {};
}

}  // namespace vantok::playground::doctor
