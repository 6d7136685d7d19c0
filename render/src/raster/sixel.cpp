/*
 * Turns raster fragments into sixel byte streams over a fixed palette of 256 colours. Pixels are
 * first sampled into palette indices, then written in bands of six rows, one colour after another.
 * Single tiles go through a cache that drops the least recently used entry, while blocks join
 * several cells into one image and skip the cache. Both reuse scratch buffers, and the band buffer
 * has to be all zero between calls.
 */
#include "vantok/render/sixel.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <new>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "raster/sixel_encoder.hpp"

namespace vantok::render {
namespace {

constexpr std::uint64_t rgb_bits(Rgb c) { return (std::uint64_t{c.r} << 16) | (std::uint64_t{c.g} << 8) | c.b; }

// Also fails if two entries share a colour, since they could not both map back to themselves.
constexpr bool palette_round_trips() {
  for (unsigned i = 0; i < 256; ++i) {
    if (sixel_palette_index(sixel_palette_colour(static_cast<std::uint8_t>(i))) != i) return false;
  }
  return true;
}
static_assert(palette_round_trips(), "a palette colour reads back as its own index");

// Percentages of the fixed palette, rounded to the nearest integer.
constexpr unsigned level7(unsigned level) { return (level * 200 + 7) / 14; }
// Adds half the divisor to round: level 2 of 3 is (400 + 3) / 6 = 67.
constexpr unsigned level3(unsigned level) { return (level * 200 + 3) / 6; }

// Returns the error from the enclosing function. The do-while makes it one statement, so it can
// follow an unbraced if.
#define VANTOK_TRY(expr)                                     \
  do {                                                       \
    if (auto _r = (expr); !_r) return std::unexpected(_r.error()); \
  } while (false)

// A run of equal sixel characters: up to three written out, more as "!{n}c".
std::expected<void, IoError> write_run(BoundedTileWriter& out, char c, std::size_t count) {
  // "!3c" is as long as the plain run, while "!4c" saves a character. to_chars is given one byte
  // less than the buffer to leave room for c.
  if (count >= 4) {
    char text[24] = {'!'};
    char* end = std::to_chars(text + 1, text + sizeof text - 1, count).ptr;
    *end++ = c;
    return out.write(std::string_view(text, end));
  }
  const char run[3] = {c, c, c};
  return out.write(std::string_view(run, count));
}

// "#n", choosing colour n.
std::expected<void, IoError> write_colour_choice(BoundedTileWriter& out, std::size_t color) {
  char text[8] = {'#'};
  return out.write(std::string_view(text, std::to_chars(text + 1, text + sizeof text, color).ptr));
}

// "#n;2;r;g;b" for every colour of the fixed palette, written once.
const std::array<std::string, 256>& palette_definitions() {
  static const std::array<std::string, 256> definitions = [] {
    std::array<std::string, 256> out;
    for (unsigned i = 0; i < 256; ++i) {
      // An index packs three bits of red, three of green and two of blue: 224 is 7, 0, 0 and
      // becomes "#224;2;100;0;0".
      out[i] = fmt::format("#{};2;{};{};{}", i, level7(i >> 5), level7((i >> 2) & 7), level3(i & 3));
    }
    return out;
  }();
  return definitions;
}

// One colour's line of a band: "#n" then its sixels up to its last column,
// "$" before every colour but the first.
std::expected<void, IoError> write_colour(BoundedTileWriter& out, bool& first, std::size_t color,
                                          const std::uint8_t* bits, std::size_t end) {
  // "$" goes back to the left edge, so the next colour overlays the same six rows.
  if (!first) VANTOK_TRY(out.write("$"));
  first = false;
  VANTOK_TRY(write_colour_choice(out, color));
  for (std::size_t x = 0; x < end;) {
    std::size_t run = 1;
    while (x + run < end && bits[x + run] == bits[x]) ++run;
    // Six row bits become a character from '?' (63, nothing drawn) to '~' (126); the top two rows
    // give 3 and 'B'. Gaps are written too, as they move the position right.
    VANTOK_TRY(write_run(out, static_cast<char>(63 + bits[x]), run));
    x += run;
  }
  return {};
}

// The colours one band draws, as a set walked in ascending order, with the
// last column each reaches.
class BandColours {
 public:
  void add(std::int16_t color, std::size_t x) {
    const std::uint64_t bit = std::uint64_t{1} << (color & 63);
    std::uint64_t& word = present_[static_cast<std::size_t>(color) >> 6];
    // last_column_ starts uninitialised, so the first sighting stores x outright. Later rows begin
    // again at column 0, hence the comparison.
    if ((word & bit) == 0) {
      word |= bit;
      last_column_[color] = static_cast<std::uint16_t>(x);
    } else if (x > last_column_[color]) {
      last_column_[color] = static_cast<std::uint16_t>(x);
    }
  }
  template <class F>
  std::expected<void, IoError> each(F&& f) const {
    for (std::size_t w = 0; w < present_.size(); ++w) {
      // Clearing the lowest set bit each time gives ascending colours. The callback receives an
      // exclusive end, and its first error stops the walk.
      for (std::uint64_t bits = present_[w]; bits != 0; bits &= bits - 1) {
        const std::size_t color = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        if (auto r = f(color, std::size_t{last_column_[color]} + 1); !r) return r;
      }
    }
    return {};
  }

