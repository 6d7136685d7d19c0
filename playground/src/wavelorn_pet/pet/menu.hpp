#pragma once
// The pet's right-click menu: three items in a rounded box beside the
// whale, with a tail pointing at it.

#include <cstdint>

#include "vantok/render/chunk.hpp"
#include "vantok/render/error.hpp"
#include "vantok/render/geometry.hpp"

namespace vantok::playground::wavelorn_pet {

struct PetMenu {
  static constexpr std::int32_t kNoTail = -1;
  static constexpr std::int32_t kNoMenu = -2;

  // Inside the box.
  std::uint16_t tail_x = 0;
  std::uint16_t tail_y = 0;
  // A character, kNoTail or kNoMenu.
  std::int32_t tail = kNoMenu;
  // The box in 0-based cells.
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool chinese = false;

  bool shown() const { return tail != kNoMenu; }
  // Draws the box at the chunk's top-left corner.
  render::RenderResult<render::Size> draw(render::Chunk& chunk) const;
  friend bool operator==(const PetMenu&, const PetMenu&) = default;
};

// Right of the whale, else left of it, else below or above it; kNoMenu when
// the terminal is too small.
PetMenu layout_menu(const render::Rect& whale, std::uint16_t cols, std::uint16_t rows, bool chinese);

}  // namespace vantok::playground::wavelorn_pet
