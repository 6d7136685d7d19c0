/*
 * Writes the Kitty graphics commands for the whale's pictures into a byte vector, and turns a
 * box's cells into RGBA pixels. Showing a picture and sending one ahead both go through ensure,
 * which looks it up by key, then by digest and size, and writes it only if the terminal does not
 * hold it; older pictures are freed first when the budget is short. A show records the id in
 * shown_, which later placing and hiding rely on. The box drawing stands apart and shares no state
 * with the rest.
 */
#include "wavelorn_pet/pet/kitty.hpp"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "vantok/render/text.hpp"
#include "vantok/tui/visual_engine/backdrop.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// Each glyph is painted in this one opaque colour; a cell's own foreground is not read.
constexpr std::uint8_t kInk[4] = {195, 244, 244, 255};
constexpr std::uint8_t kClearPixel[4] = {0, 0, 0, 0};
// Equals the 16 rows of a Glyph, so a pixel row indexes the glyph without scaling.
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
    // A selector in front is passed over for the character after it; a cluster of selectors alone
    // runs out of text and gives 0.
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
  // A wide cell in the last column is cut at the image's edge: at 8 pixels a column in a box of 10
  // columns, a cell of two columns at x = 9 wants 16 pixels but gets 80 - 72 = 8.
  const std::uint32_t span = std::min(std::uint32_t{std::max<std::uint16_t>(cell.columns, 1)} * per_column,
                                      image.width - left);
  for (std::uint32_t gy = 0; gy < kRowPixels; ++gy) {
    // Pixels lie row by row, 4 bytes each: in an image 80 pixels wide, cell (2, 1) starts at ((1 *
    // 16 + 0) * 80 + 16) * 4 = 5184.
    std::uint8_t* line = &image.pixels[((std::size_t{y} * kRowPixels + gy) * image.width + left) * 4];
    for (std::uint32_t k = 0; k < span; ++k) std::copy(colour.begin(), colour.end(), line + std::size_t{k} * 4);
  }
}

}  // namespace

// The iterator returned points into kept_ and holds only until that vector next changes, so the
// callers use it at once.
std::expected<std::vector<WhaleImages::Kept>::iterator, IoError> WhaleImages::ensure(
    std::vector<std::uint8_t>& out, const SpriteKey& key, std::uint16_t size, std::span<const std::uint8_t> rgba) {
  const auto by_key = [&](const Kept& kept) { return std::ranges::find(kept.keys, key) != kept.keys.end(); };
  auto kept = std::ranges::find_if(kept_, by_key);
  if (kept != kept_.end() && kept->held) return kept;
  const std::size_t bytes = std::size_t{size} * size * 4;
  if (kept == kept_.end()) {
    // A key not seen before may still draw pixels that were already sent; it then joins that
    // entry, and no new id or budget is taken.
    const std::size_t digest =
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(rgba.data()), rgba.size()));
    kept = std::ranges::find_if(kept_, [&](const Kept& k) { return k.digest == digest && k.bytes == bytes; });
    if (kept != kept_.end()) {
      kept->keys.push_back(key);
      if (kept->held) return kept;
    } else {
      auto next = next_id_();
      if (!next) return std::unexpected(next.error());
      // 0 means no id yet, so the first id is taken as it is: a plain minimum would stay at 0. The
      // range grows before the packing, so it also covers an id whose picture then fails.
      lowest_ = lowest_ == 0 ? *next : std::min(lowest_, *next);
      highest_ = std::max(highest_, *next);
      // Packed first: on an error nothing is written and nothing is deleted.
      std::vector<std::uint8_t> picture;
      if (auto written = render::write_kitty_compressed_image(picture, *next, size, size, rgba, {}); !written) {
        return std::unexpected(written.error());
      }
      // The freeing commands reach out ahead of the new picture. make_room may replace kept_, so
      // no iterator from before it may be used afterwards.
      if (auto made = make_room(out, bytes); !made) return std::unexpected(made.error());
      kept_bytes_ += bytes;
      out.insert(out.end(), picture.begin(), picture.end());
      return kept_.insert(kept_.end(), Kept{*next, digest, {key}, bytes, 0, true});
    }
  }
  // Sent again under its id, in place of whatever the terminal still holds.
  if (auto written = render::write_kitty_compressed_image(out, kept->id, size, size, rgba, {}); !written) {
    return std::unexpected(written.error());
  }
  // Set only after the write succeeded, so a failed one is tried again at the next need. The
  // picture's bytes were counted when it was first kept, and forget does not take them off, so
  // nothing is added here.
  kept->held = true;
  return kept;
}

