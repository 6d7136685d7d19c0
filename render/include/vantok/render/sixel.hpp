#pragma once
// The Sixel tile encoder: one cell's share of a raster, sampled at the cell's
// pixel size, encoded with one fixed 256-colour palette, and kept in a bounded
// cache keyed by everything that determines the bytes.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "vantok/render/io_error.hpp"
#include "vantok/render/raster.hpp"
#include "vantok/render/raster_placement.hpp"
#include "vantok/render/style.hpp"

namespace vantok::render {

// One encoded Sixel image, shared by the cache and the plans that use it.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

inline constexpr std::size_t kSixelTileMaxBytes = 1'048'576;
inline constexpr std::size_t kSixelCacheMaxEntries = 1024;
inline constexpr std::uint64_t kSixelCacheMaxBytes = 4'120'576;
// The largest image xterm shows with its defaults, in pixels on each axis:
// it drops a larger one whole.
inline constexpr std::uint32_t kSixelImageMaxPixels = 1000;

// The fixed palette: 3 bits red, 3 bits green, 2 bits blue.
constexpr std::uint8_t sixel_palette_index(Rgb c) {
  return static_cast<std::uint8_t>((c.r >> 5) * 32 + (c.g >> 5) * 4 + (c.b >> 6));
}
// The colour of a palette index, each level spread over 0 to 255: its index
// is the index again.
constexpr Rgb sixel_palette_colour(std::uint8_t index) {
  return {static_cast<std::uint8_t>((index >> 5) * 255 / 7), static_cast<std::uint8_t>(((index >> 2) & 7) * 255 / 7),
          static_cast<std::uint8_t>((index & 3) * 85)};
}

struct SixelTileKey {
  RasterPlacement placement;
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  std::uint16_t cell_width = 0;
  std::uint16_t cell_height = 0;
  std::uint16_t padding = 0;
  std::optional<Rgb> fill;
  friend bool operator==(const SixelTileKey&, const SixelTileKey&) = default;
};

struct SixelTileKeyHash {
  std::size_t operator()(const SixelTileKey& key) const;
};

// Working memory of the tile encoder, kept between tiles so that encoding
// one allocates little more than its bytes.
struct SixelScratch {
  std::vector<std::optional<Rgb>> colours;  // the cell's sampled pixels
  std::vector<std::int16_t> index;          // their palette indices
  std::vector<std::uint8_t> band;           // sixel bits per colour and column, all zero between tiles
};

// Least recently used first out; bounded in entries and in bytes.
class SixelTileCache {
 public:
  SixelTileCache() = default;
  // The index points into the entry list: moving keeps it valid, copying
  // would not.
  SixelTileCache(SixelTileCache&&) = default;
  SixelTileCache& operator=(SixelTileCache&&) = default;
  SixelTileCache(const SixelTileCache&) = delete;
  SixelTileCache& operator=(const SixelTileCache&) = delete;

  // The stored bytes for the key, made the newest entry; null on a miss.
  SharedBytes find(const SixelTileKey& key);
  void insert(const SixelTileKey& key, SharedBytes bytes);

  std::size_t size() const { return entries_.size(); }
  std::uint64_t total_bytes() const { return total_bytes_; }
  std::uint64_t hits() const { return hits_; }
  std::uint64_t misses() const { return misses_; }
  bool contains(const SixelTileKey& key) const { return index_.contains(key); }
  // The encoder's working memory, reused by every tile this cache misses.
  SixelScratch& scratch() { return scratch_; }

 private:
  struct Entry {
    SixelTileKey key;
    SharedBytes bytes;
  };
  void evict_oldest();

  std::list<Entry> entries_;  // oldest first
  std::unordered_map<SixelTileKey, std::list<Entry>::iterator, SixelTileKeyHash> index_;
  std::uint64_t total_bytes_ = 0;
  std::uint64_t hits_ = 0;
  std::uint64_t misses_ = 0;
  SixelScratch scratch_;
};

// One complete Sixel image of a cell, `padding` transparent pixel rows on
// top; transparent pixels take `fill` when given.
std::expected<SharedBytes, IoError> encode_sixel_tile(SixelTileCache& cache, const RasterFragment& fragment,
                                                      std::uint16_t cell_width, std::uint16_t cell_height,
                                                      std::uint16_t padding, std::optional<Rgb> fill);

// One Sixel image of a block of cells, `cells` row by row, `columns` of them
// a row; transparent pixels take `fill` when given. Not cached: a block is
// drawn when its picture is new.
std::expected<SharedBytes, IoError> encode_sixel_block(SixelScratch& scratch,
                                                       std::span<const RasterFragment* const> cells,
                                                       std::uint16_t columns, std::uint16_t cell_width,
                                                       std::uint16_t cell_height, std::optional<Rgb> fill);

}  // namespace vantok::render
