/*
 * Groups plotted dots into cells and later writes each cell into a render chunk as one glyph. Both
 * `line` and `plot` end in `plot_int`, which finds the cell and slot by floor division, widens or
 * enforces the bounds, and stores the dot in the cell map. `render` then reads the map in one of
 * two ways: without a background it visits just the stored cells, with one it walks the whole
 * visible rectangle. Both ways meet in `draw_cell`, which encodes the slots and makes sure the
 * glyph takes one column. The bounds are read at render time, so changing them moves the picture
 * without replotting.
 */
#include "vantok/canvas/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vantok/canvas/encoder.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::canvas {
namespace {

// The casts through uint32 stop a negative y from sign-extending over the half that holds x: cell
// (-1, 2) becomes 0xFFFFFFFF00000002. `key_x` and `key_y` undo this exactly.
std::uint64_t cell_key(std::int32_t x, std::int32_t y) {
  return (std::uint64_t{static_cast<std::uint32_t>(x)} << 32) | static_cast<std::uint32_t>(y);
}

std::int32_t key_x(std::uint64_t key) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32)); }
std::int32_t key_y(std::uint64_t key) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(key)); }

// Floor division and its non-negative remainder.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Block glyphs measure two columns in East-Asian width mode; these braille
// glyphs show the same dots in one column in both modes.
std::optional<char32_t> braille_substitute(char32_t c) {
  // Each pair covers the same area of the cell: the upper half block U+2580 becomes U+281B, whose
  // bits 0, 1, 3 and 4 are the top two rows of dots.
  switch (c) {
    case U'\u2580': return U'\u281B';
    case U'\u2584': return U'\u28E4';
    case U'\u2588': return U'\u28FF';
    case U'\u258C': return U'\u2847';
    case U'\u2590': return U'\u28B8';
    case U'\u2596': return U'\u2844';
    case U'\u2597': return U'\u28A0';
    case U'\u2598': return U'\u2803';
    case U'\u2599': return U'\u28E7';
    case U'\u259A': return U'\u28A3';
    case U'\u259B': return U'\u285F';
    case U'\u259C': return U'\u28BB';
    case U'\u259D': return U'\u2818';
    case U'\u259E': return U'\u285C';
    case U'\u259F': return U'\u28FC';
    default: return std::nullopt;
  }
}

}  // namespace

const DotSlots* Canvas::cell(std::int32_t x, std::int32_t y) const {
  return cells_.find(cell_key(x, y));
}

void Canvas::plot(double x, double y, std::optional<Color> color) {
  const double rx = std::round(x);
  const double ry = std::round(y);
  // Both int32 limits are exact as doubles, so the range test below is exact too. It must come
  // before the casts, because converting an out-of-range double to an integer is undefined.
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // NaN fails both comparisons, infinities fail one.
  if (!(rx >= lo && rx <= hi && ry >= lo && ry <= hi)) return;
  plot_int(static_cast<std::int32_t>(rx), static_cast<std::int32_t>(ry), color);
}

void Canvas::plot_int(std::int32_t x, std::int32_t y, std::optional<Color> color) {
  const auto [across, down] = dot_grid(mode_);
  // Floor division keeps cells the same size on both sides of zero. In braille mode the dot (-1,
  // -1) falls in cell (-1, -1), at slot (-1 + 2) + 2 * (-1 + 4) = 7, the top right dot; truncating
  // division would put it in cell (0, 0) with a negative slot.
  const auto cx = static_cast<std::int32_t>(floor_div(x, across));
  const auto cy = static_cast<std::int32_t>(floor_div(y, down));
  const auto slot = static_cast<std::size_t>((x - std::int64_t{cx} * across) + across * (y - std::int64_t{cy} * down));
  const bool inside = cx >= bounds_.min_x && cx <= bounds_.max_x && cy >= bounds_.min_y && cy <= bounds_.max_y;
  if (!inside) {
    if (fixed_bounds) return;
    // Bounds start as the single cell (0, 0) and only grow here, so unless `set_bounds` was called
    // the origin stays in the picture: a first braille dot at (10, 10) gives cells 0 to 5 across
    // and 0 to 2 up.
    bounds_.min_x = std::min(bounds_.min_x, cx);
    bounds_.max_x = std::max(bounds_.max_x, cx);
    bounds_.min_y = std::min(bounds_.min_y, cy);
    bounds_.max_y = std::max(bounds_.max_y, cy);
  }
  // A later dot in the same slot replaces the earlier one, and a missing colour stores a plain
  // dot, not an empty one.
  cells_[cell_key(cx, cy)][slot] = Dot::with(color);
}

