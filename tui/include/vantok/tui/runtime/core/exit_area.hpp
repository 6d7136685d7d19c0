#pragma once
// The rectangle a departing widget is drawn in while its exit timeline runs.

#include <span>

#include "vantok/render/geometry.hpp"
#include "vantok/tui/timeline.hpp"

namespace vantok::tui::core {

// Each value in order, with d = 1 − progress clamped to [0, 1] and products
// rounded half away from zero: plain effects 1 and 2 shrink the height
// towards the top edge, 3 shrinks width and height about the centre; other
// effects leave the rectangle alone.
render::Rect apply_transition_area(render::Rect rect, std::span<const TimelineValue> values);

}  // namespace vantok::tui::core
