#pragma once
// One deterministic 120 × 44 frame of the desk as a single-line SVG file.

#include <string>

#include <vantok/render/buffer.hpp>

#include "desk/state.hpp"
#include "common/error.hpp"

namespace vantok::playground::desk {

// The frame as SVG: cell backgrounds first, then braille glyphs as dots and
// every other glyph as text.
std::string desk_svg(const render::Buffer& frame);
// Renders `app` with its animation clocks at 3 s and writes the frame to
// `path`; prints "Wrote {path}".
Result save_desk_snapshot(const std::string& path, DeskApp app);

}  // namespace vantok::playground::desk
