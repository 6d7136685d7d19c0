#pragma once
// The clockwork without a terminal: help, an SVG snapshot of one frame, a
// headless check of a whole journey, and a benchmark. The demo is stepped
// with simulated time and drawn into an in-memory cell buffer.

#include <cstdint>
#include <string>
#include <vector>

#include "clockwork/demo.hpp"
#include "common/error.hpp"
#include "vantok/render/buffer.hpp"

namespace vantok::playground::clockwork {

// Every argument list but the empty one and "--form N".
Result run_export(const std::vector<std::string>& args);

// A fresh buffer of width × height cells with the demo drawn over all of it.
render::RenderResult<render::Buffer> render_frame(ClockworkDemo& demo, std::uint16_t width, std::uint16_t height);

// One line of SVG: a 9 × 18 pixel rectangle per cell, block glyphs as
// rectangles, braille dots as circles, other symbols as text.
std::string snapshot_svg(const render::Buffer& buffer);

}  // namespace vantok::playground::clockwork
