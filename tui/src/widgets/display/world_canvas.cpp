/*
 * Checks viewport rectangles for drawing in world coordinates and sets up canvases with fixed
 * bounds.
 */
#include <cmath>

#include "vantok/render/panic.hpp"
#include "vantok/tui/widgets/world_canvas.hpp"
#include "vantok/tui/widgets/world_viewport.hpp"

namespace vantok::tui {

std::optional<WorldViewport> WorldViewport::checked(double x, double y, double width, double height) {
  const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) &&
                      std::isfinite(x + width) && std::isfinite(y + height);
  // The last two tests catch rounding: at x = 1e17 a width of 1 is lost in the sum, so x + width
  // equals x and the range would be empty.
  if (!finite || !(width > 0) || !(height > 0) || !(x < x + width) || !(y < y + height)) return std::nullopt;
  return WorldViewport{x, y, width, height};
}

WorldViewport WorldViewport::create(double x, double y, double width, double height) {
  std::optional<WorldViewport> viewport = checked(x, y, width, height);
  if (!viewport) panic("invalid canvas viewport");
  return *viewport;
}

canvas::Canvas world_dot_canvas(std::uint16_t width, std::uint16_t height, canvas::PaintMode mode) {
  canvas::Canvas picture(mode);
  picture.fixed_bounds = true;
  // Bounds are inclusive, so a width of 80 runs from 0 to 79.
  picture.set_bounds(0, width - 1, 0, height - 1);
  return picture;
}

}  // namespace vantok::tui
