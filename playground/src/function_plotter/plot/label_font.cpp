/*
 * Draws label text pixel by pixel from a small built-in bitmap font. draw_text decodes one
 * character at a time, looks up its glyph and sets the pixels whose bits are on, relying on
 * set_pixel to drop those outside the image.
 */
#include "function_plotter/plot/label_font.hpp"

#include <array>
#include <optional>

#include "vantok/render/text.hpp"

namespace vantok::playground::function_plotter {
namespace {

// Five rows of three bits, the leftmost column in the highest bit.
using Glyph = std::array<std::uint8_t, 5>;

std::optional<Glyph> glyph(char32_t c) {
  switch (c) {
    case '+': return Glyph{0b000, 0b010, 0b111, 0b010, 0b000};
    case '-': return Glyph{0b000, 0b000, 0b111, 0b000, 0b000};
    case '.': return Glyph{0b000, 0b000, 0b000, 0b000, 0b010};
    case '0': return Glyph{0b111, 0b101, 0b101, 0b101, 0b111};
    case '1': return Glyph{0b010, 0b110, 0b010, 0b010, 0b111};
    case '2': return Glyph{0b111, 0b001, 0b111, 0b100, 0b111};
    case '3': return Glyph{0b111, 0b001, 0b111, 0b001, 0b111};
    case '4': return Glyph{0b101, 0b101, 0b111, 0b001, 0b001};
    case '5': return Glyph{0b111, 0b100, 0b111, 0b001, 0b111};
    case '6': return Glyph{0b111, 0b100, 0b111, 0b101, 0b111};
    case '7': return Glyph{0b111, 0b001, 0b010, 0b010, 0b010};
    case '8': return Glyph{0b111, 0b101, 0b111, 0b101, 0b111};
    case '9': return Glyph{0b111, 0b101, 0b111, 0b001, 0b111};
    case 'e': return Glyph{0b000, 0b111, 0b111, 0b100, 0b111};
    default: return std::nullopt;
  }
}

}  // namespace

void draw_text(PixelImage& image, std::int32_t x, std::int32_t y, std::string_view text) {
  // 64 bits wide, so advancing past the 32-bit range cannot overflow.
  std::int64_t pen = x;
  while (!text.empty()) {
    const auto [c, length] = render::text::decode(text);
    text.remove_prefix(length);
    if (const auto g = glyph(c)) {
      for (std::int64_t row = 0; row < 5; ++row) {
        for (std::int64_t column = 0; column < 3; ++column) {
          // Shifts by 2, 1 and 0 bring the columns to the lowest bit from left to right: a row of
          // 0b110 sets columns 0 and 1.
          if (((*g)[static_cast<std::size_t>(row)] >> (2 - column) & 1) == 0) continue;
          const std::int64_t px = pen + column, py = std::int64_t{y} + row;
          // Skips positions that the casts below could not represent. py needs no lower test
          // because rows only add to y.
          if (px < INT32_MIN || px > INT32_MAX || py > INT32_MAX) continue;
          image.set_pixel(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py), kLabelColour);
        }
      }
    }
    // Three columns and a blank one, also for characters without a glyph.
    pen += 4;
  }
}

}  // namespace vantok::playground::function_plotter