 private:
  std::array<std::uint64_t, 4> present_{};
  std::array<std::uint16_t, 256> last_column_;
};

std::expected<void, IoError> write_bands_into(BoundedTileWriter& out, std::span<const std::int16_t> index,
                                              std::size_t last_drawn_row, std::uint16_t w, std::uint16_t h,
                                              std::uint16_t padding, std::span<std::uint8_t> band) {
  // Trailing empty bands are left out: padding 2 and last drawn row 9 make 12 rows, so two bands.
  const std::size_t image_rows = std::size_t{padding} + last_drawn_row + 1;
  for (std::size_t top = 0; top < image_rows; top += 6) {
    BandColours colours;
    for (std::size_t k = 0; k < 6; ++k) {
      const std::size_t r = top + k;
      if (r < padding || r >= std::size_t{padding} + h) continue;
      const std::int16_t* row = &index[(r - padding) * w];
      for (std::size_t x = 0; x < w; ++x) {
        if (row[x] == kSixelTransparent) continue;
        // band holds w bytes per palette colour, and bit k of a byte marks row k of the band,
        // counted from the top.
        band[std::size_t(row[x]) * w + x] |= static_cast<std::uint8_t>(1u << k);
        colours.add(row[x], x);
      }
    }
    // Written for empty bands too, such as those inside the padding, or later rows would move up.
    if (top > 0) VANTOK_TRY(out.write("-"));
    bool first = true;
    VANTOK_TRY(colours.each([&](std::size_t color, std::size_t end) {
      std::uint8_t* bits = &band[color * w];
      auto written = write_colour(out, first, color, bits, end);
      // Clears what this colour touched, so the next band starts from zeros. After a failed write
      // the colours not yet visited stay set, and write_bands wipes them.
      std::fill(bits, bits + end, 0);
      return written;
    }));
  }
  return {};
}

// The band buffer is all zero before and after, also when writing fails.
std::expected<void, IoError> write_bands(BoundedTileWriter& out, std::span<const std::int16_t> index,
                                         std::size_t last_drawn_row, std::uint16_t w, std::uint16_t h,
                                         std::uint16_t padding, std::vector<std::uint8_t>& band) {
  // The line length follows w, so a call with another width relies on the zeros left by the
  // previous one.
  if (band.size() < std::size_t{256} * w) band.resize(std::size_t{256} * w);
  auto written = write_bands_into(out, index, last_drawn_row, w, h, padding, band);
  if (!written) std::fill(band.begin(), band.end(), 0);
  return written;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, IoError> encode_sixel_indices(std::uint16_t w, std::uint16_t h,
                                                                       std::uint16_t padding,
                                                                       std::span<const std::int16_t> index) {
  std::vector<std::uint8_t> band;
  return encode_sixel_indices(w, h, padding, index, band);
}

// index is row-major with w entries per row; w must be nonzero if it holds any, or the scan would
// not advance. This first pass finds which colours to define and where drawing ends.
std::expected<std::vector<std::uint8_t>, IoError> encode_sixel_indices(std::uint16_t w, std::uint16_t h,
                                                                       std::uint16_t padding,
                                                                       std::span<const std::int16_t> index,
                                                                       std::vector<std::uint8_t>& band) {
  std::array<bool, 256> used{};
  std::optional<std::size_t> last_drawn_row;
  for (std::size_t row = 0, at = 0; at < index.size(); ++row) {
    for (const std::size_t end = std::min(index.size(), at + w); at < end; ++at) {
      if (index[at] == kSixelTransparent) continue;
      used[index[at]] = true;
      last_drawn_row = row;
    }
  }
  BoundedTileWriter out;
  // The height includes the padding and any bands left out at the bottom. The second parameter, 1,
  // leaves undrawn pixels as they are, which gives transparency.
  VANTOK_TRY(out.format("\x1bP7;1;0q\"1;1;{};{}", w, std::uint32_t{padding} + h));
  for (unsigned i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    VANTOK_TRY(out.write(palette_definitions()[i]));
  }
  if (last_drawn_row) VANTOK_TRY(write_bands(out, index, *last_drawn_row, w, h, padding, band));
  VANTOK_TRY(out.write("\x1b\\"));
  return out.take();
}

namespace {

// Palette indices of the cell's pixels; transparent ones take the fill.
void sample_tile(const RasterFragment& fragment, std::uint16_t w, std::uint16_t h, std::optional<Rgb> fill,
                 SixelScratch& scratch) {
  const std::size_t count = std::size_t{w} * h;
  scratch.colours.resize(count);
  scratch.index.resize(count);
  fragment.sample_cell(w, h, scratch.colours);
  for (std::size_t i = 0; i < count; ++i) {
    // Without a fill, a hidden pixel stays transparent; background pixels arrive as colours and
    // are drawn.
    const std::optional<Rgb>& color = scratch.colours[i] ? scratch.colours[i] : fill;
    scratch.index[i] = color ? sixel_palette_index(*color) : kSixelTransparent;
  }
}

#undef VANTOK_TRY

}  // namespace

std::size_t SixelTileKeyHash::operator()(const SixelTileKey& k) const {
  std::size_t seed = 0;
  hash_combine(seed, k.placement);
  hash_combine(seed, (std::uint64_t{k.column} << 48) | (std::uint64_t{k.row} << 32) |
                         (std::uint64_t{k.cell_width} << 16) | k.cell_height);
  hash_combine(seed, k.padding);
  // Bit 24 marks a present fill, so black (1 << 24) differs from no fill (0).
  hash_combine(seed, k.fill ? (1ULL << 24) | rgb_bits(*k.fill) : 0);
  return seed;
}

// A hit moves the entry to the back, leaving the least recently used at the front. Splicing keeps
// iterators valid, so index_ needs no update. Misses are counted in insert.
SharedBytes SixelTileCache::find(const SixelTileKey& key) {
  const auto found = index_.find(key);
  if (found == index_.end()) return nullptr;
  entries_.splice(entries_.end(), entries_, found->second);
  hits_ += hits_ != UINT64_MAX;
  return found->second->bytes;
}

// Needs a non-empty list. The key lives in the entry, so the index is erased before the pop.
void SixelTileCache::evict_oldest() {
  total_bytes_ -= entries_.front().bytes->size();
  index_.erase(entries_.front().key);
  entries_.pop_front();
}

// The key must not be cached yet: evicting an older duplicate would erase the index of the newer
// entry. Bytes that exceed the limit alone empty the cache and are still stored.
void SixelTileCache::insert(const SixelTileKey& key, SharedBytes bytes) {
  while (!entries_.empty() &&
         (entries_.size() >= kSixelCacheMaxEntries || total_bytes_ + bytes->size() > kSixelCacheMaxBytes)) {
    evict_oldest();
  }
  total_bytes_ += bytes->size();
  entries_.push_back(Entry{key, std::move(bytes)});
  index_[key] = std::prev(entries_.end());
  misses_ += misses_ != UINT64_MAX;
}

std::expected<SharedBytes, IoError> encode_sixel_tile(SixelTileCache& cache, const RasterFragment& fragment,
                                                      std::uint16_t cell_width, std::uint16_t cell_height,
                                                      std::uint16_t padding, std::optional<Rgb> fill) {
  if (cell_width < 1 || cell_width > 1024 || cell_height < 1 || cell_height > 1024) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "Sixel cell dimensions must be in 1..=1024"));
  }
  // Limits the area as well as the sides: 1024 x 64 is just accepted, 1024 x 65 is not.
  if (std::uint32_t{cell_width} * cell_height > 65'536) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "Sixel cell exceeds 65536 pixels"));
  }
  if (std::uint32_t{padding} > 5u * cell_height) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "Sixel top padding exceeds five cell rows"));
  }
  // Whatever shapes the bytes has to be in the key, or a tile could be returned for a different
  // request.
  const SixelTileKey key{RasterPlacement::of(fragment), fragment.column, fragment.row, cell_width, cell_height,
                         padding, fill};
  if (SharedBytes hit = cache.find(key)) return hit;
  // The scratch belongs to the cache, so calls on one cache must not overlap.
  SixelScratch& scratch = cache.scratch();
  sample_tile(fragment, cell_width, cell_height, fill, scratch);
  auto encoded = encode_sixel_indices(cell_width, cell_height, padding, scratch.index, scratch.band);
  if (!encoded) return std::unexpected(encoded.error());
  SharedBytes bytes;
  try {
    bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*encoded));
    cache.insert(key, bytes);
  } catch (const std::bad_alloc&) {
    return std::unexpected(IoError(IoError::Kind::OutOfMemory));
  }
  return bytes;
}

