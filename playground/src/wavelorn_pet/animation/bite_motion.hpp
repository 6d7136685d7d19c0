#pragma once
// The whale's path during a forage bite: it lunges at the bite cell with its
// mouth, recoils and swims back; a sweeping bite passes 32 columns.

#include <cstdint>
#include <optional>
#include <utility>

#include "wavelorn_pet/animation/pending_bite.hpp"

namespace vantok::playground::wavelorn_pet {

struct BiteArea {
  std::uint32_t max_x = 0;  // largest pixel positions
  std::uint32_t max_y = 0;
  std::uint32_t size = 0;  // the sprite's edge in pixels
  std::uint16_t cell_w = 0;
  std::uint16_t cell_h = 0;
};

// The pixel position at the bite's sub-frame (0..83), from the tween's (x, y).
std::pair<std::uint32_t, std::uint32_t> bite_motion(const PendingBite& bite, std::uint32_t sub, std::uint32_t x,
                                                    std::uint32_t y, const BiteArea& area);

// The columns (first, last) the mouth newly passed during a sweeping bite;
// records the reach in the bite.
std::optional<std::pair<std::uint16_t, std::uint16_t>> bite_sweep(PendingBite& bite, std::uint32_t sub,
                                                                   std::uint16_t mouth_col);

}  // namespace vantok::playground::wavelorn_pet
