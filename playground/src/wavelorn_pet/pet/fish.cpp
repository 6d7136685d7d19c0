/*
 * Sizes, scales and draws the fish treat. The placement fixes the pixel size and the cell, the
 * image is sampled from the character map at that size, and drawing sends it as a Kitty image or a
 * Sixel.
 */
#include "wavelorn_pet/pet/fish.hpp"

#include <algorithm>
#include <iterator>

#include "vantok/render/cell_output.hpp"
#include "vantok/render/sixel_picture.hpp"

#include "wavelorn_pet/pet/fish_map.hpp"
#include "wavelorn_pet/pet/kitty.hpp"

namespace vantok::playground::wavelorn_pet {

// Cell sizes and band must not be 0, as they are divisors. With 10 x 20 cells on an 80 x 24
// screen, band 6 and a treat at column 40, row 24, the fish is 30 x 15 pixels at column 39.
FishPlacement fish_placement(std::uint16_t treat_col, std::uint16_t treat_row, std::uint16_t cols,
                             std::uint16_t rows, std::uint16_t cell_w, std::uint16_t cell_h, std::uint16_t band) {
  const std::uint32_t band_rows = (std::uint32_t{band} + cell_h - 1) / cell_h;
  // The lowest row that still leaves one whole band above the screen's bottom edge.
  const std::uint32_t lowest = std::uint32_t{rows} + 1 > band_rows ? std::uint32_t{rows} + 1 - band_rows : 0;
  const std::uint32_t row = std::min<std::uint32_t>(treat_row, lowest);
  std::uint32_t room = std::uint32_t{cell_h} * (std::uint32_t{rows} + 1 > row ? rows + 1u - row : 0u);
  // Only whole bands count: 20 pixels with band 6 leave 18, so a Sixel does not run past the
  // bottom.
  room = room / band * band;
  const std::uint32_t span = (cols > 3 ? 3u : 1u) * cell_w;
  const std::uint32_t width = std::min({span, 2 * std::min<std::uint32_t>(cell_h, room), 48u});
  const std::uint32_t height = (width + 1) / 2;
  const std::uint32_t cells = (width + cell_w - 1) / cell_w;
  std::uint32_t col = 1;
  // Centres the fish on the treat cell, held back at the right so that the last column stays free.
  if (treat_col > cells / 2) {
    col = std::min<std::uint32_t>(treat_col - cells / 2, cols > cells ? cols - cells : 0);
  }
  return {width, height, static_cast<std::uint16_t>(col), static_cast<std::uint16_t>(row),
          static_cast<std::uint16_t>(cells)};
}

std::vector<std::uint8_t> fish_image(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Samples at pixel centres, which keeps the index inside the map: at height 15 the last row
    // gives 29 * 12 / 30 = 11.
    const std::string_view line = kFishMap[(2 * y + 1) * kFishMapHeight / (2 * height)];
    for (std::uint32_t x = 0; x < width; ++x) {
      const char c = line[(2 * x + 1) * kFishMapWidth / (2 * width)];
      // Skipped pixels stay all zero, thus fully transparent.
      if (c == '.') continue;
      const Rgba colour = fish_color(c);
      std::copy(colour.begin(), colour.end(), pixels.begin() + (std::size_t{y} * width + x) * 4);
    }
  }
  return pixels;
}

std::expected<void, IoError> draw_fish(const FishPlacement& placement, render::KittyImage* treat, std::string& out) {
  const std::vector<std::uint8_t> pixels = fish_image(placement.width, placement.height);
  render::command::move_to(out, static_cast<std::uint16_t>(placement.col - 1),
                           static_cast<std::uint16_t>(placement.row - 1));
  // Without a Kitty handle the fish goes out as a Sixel. The cursor move is already in `out` if
  // encoding fails.
  if (treat == nullptr) {
    const auto sixel = render::encode_sixel_rgba(static_cast<std::uint16_t>(placement.width), pixels, {});
    if (!sixel) return std::unexpected(sixel.error());
    out.append(sixel->begin(), sixel->end());
    return {};
  }
  return append_kitty(out, [&](std::vector<std::uint8_t>& bytes) {
    return treat->present(bytes, static_cast<std::uint16_t>(placement.width),
                          static_cast<std::uint16_t>(placement.height), pixels, kTreatZ);
  });
}

}  // namespace vantok::playground::wavelorn_pet