// Joins cells, given row by row, under a single header and palette. The pointers must not be null.
std::expected<SharedBytes, IoError> encode_sixel_block(SixelScratch& scratch,
                                                       std::span<const RasterFragment* const> cells,
                                                       std::uint16_t columns, std::uint16_t cell_width,
                                                       std::uint16_t cell_height, std::optional<Rgb> fill) {
  if (columns == 0 || cells.empty() || cells.size() % columns != 0) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "Sixel block cells do not fill its rows"));
  }
  const std::size_t rows = cells.size() / columns;
  const std::uint32_t width = std::uint32_t{columns} * cell_width;
  const std::uint64_t height = std::uint64_t{rows} * cell_height;
  // The casts to 16 bits further down rely on this limit.
  if (width > kSixelImageMaxPixels || height > kSixelImageMaxPixels) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "Sixel block exceeds the largest image"));
  }
  // The block's indices, one cell after another into its place.
  std::vector<std::int16_t> index(std::size_t{width} * height);
  for (std::size_t at = 0; at < cells.size(); ++at) {
    sample_tile(*cells[at], cell_width, cell_height, fill, scratch);
    // With 3 columns, cell 4 lands in column 1 of row 1. The next cell overwrites scratch.index,
    // so its rows are copied out at once.
    const std::size_t x0 = at % columns * cell_width;
    const std::size_t y0 = at / columns * cell_height;
    for (std::size_t y = 0; y < cell_height; ++y) {
      std::copy_n(scratch.index.begin() + static_cast<std::ptrdiff_t>(y * cell_width), cell_width,
                  index.begin() + static_cast<std::ptrdiff_t>((y0 + y) * width + x0));
    }
  }
  auto encoded = encode_sixel_indices(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                                      index, scratch.band);
  if (!encoded) return std::unexpected(encoded.error());
  try {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(*encoded));
  } catch (const std::bad_alloc&) {
    return std::unexpected(IoError(IoError::Kind::OutOfMemory));
  }
}

}  // namespace vantok::render
