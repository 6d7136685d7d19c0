#pragma once
// The clockwork without a terminal: help, an SVG snapshot of one frame, a
// headless check of a whole journey, and a benchmark. The demo is stepped
// with simulated time and drawn into an in-memory cell buffer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clockwork/demo.hpp"
#include "common/error.hpp"
#include "vantok/render/buffer.hpp"

namespace vantok::playground::clockwork {

// Every argument list but the empty one and "--form N".
Result run_export(const std::vector<std::string>& args);

// Where tests break the features the headless journey stands for; the
// defaults change nothing.
struct JourneySeams {
  // Alters the machine after each simulation step.
  std::function<void(Machine&)> step;
  // Alters the machine right after the magnetic pulse.
  std::function<void(Machine&)> pulse;
  // Alters each frame the journey draws before its checks read it.
  std::function<void(render::Buffer&)> frame;
};

// Prints the verdict line on success; a failed check stops the program.
Result headless_journey(const JourneySeams& seams = {});

// A fresh buffer of width × height cells with the demo drawn over all of it.
render::RenderResult<render::Buffer> render_frame(ClockworkDemo& demo, std::uint16_t width, std::uint16_t height);

// One line of SVG: a 9 × 18 pixel rectangle per cell, block glyphs as
// rectangles, braille dots as circles, other symbols as text.
std::string snapshot_svg(const render::Buffer& buffer);

}  // namespace vantok::playground::clockwork
