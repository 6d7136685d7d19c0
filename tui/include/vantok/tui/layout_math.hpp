#pragma once
// Small geometry helpers: keeping a row visible in a scrolled list, scaling a
// rectangle by a transition's progress, mapping a canvas cell to canvas
// coordinates.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "vantok/render/geometry.hpp"
#include "vantok/tui/timeline.hpp"

namespace vantok::tui {

// The first visible row that keeps row `index` inside `rows` rows.
std::size_t scroll_to_visible(std::size_t offset, std::size_t index, std::size_t rows);

// Kinds 1 and 2 scale the height, kind 3 both sides about the centre; other
// kinds leave the rectangle as it is.
render::Rect scale_rect_for_transition(const render::Rect& rect, std::optional<std::uint8_t> kind, double progress);

// For index > 0 the progress of stage index − 1 replaces `progress`;
// clamped to [0, 1]. With index = stages.size() and progress 1.0 this is the
// last stage's progress, or 1.0 when there is none.
double transition_progress(std::span<const TimelineValue> stages, std::size_t index, double progress);

// The world window a canvas shows.
struct CanvasBounds {
  double x = 0, y = 0, width = 0, height = 0;
};

struct CanvasGeometry {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  // Dots per cell: 0 two by four, 1 one by two, 2 two by two.
  std::uint8_t paint_mode = 0;
  std::optional<CanvasBounds> bounds;
};

// The canvas point at the centre of a cell's dots; none outside the canvas
// or when the result is not finite.
std::optional<std::pair<double, double>> cell_to_canvas_point(const CanvasGeometry& canvas, std::uint16_t column,
                                                              std::uint16_t row);

}  // namespace vantok::tui