void Canvas::line(double x0, double y0, double x1, double y1, Color color) {
  const double span = std::fmax(std::fabs(x1 - x0), std::fabs(y1 - y0));  // fmax passes over a NaN
  const double steps = std::isnan(span) ? 0.0 : std::ceil(span);
  // Clamping before the cast keeps an infinite span out of the conversion, and the minimum of 1
  // keeps k / n defined. A zero-length segment therefore plots one dot, at k = 0.
  const unsigned n = steps < 1.0 ? 1u : steps > 180.0 ? 180u : static_cast<unsigned>(steps);
  // With n = 5, t takes the values 0, 0.4 and 0.8; the end point itself is plotted only when n is
  // even.
  for (unsigned k = 0; k <= n; k += 2) {
    const double t = static_cast<double>(k) / n;
    plot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, color);
  }
}

void Canvas::set_bounds(std::int32_t min_x, std::int32_t max_x, std::int32_t min_y, std::int32_t max_y) {
  if (max_x < min_x || max_y < min_y) panic("invalid canvas bounds");
  // The parameters come as x pair then y pair, while the struct holds both minimums first, so the
  // order changes here. Cells already plotted stay in the map even when they now lie outside.
  bounds_ = {min_x, min_y, max_x, max_y};
}

render::RenderResult<void> Canvas::draw_cell(render::Chunk& chunk, const DotSlots& dots, std::uint16_t column,
                                             std::uint16_t row) const {
  render::Stylized content = encode_cell(mode_, dots, background);
  const auto& buffer = chunk.buffer();
  // The width is measured with the chunk's own tab and East-Asian settings, so the same glyph may
  // pass in one chunk and need its substitute in another.
  const std::size_t width = content.width_at(buffer.tab_width(), buffer.cjk(), column);
  if (width != 1) {
    const auto substitute = braille_substitute(content.symbol.as_scalar());
    if (!substitute) {
      return std::unexpected(render::ContentTooWide{static_cast<std::uint16_t>(width), chunk.area().width, column});
    }
    content.symbol = render::Symbol::scalar(*substitute);
  }
  auto written = chunk.set(column, row, std::move(content));
  if (!written) return std::unexpected(std::move(written.error()));
  return {};
}

render::RenderResult<render::Size> Canvas::render(render::Chunk& chunk) const {
  const std::int64_t chunk_w = chunk.area().width;
  const std::int64_t chunk_h = chunk.area().height;
  const auto& b = bounds_;
  if (!background) {
    std::optional<render::RenderError> error;
    cells_.for_each([&](std::uint64_t key, const DotSlots& dots) {
      // `for_each` cannot be stopped early, so after the first error the remaining cells are
      // skipped here and the error is returned once the walk ends.
      if (error) return;
      const std::int32_t x = key_x(key);
      const std::int32_t y = key_y(key);
      // The map can hold cells outside the bounds after `set_bounds`. Skipping them also keeps
      // column and row from going negative before the narrowing casts.
      if (x < b.min_x || x > b.max_x || y < b.min_y || y > b.max_y) return;
      const std::int64_t column = std::int64_t{x} - b.min_x;
      const std::int64_t row = std::int64_t{b.max_y} - y;
      if (column >= chunk_w || row >= chunk_h) return;  // the chunk is at most 65535 wide
      auto drawn = draw_cell(chunk, dots, static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row));
      if (!drawn) error = std::move(drawn.error());
    });
    if (error) return std::unexpected(std::move(*error));
  } else {
    // The sums are done in 64 bits because bounds spanning the whole int32 range would overflow
    // 32.
    const std::int64_t rows = std::min(std::int64_t{b.max_y} - b.min_y + 1, chunk_h);
    const std::int64_t columns = std::min(std::int64_t{b.max_x} - b.min_x + 1, chunk_w);
    // Cells without dots are encoded as well, so that the background reaches them.
    static const DotSlots kEmpty{};
    for (std::int64_t i = 0; i < rows; ++i) {
      for (std::int64_t j = 0; j < columns; ++j) {
        const DotSlots* dots = cell(static_cast<std::int32_t>(b.min_x + j), static_cast<std::int32_t>(b.max_y - i));
        auto drawn = draw_cell(chunk, dots ? *dots : kEmpty, static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(i));
        if (!drawn) return std::unexpected(std::move(drawn.error()));
      }
    }
  }
  return render::Size{chunk.area().width, chunk.area().height};
}

}  // namespace vantok::canvas
