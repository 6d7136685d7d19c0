#pragma once
// The pet's decoded frames: 320 x 320 RGBA8, row-major, pixel (x, y) at
// (y * 320 + x) * 4. Each is decoded on first use and kept for the process.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantok::playground::wavelorn_pet {

inline constexpr std::uint32_t kFrameEdge = 320;

using Rgba = std::array<std::uint8_t, 4>;

// The decoded frame; thread-safe, decodes at most once per frame. An index
// above 73 or an undecodable frame is an internal error.
const std::vector<std::uint8_t>& frame_image(std::size_t index);

// Decodes the embedded frame afresh, without keeping it.
std::vector<std::uint8_t> decode_frame(std::size_t index);
// Decodes one frame's PNG file; one that is not a 320 x 320 PNG, or whose
// image data is broken, is an internal error.
std::vector<std::uint8_t> decode_frame_png(std::span<const std::uint8_t> png);

// One pixel of a frame; a pixel outside the frame is an internal error.
Rgba sprite_pixel(std::size_t frame, std::uint32_t x, std::uint32_t y);

}  // namespace vantok::playground::wavelorn_pet
