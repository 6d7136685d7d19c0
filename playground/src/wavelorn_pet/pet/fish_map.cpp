#include "wavelorn_pet/pet/fish_map.hpp"

#include <cstdint>

#include "vantok/render/panic.hpp"
#include "vantok/render/sixel.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// Colours of the Sixel palette: a Sixel picture shows the fish unchanged.
constexpr Rgba palette(std::uint8_t index) {
  const render::Rgb c = render::sixel_palette_colour(index);
  return {c.r, c.g, c.b, 255};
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
