#pragma once
// The pet's right-click menu: its items in a rounded box beside the whale,
// with a tail pointing at it.

#include <cstdint>
#include <optional>
#include <span>
#include <tuple>

#include "vantok/render/chunk.hpp"
#include "vantok/render/error.hpp"
#include "vantok/render/geometry.hpp"
#include "wavelorn_pet/dialogue.hpp"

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
  // The items it lists, one a row between the top and bottom borders.
  std::span<const MenuItem> items = kMenuItems;

  bool shown() const { return tail != kNoMenu; }
  // The action of the item whose row holds the 1-based cell (col, row),
  // between the side borders; none elsewhere.
  std::optional<MenuAction> action_at(std::uint16_t col, std::uint16_t row) const;
  // Draws the box at the chunk's top-left corner.
  render::RenderResult<render::Size> draw(render::Chunk& chunk) const;
  // Two menus listing the same table are equal where they stand alike.
  friend bool operator==(const PetMenu& a, const PetMenu& b) {
    const auto place = [](const PetMenu& m) {
      return std::tie(m.tail_x, m.tail_y, m.tail, m.x, m.y, m.width, m.height, m.chinese);
    };
    return place(a) == place(b) && a.items.data() == b.items.data() && a.items.size() == b.items.size();
  }
};

// Right of the whale, else left of it, else below or above it; kNoMenu when
// the terminal is too small.
PetMenu layout_menu(const render::Rect& whale, std::uint16_t cols, std::uint16_t rows, bool chinese,
                    std::span<const MenuItem> items = kMenuItems);

}  // namespace vantok::playground::wavelorn_pet
