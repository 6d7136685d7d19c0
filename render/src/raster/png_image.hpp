#pragma once
// A picture as a PNG file: each row filtered (Sub: each byte less the one a
// pixel to its left) before one zlib stream packs them.
// Filtered rows are what lets deflate pack smooth pictures: a gradient's
// bytes all differ, its differences repeat.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "vantok/render/io_error.hpp"

namespace vantok::render::png {

// `rgba` holds width x height pixels of 4 bytes, row-major. A picture whose
// every pixel is opaque is written without its alpha (colour type RGB).
// `file` becomes the PNG file; its memory is reused. Each thread keeps its
// own deflate state from picture to picture.
std::expected<void, IoError> encode(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                    std::vector<std::uint8_t>& file);

}  // namespace vantok::render::png
