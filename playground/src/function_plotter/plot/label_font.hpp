#pragma once
// Tick labels in a 3 × 5 pixel font of 14 glyphs (digits, signs, point, e);
// the pen advances 4 pixels per character.

#include <cstdint>
#include <string_view>

#include "function_plotter/plot/pixel_image.hpp"

namespace vantok::playground::function_plotter {

inline constexpr render::Rgb kLabelColour{174, 187, 205};

// (x, y) is the top-left pixel of the first glyph; characters without a
// glyph leave their cell blank.
void draw_text(PixelImage& image, std::int32_t x, std::int32_t y, std::string_view text);

}  // namespace vantok::playground::function_plotter
