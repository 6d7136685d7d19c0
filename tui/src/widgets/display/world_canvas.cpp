#include <cmath>

#include "vantok/render/panic.hpp"
#include "vantok/tui/widgets/world_viewport.hpp"

namespace vantok::tui {

std::optional<WorldViewport> WorldViewport::checked(double x, double y, double width, double height) {
  const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) &&
                      std::isfinite(x + width) && std::isfinite(y + height);
  if (!finite || !(width > 0) || !(height > 0) || !(x < x + width) || !(y < y + height)) return std::nullopt;
  return WorldViewport{x, y, width, height};
}

WorldViewport WorldViewport::create(double x, double y, double width, double height) {
  std::optional<WorldViewport> viewport = checked(x, y, width, height);
  if (!viewport) panic("invalid canvas viewport");
  return *viewport;
}

}  // namespace vantok::tui
