#pragma once
// Colours of the launcher packed into one integer: red | green << 8 | blue << 16.
// Plain RGB only; the overlay's screen cells pack a colour kind besides
// (default, indexed, RGB) and are another format.

#include <cstdint>

namespace vantok::playground::launcher {

using PackedColor = std::uint32_t;

constexpr PackedColor pack_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<PackedColor>(r) | static_cast<PackedColor>(g) << 8 | static_cast<PackedColor>(b) << 16;
}
constexpr std::uint8_t red_of(PackedColor c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t green_of(PackedColor c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t blue_of(PackedColor c) { return static_cast<std::uint8_t>(c >> 16); }

}  // namespace vantok::playground::launcher
