#pragma once
// The treat: where the dried fish goes for the treat cell, its image, and
// drawing it as a Kitty image or a Sixel.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "vantok/render/io_error.hpp"
#include "vantok/render/kitty.hpp"

namespace vantok::playground::wavelorn_pet {

struct FishPlacement {
  std::uint32_t width = 0;  // pixels
  std::uint32_t height = 0;
  std::uint16_t col = 0;  // 1-based
  std::uint16_t row = 0;
  std::uint16_t cells = 0;  // width in cells
  friend bool operator==(const FishPlacement&, const FishPlacement&) = default;
};

// The fish for the treat's 1-based cell; `band` is the pixel rows an image
// is drawn in (1 for Kitty, 6 for Sixel).
FishPlacement fish_placement(std::uint16_t treat_col, std::uint16_t treat_row, std::uint16_t cols,
                             std::uint16_t rows, std::uint16_t cell_w, std::uint16_t cell_h, std::uint16_t band);

// The fish map scaled to width x height RGBA8 pixels by nearest character.
std::vector<std::uint8_t> fish_image(std::uint32_t width, std::uint32_t height);

// Writes the fish at its placement: under Kitty through the treat handle,
// else as a Sixel.
std::expected<void, IoError> draw_fish(const FishPlacement& placement, render::KittyImage* treat, std::string& out);

}  // namespace vantok::playground::wavelorn_pet
