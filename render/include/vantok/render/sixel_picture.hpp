#pragma once
// A whole RGBA picture as one Sixel image drawn over what the screen shows,
// with the tile encoder's fixed palette: for sprites that move by the pixel
// and let the text under them show through.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "vantok/render/io_error.hpp"

namespace vantok::render {

// Where the picture starts within its image, in pixels right of and below the
// top-left of the cell the image is drawn at. The margin is left as it is.
struct SixelOffset {
  std::uint16_t left = 0;
  std::uint16_t top = 0;
  friend bool operator==(const SixelOffset&, const SixelOffset&) = default;
};

// `rgba` holds rows of `width` pixels, four bytes each. A pixel whose alpha is
// under one half leaves the screen under it as it is; the others take their
// fixed-palette colour. Fails on a size that is not whole rows, on a picture
// of more than 65535 rows and on an image past 1 MiB.
std::expected<std::vector<std::uint8_t>, IoError> encode_sixel_rgba(std::uint16_t width,
                                                                    std::span<const std::uint8_t> rgba,
                                                                    SixelOffset offset);

}  // namespace vantok::render
