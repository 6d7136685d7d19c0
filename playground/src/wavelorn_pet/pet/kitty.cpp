#include "wavelorn_pet/pet/kitty.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "vantok/render/text.hpp"
#include "vantok/tui/visual_engine/backdrop.hpp"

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

// A cell with a background of its own shows it under its glyph; the others
// stay clear over the terminal's.
void paint_background(BoxImage& image, const render::Cell& cell, std::uint16_t x, std::uint16_t y,
                      std::uint32_t per_column) {
  const std::optional<render::Color> background = cell.content.style.background();
  if (!background || background->kind() == render::Color::Kind::Reset) return;
  const render::Rgb rgb = tui::color_to_rgb(background, {});
  const std::array<std::uint8_t, 4> colour{rgb.r, rgb.g, rgb.b, 255};
  const std::uint32_t left = std::uint32_t{x} * per_column;
  const std::uint32_t span = std::min(std::uint32_t{std::max<std::uint16_t>(cell.columns, 1)} * per_column,
                                      image.width - left);
  for (std::uint32_t gy = 0; gy < kRowPixels; ++gy) {
    std::uint8_t* line = &image.pixels[((std::size_t{y} * kRowPixels + gy) * image.width + left) * 4];
    for (std::uint32_t k = 0; k < span; ++k) std::copy(colour.begin(), colour.end(), line + std::size_t{k} * 4);
  }
}

}  // namespace

std::expected<WhaleImages, IoError> WhaleImages::create() {
  std::array<std::uint32_t, kKept> ids{};
  for (std::uint32_t& id : ids) {
    auto next = render::next_kitty_image_id();
    if (!next) return std::unexpected(next.error());
    id = *next;
  }
  return WhaleImages(ids);
}

WhaleImages::WhaleImages(const std::array<std::uint32_t, kKept>& ids) {
  for (std::size_t i = 0; i < kKept; ++i) kept_[i].id = ids[i];
}

WhaleImages::Slot WhaleImages::slot_for(const SpriteKey& key) {
  if (const auto held = std::ranges::find(kept_, std::optional(key), &Kept::key); held != kept_.end()) return held;
  // Never the shown one: it stays on screen until the new one is placed.
  return std::ranges::min_element(kept_, [&](const Kept& a, const Kept& b) {
    const bool a_shown = &a == &kept_[shown_], b_shown = &b == &kept_[shown_];
    return std::pair(a_shown, a.shown_at) < std::pair(b_shown, b.shown_at);
  });
}

std::expected<void, IoError> WhaleImages::transmit(std::vector<std::uint8_t>& out, Slot slot, const SpriteKey& key,
                                                   std::uint16_t size, std::span<const std::uint8_t> rgba,
                                                   std::string_view trailer) {
  if (size == 0 || rgba.size() != std::size_t{size} * size * 4) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "Kitty RGBA dimensions do not match"));
  }
  slot->key.reset();
  const std::string header =
      fmt::format("\x1b_Ga=d,d=I,i={},q=2\x1b\\\x1b_Ga=t,f=32,t=d,i={},s={},v={},", slot->id, slot->id, size, size);
  if (auto written = render::write_kitty_transmission(out, header, rgba, trailer); !written) return written;
  slot->key = key;
  return {};
}

std::expected<void, IoError> WhaleImages::show(std::vector<std::uint8_t>& out, const SpriteKey& key,
                                               std::uint16_t size, std::span<const std::uint8_t> rgba,
                                               std::int32_t z, std::uint16_t x, std::uint16_t y) {
  const Slot next = slot_for(key);
  const bool held = next->key == key;
  const std::size_t before = shown_;
  const std::size_t index = static_cast<std::size_t>(next - kept_.begin());
  std::string trailer = render::format_kitty_placement(next->id, z, "", x, y);
  // The other picture loses its placement but stays with the terminal.
  if (index != before) trailer += fmt::format("\x1b_Ga=d,d=i,i={},p=1,q=2\x1b\\", kept_[before].id);
  if (held) {
    out.insert(out.end(), trailer.begin(), trailer.end());
  } else if (auto sent = transmit(out, next, key, size, rgba, trailer); !sent) {
    return sent;
  }
  next->shown_at = ++shows_;
  shown_ = index;
  return {};
}

std::expected<void, IoError> WhaleImages::send(std::vector<std::uint8_t>& out, const SpriteKey& key,
                                               std::uint16_t size, std::span<const std::uint8_t> rgba) {
  const Slot slot = slot_for(key);
  if (slot->key != key) {
    if (auto sent = transmit(out, slot, key, size, rgba, {}); !sent) return sent;
  }
  slot->shown_at = ++shows_;
  return {};
}

bool WhaleImages::holds(const SpriteKey& key) const {
  return std::ranges::find(kept_, std::optional(key), &Kept::key) != kept_.end();
}

void WhaleImages::place(std::vector<std::uint8_t>& out, std::int32_t z, std::uint16_t x, std::uint16_t y) const {
  const std::string place = render::format_kitty_placement(kept_[shown_].id, z, "", x, y);
  out.insert(out.end(), place.begin(), place.end());
}

void WhaleImages::hide(std::vector<std::uint8_t>& out) const {
  render::append_kitty_delete_placement(out, kept_[shown_].id, 1);
}

void WhaleImages::forget() {
  for (Kept& kept : kept_) kept.key.reset();
}

void WhaleImages::destroy(std::vector<std::uint8_t>& out) const {
  for (const Kept& kept : kept_) render::append_kitty_delete_image(out, kept.id);
}

std::expected<PetKittyImages, IoError> PetKittyImages::create() {
  auto whale = WhaleImages::create();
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
      paint_background(image, cell, x, y, per_column);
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
