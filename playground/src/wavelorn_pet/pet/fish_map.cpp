#include "wavelorn_pet/pet/fish_map.hpp"

#include <cstdint>

#include "vantok/render/panic.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// RRRGGGBB to RGB.
constexpr Rgba palette(std::uint8_t index) {
  return {static_cast<std::uint8_t>((index >> 5) * 255 / 7), static_cast<std::uint8_t>(((index >> 2) & 7) * 255 / 7),
          static_cast<std::uint8_t>((index & 3) * 85), 255};
}

}  // namespace

Rgba fish_color(char letter) {
  switch (letter) {
    case 'a': return palette(209);
    case 'c': return palette(254);
    case 'e': return palette(36);
    case 'g': return palette(245);
    case 'k': return palette(104);
    case 'r': return palette(172);
    default: vantok::panic("internal error: entered unreachable code: unknown fish sprite color");
  }
}

}  // namespace vantok::playground::wavelorn_pet
