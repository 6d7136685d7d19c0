#include "wavelorn_pet/pet/kitty.hpp"

#include <algorithm>

#include "vantok/render/text.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

constexpr std::uint8_t kInk[4] = {195, 244, 244, 255};
constexpr std::uint32_t kRowPixels = 16;

// The first character of a symbol, past the text and emoji presentation
// selectors; 0 when there is none.
char32_t first_character(const render::Symbol& symbol) {
  if (symbol.is_empty()) return 0;
  if (symbol.is_scalar()) return symbol.as_scalar();
  std::string_view text = symbol.as_cluster().view();
  while (!text.empty()) {
    const auto [c, n] = render::text::decode(text);
    text.remove_prefix(n);
    if (c != 0xFE0E && c != 0xFE0F) return c;
  }
  return 0;
}

}  // namespace

std::expected<PetKittyImages, IoError> PetKittyImages::create() {
  auto whale = render::KittyImage::create();
  if (!whale) return std::unexpected(whale.error());
  auto treat = render::KittyImage::create();
  if (!treat) return std::unexpected(treat.error());
  auto overlay = render::KittyImage::create();
  if (!overlay) return std::unexpected(overlay.error());
  return PetKittyImages{*whale, *treat, *overlay};
}

BoxImage box_image(const render::Buffer& cells, const GlyphFont& font) {
  const std::uint32_t columns = cells.width();
  const std::uint32_t per_column = columns == 0 ? 8 : std::min<std::uint32_t>(8, 65535 / columns);
  BoxImage image;
  image.width = columns * per_column;
  image.height = std::uint32_t{cells.height()} * kRowPixels;
  image.pixels.assign(std::size_t{image.width} * image.height * 4, 0);
  for (std::uint16_t y = 0; y < cells.height(); ++y) {
    for (std::uint16_t x = 0; x < cells.width(); ++x) {
      const render::Cell& cell = cells.cell(x, y);
      if (cell.is_continuation()) continue;
      const char32_t c = first_character(cell.content.symbol);
      if (c == 0 || c == U' ') continue;
      const Glyph& glyph = font.glyph(c);
      const std::uint32_t span = std::uint32_t{std::max<std::uint16_t>(cell.columns, 1)} * per_column;
      const std::uint32_t left = std::uint32_t{x} * per_column;
      const std::uint32_t visible = std::min(span, image.width - left);
      for (std::uint32_t gy = 0; gy < kRowPixels; ++gy) {
        std::uint8_t* line = &image.pixels[((std::size_t{y} * kRowPixels + gy) * image.width + left) * 4];
        for (std::uint32_t k = 0; k < visible; ++k) {
          if (glyph.bit(k * glyph.width / span, gy)) std::copy(kInk, kInk + 4, line + std::size_t{k} * 4);
        }
      }
    }
  }
  return image;
}

}  // namespace vantok::playground::wavelorn_pet
