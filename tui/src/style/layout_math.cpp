/*
 * Does the arithmetic for scrolling, transitions and canvas hit-testing, without drawing anything
 * or keeping state. Progress values are forced into 0 to 1, with NaN counting as 0.
 */
#include "vantok/tui/layout_math.hpp"

#include <algorithm>
#include <cmath>

namespace vantok::tui {

namespace {

std::uint16_t scaled_side(std::uint16_t side, double progress) {
  return static_cast<std::uint16_t>(std::clamp(std::round(side * progress), 0.0, 65535.0));
}

}  // namespace

// Moves the offset as little as possible. With offset 0 and 5 rows, index 7 gives 7 + 1 - 5 = 3,
// so rows 3 to 7 show.
std::size_t scroll_to_visible(std::size_t offset, std::size_t index, std::size_t rows) {
  if (rows == 0) return 0;
  if (index < offset) return index;
  if (index + 1 > offset + rows) return index + 1 > rows ? index + 1 - rows : 0;
  return offset;
}

render::Rect scale_rect_for_transition(const render::Rect& rect, std::optional<std::uint8_t> kind, double progress) {
  const double p = progress > 0.0 ? std::min(progress, 1.0) : 0.0;
  if (!kind) return rect;
  render::Rect out = rect;
  // Kinds 1 and 2 keep the top edge and scale the height. Kind 3 scales both sides around the
  // centre: width 20 at 0.5 becomes 10, moved right by 5.
  switch (*kind) {
    case 1:
    case 2: out.height = scaled_side(rect.height, p); break;
    case 3:
      out.width = scaled_side(rect.width, p);
      out.height = scaled_side(rect.height, p);
      if (out.width < rect.width) out.x = render::Rect::saturate(rect.x + (rect.width - out.width) / 2u);
      if (out.height < rect.height) out.y = render::Rect::saturate(rect.y + (rect.height - out.height) / 2u);
      break;
    default: break;
  }
  return out;
}

double transition_progress(std::span<const TimelineValue> stages, std::size_t index, double progress) {
  // Stages are counted from 1; index 0 or one past the end keeps the progress passed in.
  if (index > 0 && index - 1 < stages.size()) progress = stages[index - 1].progress;
  return progress > 0.0 ? std::min(progress, 1.0) : 0.0;
}

std::optional<std::pair<double, double>> cell_to_canvas_point(const CanvasGeometry& canvas, std::uint16_t column,
                                                              std::uint16_t row) {
  if (column >= canvas.width || row >= canvas.height) return std::nullopt;
  const double dots_wide = canvas.paint_mode == 1 ? 1 : 2;
  const double dots_high = canvas.paint_mode == 0 ? 4 : 2;
  const double grid_w = dots_wide * canvas.width;
  const double grid_h = dots_high * canvas.height;
  const double dot_x = canvas.paint_mode == 1 ? column : 2.0 * column + 0.5;
  // Aims at the middle of the cell's dots and flips the axis, as canvas y grows upwards. In mode 0
  // with 10 rows, row 0 gives 39 - 0 - 1.5 = 37.5.
  const double dot_y = (grid_h - 1 - dots_high * row) - (dots_high - 1) / 2;
  // A one-column canvas in mode 1 has a single dot, so dividing would be 0 by 0.
  const double nx = grid_w - 1 > 0 ? dot_x / (grid_w - 1) : 0.5;
  const double ny = dot_y / (grid_h - 1);
  double x, y;
  if (canvas.bounds) {
    x = canvas.bounds->x + canvas.bounds->width * nx;
    y = canvas.bounds->y + canvas.bounds->height * ny;
  } else {
    x = (grid_w < 3 ? 1.0 : grid_w - 1) * nx;
    y = (grid_h - 1) * ny;
  }
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return std::pair{x, y};
}

}  // namespace vantok::tui
