#pragma once
// The pet's frames as PNG files, embedded in the program at build time.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantok::playground::wavelorn_pet {

inline constexpr std::size_t kFrameCount = 74;

// The PNG file of frame index (0..73); a larger index is an internal error.
std::span<const std::uint8_t> embedded_frame_png(std::size_t index);

}  // namespace vantok::playground::wavelorn_pet
