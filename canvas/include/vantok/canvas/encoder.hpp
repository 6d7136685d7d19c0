#pragma once
// Turns the dots of one canvas cell into one glyph with a foreground and a
// background colour, choosing the two colours by clustering when the cell
// holds more.

#include <optional>

#include "vantok/canvas/dot.hpp"
#include "vantok/render/cell.hpp"

namespace vantok::canvas {

// A `Scalar` glyph without attributes; colours absent altogether when both
// sides would be absent. `background` fills what no dot covers.
render::Stylized encode_cell(PaintMode mode, const DotSlots& dots, std::optional<Color> background);

}  // namespace vantok::canvas