std::expected<void, IoError> WhaleImages::make_room(std::vector<std::uint8_t>& out, std::size_t bytes) {
  // A picture of 192 x 192 takes 147,456 bytes, so 227 of them fit in the 32 MB.
  if (kept_bytes_ + bytes <= kBudgetBytes) return {};
  std::vector<Kept> freed;
  std::size_t kept_bytes = kept_bytes_;
  // The choice is made on a copy, so an error while writing leaves kept_ and its total as they
  // were.
  std::vector<Kept> kept = kept_;
  while (kept_bytes + bytes > kBudgetBytes) {
    // false sorts before true, so the shown picture comes last whatever its age: with shown_ = 5,
    // id 7 shown at 9 is freed before id 5 shown at 1.
    const auto oldest = std::ranges::min_element(kept, [&](const Kept& a, const Kept& b) {
      return std::pair(a.id == shown_, a.shown_at) < std::pair(b.id == shown_, b.shown_at);
    });
    // With nothing but the shown picture left the loop gives up, and the new one is kept even if
    // both exceed the budget.
    if (oldest == kept.end() || oldest->id == shown_) break;
    kept_bytes -= oldest->bytes;
    freed.push_back(std::move(*oldest));
    kept.erase(oldest);
  }
  std::vector<std::uint8_t> written;
  for (const Kept& picture : freed) {
    if (auto sent = render::write_kitty_compressed_image(written, picture.id, 1, 1, kClearPixel, {}); !sent) {
      return std::unexpected(sent.error());
    }
  }
  out.insert(out.end(), written.begin(), written.end());
  kept_ = std::move(kept);
  kept_bytes_ = kept_bytes;
  return {};
}

std::expected<void, IoError> WhaleImages::show(std::vector<std::uint8_t>& out, const SpriteKey& key,
                                               std::uint16_t size, std::span<const std::uint8_t> rgba,
                                               std::int32_t z, std::uint16_t x, std::uint16_t y) {
  const auto kept = ensure(out, key, size, rgba);
  if (!kept) return std::unexpected(kept.error());
  // The new placement is written before the old one is removed, so the whale does not vanish in
  // between. Showing the same id again only moves it, and there is nothing to delete.
  const std::uint32_t before = shown_;
  shown_ = (*kept)->id;
  (*kept)->shown_at = ++shows_;
  place(out, z, x, y);
  // The other picture loses its placement but stays with the terminal.
  if (before != 0 && before != shown_) render::append_kitty_delete_placement(out, before, 1);
  return {};
}

// Stamps the picture as a show does, so one sent ahead is not the first that make_room frees.
std::expected<void, IoError> WhaleImages::send(std::vector<std::uint8_t>& out, const SpriteKey& key,
                                               std::uint16_t size, std::span<const std::uint8_t> rgba) {
  const auto kept = ensure(out, key, size, rgba);
  if (!kept) return std::unexpected(kept.error());
  (*kept)->shown_at = ++shows_;
  return {};
}

// False for a known key whose picture forget marked as lost, so that callers send it again.
bool WhaleImages::holds(const SpriteKey& key) const {
  return std::ranges::any_of(kept_, [&](const Kept& kept) {
    return kept.held && std::ranges::find(kept.keys, key) != kept.keys.end();
  });
}

void WhaleImages::place(std::vector<std::uint8_t>& out, std::int32_t z, std::uint16_t x, std::uint16_t y) const {
  if (shown_ == 0) return;
  const std::string place = render::format_kitty_placement(shown_, z, "", x, y);
  out.insert(out.end(), place.begin(), place.end());
}

void WhaleImages::hide(std::vector<std::uint8_t>& out) const {
  if (shown_ != 0) render::append_kitty_delete_placement(out, shown_, 1);
}

void WhaleImages::forget() {
  for (Kept& kept : kept_) kept.held = false;
}

void WhaleImages::destroy(std::vector<std::uint8_t>& out) const {
  render::append_kitty_delete_at_depth(out, kWhaleZ);
  for (const Kept& kept : kept_) render::append_kitty_delete_image(out, kept.id);
}

void WhaleImages::destroy_bounded(std::vector<std::uint8_t>& out) const {
  render::append_kitty_delete_at_depth(out, kWhaleZ);
  if (highest_ != 0) render::append_kitty_delete_range(out, lowest_, highest_);
}

std::expected<PetKittyImages, IoError> PetKittyImages::create() {
  auto treat = render::KittyImage::create();
  if (!treat) return std::unexpected(treat.error());
  auto overlay = render::KittyImage::create();
  if (!overlay) return std::unexpected(overlay.error());
  return PetKittyImages{WhaleImages(), *treat, *overlay};
}

BoxImage box_image(const render::Buffer& cells, const GlyphFont& font) {
  const std::uint32_t columns = cells.width();
  // Keeps the width within the 16 bits render_box_kitty narrows it to: 8192 columns at 8 pixels
  // would be 65536, so they get 65535 / 8192 = 7 each. No columns at all must not reach the
  // division.
  const std::uint32_t per_column = columns == 0 ? 8 : std::min<std::uint32_t>(8, 65535 / columns);
  BoxImage image;
  image.width = columns * per_column;
  image.height = std::uint32_t{cells.height()} * kRowPixels;
  image.pixels.assign(std::size_t{image.width} * image.height * 4, 0);
  for (std::uint16_t y = 0; y < cells.height(); ++y) {
    for (std::uint16_t x = 0; x < cells.width(); ++x) {
      const render::Cell& cell = cells.cell(x, y);
      // The first cell of a wide character spans this column too and has already painted it.
      if (cell.is_continuation()) continue;
      // Comes before the test for blanks, since a space still shows its background.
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
          // Stretches the glyph over the cell: 8 columns on a span of 16 pixels make k = 5 read
          // column 5 * 8 / 16 = 2. Dividing by span, not visible, keeps the scale of a glyph cut
          // at the edge.
          if (glyph.bit(k * glyph.width / span, gy)) std::copy(kInk, kInk + 4, line + std::size_t{k} * 4);
        }
      }
    }
  }
  return image;
}

}  // namespace vantok::playground::wavelorn_pet
