#pragma once
// The pet's three Kitty images (whale, treat, and the menu or bubble) and
// the menu or bubble drawn as an image with the glyph font.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vantok/render/buffer.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/chunk.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/render/kitty.hpp"
#include "wavelorn_pet/animation/sprite.hpp"
#include "wavelorn_pet/pet/glyph_font.hpp"

namespace vantok::playground::wavelorn_pet {

inline constexpr std::int32_t kWhaleZ = 1000000;
inline constexpr std::int32_t kTreatZ = 1000001;
inline constexpr std::int32_t kOverlayZ = 1000002;

// Every picture the whale shows, each kept by the terminal under an id of
// its own and sent once, packed with zlib: going back to one (a blink, the
// next round of a cycle, another frame that draws the same) only moves the
// placement.
class WhaleImages {
 public:
  // What the kept pictures may take in the terminal as RGBA: every frame of
  // the cycle both ways at the largest edge (148 x 192 x 192 x 4) is 22 MB, a
  // tenth of kitty's default quota of 320 MB. Past it the picture shown
  // longest ago is freed, by a one-pixel picture sent under its id: a delete
  // that frees data (`d=I`) frees every picture without a placement in
  // kitty, the other kept ones with it.
  static constexpr std::size_t kBudgetBytes = std::size_t{32} << 20;

  using NextId = std::function<std::expected<std::uint32_t, IoError>()>;
  explicit WhaleImages(NextId next_id = render::next_kitty_image_id) : next_id_(std::move(next_id)) {}

  // Shows the picture `key` (`size` x `size` RGBA8) at pixel offset x, y of
  // the cursor's cell: placed again if the terminal holds it, else sent.
  std::expected<void, IoError> show(std::vector<std::uint8_t>& out, const SpriteKey& key, std::uint16_t size,
                                    std::span<const std::uint8_t> rgba, std::int32_t z, std::uint16_t x,
                                    std::uint16_t y);
  // Sends the picture `key` for a later show without placing it; nothing
  // when the terminal holds it already. The shown one is never deleted.
  std::expected<void, IoError> send(std::vector<std::uint8_t>& out, const SpriteKey& key, std::uint16_t size,
                                    std::span<const std::uint8_t> rgba);
  bool holds(const SpriteKey& key) const;
  // Places the shown picture again at the cursor.
  void place(std::vector<std::uint8_t>& out, std::int32_t z, std::uint16_t x, std::uint16_t y) const;
  // Takes the shown picture off the screen; the terminal keeps every picture.
  void hide(std::vector<std::uint8_t>& out) const;
  // The terminal may have lost the pictures: each is sent again, under its
  // id, when it is next needed.
  void forget();
  // Deletes the whale's placement with its picture, and every picture kept
  // so far: at the start, the way out a signal takes; at a normal end, all
  // the terminal still holds.
  void destroy(std::vector<std::uint8_t>& out) const;
  // The same for a signal's way out, in bytes that do not grow with the
  // pictures: the placement's delete, then one delete of the range of ids
  // every picture so far was sent under. kitty 0.26.5 drops the range, but
  // its delete of the placement frees every picture left without one.
  void destroy_bounded(std::vector<std::uint8_t>& out) const;
  // The lowest and highest id a picture was sent under; 0 and 0 before the
  // first. `destroy_bounded` changes with it.
  std::pair<std::uint32_t, std::uint32_t> id_span() const { return {lowest_, highest_}; }

 private:
  struct Kept {
    std::uint32_t id = 0;
    std::size_t digest = 0;       // of the pixels: two frames may draw the same
    std::vector<SpriteKey> keys;  // every key seen drawing it
    std::size_t bytes = 0;        // as the terminal stores it
    std::uint64_t shown_at = 0;   // when last shown or sent, in shows
    bool held = false;            // false once the terminal may have lost it
  };

  // The picture `key` held by the terminal: sent (under a new id, after
  // deleting what the budget cannot keep) unless it is held already.
  std::expected<std::vector<Kept>::iterator, IoError> ensure(std::vector<std::uint8_t>& out, const SpriteKey& key,
                                                             std::uint16_t size, std::span<const std::uint8_t> rgba);
  // Frees the pictures shown longest ago, never the shown one, until `bytes`
  // more fit the budget; on an error nothing is written or freed.
  std::expected<void, IoError> make_room(std::vector<std::uint8_t>& out, std::size_t bytes);

  NextId next_id_;
  std::vector<Kept> kept_;
  std::size_t kept_bytes_ = 0;
  std::uint32_t lowest_ = 0;  // every id taken so far lies from here
  std::uint32_t highest_ = 0;  // to here, freed pictures' ones too
  std::uint32_t shown_ = 0;  // the id placed last; 0 before the first show
  std::uint64_t shows_ = 0;
};

struct PetKittyImages {
  WhaleImages whale;
  render::KittyImage treat;
  render::KittyImage overlay;  // the menu or the speech bubble

  static std::expected<PetKittyImages, IoError> create();
};

// Runs a Kitty writer on a byte vector and appends what it wrote to `out`.
template <class Write>
auto append_kitty(std::string& out, Write&& write) {
  std::vector<std::uint8_t> bytes;
  if constexpr (std::is_void_v<decltype(write(bytes))>) {
    std::forward<Write>(write)(bytes);
    out.append(bytes.begin(), bytes.end());
  } else {
    auto result = std::forward<Write>(write)(bytes);
    out.append(bytes.begin(), bytes.end());
    return result;
  }
}

// A box's cells as an RGBA8 image: 8 pixels per column (fewer on very wide
// boxes) and 16 per row, glyphs in one colour on the cells' own backgrounds,
// transparent where a cell has none.
struct BoxImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};
BoxImage box_image(const render::Buffer& cells, const GlyphFont& font);

// Draws a box (the menu or the bubble, 0-based x, y, width, height) into a
// buffer of its size; a box that does not fit is an I/O error.
template <class Box>
std::expected<render::Buffer, IoError> draw_box(const Box& box) {
  render::Buffer buffer(box.width, box.height);
  render::Chunk chunk(buffer);
  if (auto drawn = box.draw(chunk); !drawn) return std::unexpected(std::move(drawn.error()).into_io_error());
  return buffer;
}

// The box as a Kitty image over its cells.
template <class Box>
std::expected<void, IoError> render_box_kitty(const Box& box, const GlyphFont& font, render::KittyImage& overlay,
                                              std::string& out) {
  auto cells = draw_box(box);
  if (!cells) return std::unexpected(std::move(cells.error()));
  const BoxImage image = box_image(*cells, font);
  render::command::move_to(out, box.x, box.y);
  return append_kitty(out, [&](std::vector<std::uint8_t>& bytes) {
    return overlay.present_cells(bytes, static_cast<std::uint16_t>(image.width),
                                 static_cast<std::uint16_t>(image.height), image.pixels, kOverlayZ,
                                 {box.width, box.height});
  });
}

}  // namespace vantok::playground::wavelorn_pet
