#pragma once
// The aquarium without a terminal: help, one PPM snapshot, a sequence of
// 120 PPM frames, and a headless check with a timing line.

#include <functional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "jellyfish/app.hpp"
#include "vantok/render/buffer.hpp"

namespace vantok::playground::jellyfish {

inline constexpr std::uint16_t kFrameColumns = 112;
inline constexpr std::uint16_t kFrameRows = 28;

// Every argument list but the empty one.
Result run_jellyfish_export(const std::vector<std::string>& args);

// Where tests break the features the headless check stands for; the
// default changes nothing.
struct SeaCheckSeams {
  // Alters each frame before the checks read it.
  std::function<void(render::Buffer&)> frame;
};

// Prints the timing line on success; a failed check stops the program.
Result headless_check(const SeaCheckSeams& seams = {});

// A fresh 112 × 28 buffer with the app drawn over all of it.
render::RenderResult<render::Buffer> render_jellyfish_frame(JellyfishApp& app);

// The binary PPM picture of a buffer: two pixel rows per cell, a half block
// glyph's covered half in the foreground colour, the rest in the background.
std::string frame_to_ppm(const render::Buffer& buffer);

}  // namespace vantok::playground::jellyfish
