#pragma once
// A sparse dot canvas drawn with braille, half-block or quadrant glyphs.
// Callers plot in dot coordinates with y growing upward; `render` turns each
// plotted cell into one glyph. Cell (x, y) lands on chunk column x − min_x,
// row max_y − y.

#include <cstdint>
#include <optional>

#include "vantok/canvas/cell_map.hpp"
#include "vantok/canvas/dot.hpp"
#include "vantok/canvas/tui_color.hpp"
#include "vantok/render/chunk.hpp"

namespace vantok::canvas {

struct CanvasBounds {
  std::int32_t min_x = 0;
  std::int32_t min_y = 0;
  std::int32_t max_x = 0;
  std::int32_t max_y = 0;
  friend bool operator==(const CanvasBounds&, const CanvasBounds&) = default;
};

class Canvas {
 public:
  explicit Canvas(PaintMode mode) : mode_(mode) {}

  // Painted under every cell of the bounds when set (dense drawing).
  std::optional<Color> background;
  // Dots outside the bounds are dropped instead of widening them.
  bool fixed_bounds = false;

  PaintMode mode() const { return mode_; }
  const CanvasBounds& bounds() const { return bounds_; }
  std::size_t cell_count() const { return cells_.size(); }
  // The slots of cell (x, y); absent when nothing was plotted there.
  const DotSlots* cell(std::int32_t x, std::int32_t y) const;

  // Rounds half away from zero; drops non-finite and out-of-range dots.
  void plot(double x, double y, std::optional<Color> color = std::nullopt);
  void plot_int(std::int32_t x, std::int32_t y, std::optional<Color> color = std::nullopt);
  // Every second of at most 180 steps along the segment.
  void line(double x0, double y0, double x1, double y1, Color color);
  void line(double x0, double y0, double x1, double y1, const tui::TuiColor& color) {
    line(x0, y0, x1, y1, tui::to_color(color));
  }
  // Room for `cells` plotted cells without growing the map.
  void reserve(std::size_t cells) { cells_.reserve(cells); }
  // Removes the cells but keeps bounds, settings and the map's storage.
  void clear() { cells_.clear(); }
  // Stops the program on inverted bounds.
  void set_bounds(std::int32_t min_x, std::int32_t max_x, std::int32_t min_y, std::int32_t max_y);

  // Returns the chunk's size, or the first cell error.
  render::RenderResult<render::Size> render(render::Chunk& chunk) const;

 private:
  render::RenderResult<void> draw_cell(render::Chunk& chunk, const DotSlots& dots, std::uint16_t column,
                                       std::uint16_t row) const;

  CellMap cells_;
  CanvasBounds bounds_;
  PaintMode mode_;
};

}  // namespace vantok::canvas
