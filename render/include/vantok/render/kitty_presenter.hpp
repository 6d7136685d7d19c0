#pragma once
// The Kitty variant of the raster presenter: turns the raster cells of a
// buffer into Kitty images and placements, and keeps the terminal's image
// store in step with the frames at the lowest cost: a picture goes out at
// the raster's own scale as a PNG and kitty stretches it to its cells
// (c=, r=), a tile whose pixels the terminal already holds is only placed,
// and after a frame that left the terminal's store in doubt every tile is
// sent again.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vantok/render/buffer.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/render/raster_placement.hpp"
#include "vantok/render/style.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::render {

// A terminal writer as the presenters see it: writes whole byte strings and
// flushes. The renderer adapts its own writer to it.
struct ByteSink {
  std::function<std::expected<void, IoError>(std::span<const std::uint8_t>)> write;
  std::function<std::expected<void, IoError>()> flush;
};

// The pixels of one tile: which raster state and which part of its placement.
struct KittyTileKey {
  RasterPlacement placement;
  std::uint16_t tile_column = 0;  // first cell column of the tile inside the area
  std::uint16_t tile_row = 0;
  std::uint16_t tile_columns = 0;
  std::uint16_t tile_rows = 0;
  friend bool operator==(const KittyTileKey&, const KittyTileKey&) = default;
};

// One rectangle of cells showing part of one tile.
struct KittyPlacementKey {
  std::uint16_t screen_column = 0;
  std::uint16_t screen_row = 0;
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  std::uint64_t layer = 0;
  std::uint32_t image_id = 0;
  std::uint16_t source_column = 0;
  std::uint16_t source_row = 0;
  friend bool operator==(const KittyPlacementKey&, const KittyPlacementKey&) = default;
};

struct KittyTileKeyHash {
  std::size_t operator()(const KittyTileKey& key) const;
};
struct KittyPlacementKeyHash {
  std::size_t operator()(const KittyPlacementKey& key) const;
};

using KittyResidentMap = std::unordered_map<KittyTileKey, std::uint32_t, KittyTileKeyHash>;
using KittyPlacementMap = std::unordered_map<KittyPlacementKey, std::uint32_t, KittyPlacementKeyHash>;

// The pixels an image id holds on the terminal: a tile drawn again from a new
// raster state with the same pixels (a redrawn plot that did not move) keeps
// the image instead of sending it again.
struct KittyPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t hash = 0;
  std::vector<std::uint8_t> rgba;
  bool same_pixels(const KittyPicture& other) const {
    return width == other.width && height == other.height && hash == other.hash && rgba == other.rgba;
  }
};
using KittyPictureMap = std::unordered_map<std::uint32_t, KittyPicture>;  // by image id

// One frame's Kitty output and the terminal state after it is written.
struct KittyPlan {
  std::vector<std::uint8_t> output;
  KittyResidentMap next_resident;
  KittyPlacementMap next_placements;
  KittyPictureMap sent_pictures;  // the images this frame sends; the others stay from before
  bool has_raster = false;
  bool raster_active = false;
};

class KittyPresenter {
 public:
  // Builds the frame's output; the presenter is not changed.
  std::expected<KittyPlan, IoError> prepare(const Buffer& buffer, CellPixels cell, std::uint16_t column_origin,
                                            std::uint16_t row_origin, bool inline_mode,
                                            std::uint16_t viewport_rows) const;
  // Records every id the terminal may hold while the plan is being written.
  void begin_write(const KittyPlan& plan);
  // Adopts the plan's maps once its output was written.
  void commit(KittyPlan plan);
  // Forgets every image without telling the terminal.
  void reset();
  // Deletes every image this presenter may have on the terminal, aborting a
  // half-written command first when a frame was cut off.
  std::expected<void, IoError> clear(const ByteSink& sink);
  // The same, appended to a byte array (no flush).
  void clear(std::vector<std::uint8_t>& out);

  bool has_in_flight() const { return in_flight_.has_value(); }
  const KittyResidentMap& resident() const { return resident_; }

 private:
  bool has_nothing_to_clear() const { return resident_.empty() && !in_flight_; }
  std::vector<std::uint32_t> ids_to_clear();

  KittyResidentMap resident_;
  KittyPlacementMap placements_;
  KittyPictureMap pictures_;
  std::optional<std::unordered_set<std::uint32_t>> in_flight_;
};

}  // namespace vantok::render
