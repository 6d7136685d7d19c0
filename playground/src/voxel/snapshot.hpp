#pragma once
// The sandbox's non-interactive pictures and timings: an SVG picture of the
// first frame, and the cost of one headless frame.

#include <string>

#include <vantok/render/buffer.hpp>

#include "common/error.hpp"

namespace vantok::playground::voxel {

// The frame as one line of SVG: a 10 x 20 pixel rectangle per cell, half
// and full blocks as two coloured halves, other symbols as text.
std::string frame_svg(const render::Buffer& frame);

// Renders the first frame of a fresh sandbox at 144 x 44 cells into `path`.
Result save_snapshot(const std::string& path, bool night);
// Times 90 headless frames at 144 x 44 after a warm-up and prints mean and p95.
Result benchmark_voxel();

}  // namespace vantok::playground::voxel
