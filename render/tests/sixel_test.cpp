/*
 * Pins the exact bytes of Sixel output and the bounds of the tile cache. encode_sixel_indices
 * takes palette indices row by row, with -1 for a transparent pixel; encode_sixel_rgba takes
 * pixels with alpha and an offset; encode_sixel_tile goes through the SixelTileCache it is given
 * and hands out a shared string. Input past a limit comes back as an InvalidInput error. The
 * caches are local to their tests, so their counts start from zero.
 */
#include "vantok/render/sixel.hpp"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "raster/sixel_encoder.hpp"
#include "vantok/render/sixel_picture.hpp"
#include "raster_fixtures.hpp"

namespace vantok::render {
namespace {

using testing::kRed;

using testing::fragment_of;
using testing::solid_cell;
using testing::text;

TEST(SixelEncoder, RedCellGolden) {
  SixelTileCache cache;
  auto tile = encode_sixel_tile(cache, solid_cell(kRed), 10, 20, 0, std::nullopt);
  ASSERT_TRUE(tile);
  // A band is six rows, and a character is 63 plus one bit per row, the top row being 1. The 20
  // rows make three full bands, 63 + 63 = '~', and a last one of two rows, 63 + 3 = 'B'.
  EXPECT_EQ(text(**tile), "\x1bP7;1;0q\"1;1;10;20#224;2;100;0;0#224!10~-#224!10~-#224!10~-#224!10B\x1b\\");
}

// In the two-colour case, index 3 is on row 1 in column 0 and on row 0 in column 1: 63 + 2 = 'A',
// 63 + 1 = '@'. Five padding rows put the first pixel on row 5, 63 + 32 = '_'; six put it in the
// second band, so the empty first band still needs its '-'.
TEST(SixelEncoder, BandsColoursRunsAndPadding) {
  struct Case {
    const char* name;
    std::uint16_t w, h, padding;
    std::vector<std::int16_t> index;
    std::string body;  // after the header
  } cases[] = {
      {"all transparent: no palette, no bands", 3, 2, 0, {-1, -1, -1, -1, -1, -1}, "\x1b\\"},
      {"runs of three stay literal, colour ends at its last column",
       4, 1, 0, {0, 0, 0, -1},
       "#0;2;0;0;0#0@@@\x1b\\"},
      {"two colours in one band, ascending, separated by $",
       2, 2, 0, {255, 3, 3, 255},
       "#3;2;0;0;100#255;2;100;100;100#3A@$#255@A\x1b\\"},
      {"padding rows are transparent and shift the bits",
       1, 2, 5, {3, -1},
       "#3;2;0;0;100#3_\x1b\\"},
      {"padding across a band border",
       1, 1, 6, {224},
       "#224;2;100;0;0-#224@\x1b\\"},
  };
  for (const Case& c : cases) {
    auto bytes = encode_sixel_indices(c.w, c.h, c.padding, c.index);
    ASSERT_TRUE(bytes) << c.name;
    const std::string header = "\x1bP7;1;0q\"1;1;" + std::to_string(c.w) + ";" + std::to_string(c.padding + c.h);
    EXPECT_EQ(text(*bytes), header + c.body) << c.name;
  }
}

TEST(SixelEncoder, PaletteIndexAndPercentages) {
  // The index is red * 32 + green * 4 + blue, with levels 0 to 7, 0 to 7 and 0 to 3: full red is 7
  // * 32 = 224, full green 7 * 4 = 28.
  EXPECT_EQ(sixel_palette_index({255, 0, 0}), 224);
  EXPECT_EQ(sixel_palette_index({0, 255, 0}), 28);
  EXPECT_EQ(sixel_palette_index({0, 0, 255}), 3);
  EXPECT_EQ(sixel_palette_index({31, 31, 63}), 0);
  std::vector<std::int16_t> index = {0, 33, 66, 99, 132, 165, 198, 231};  // levels 0..7 red, 0..7 green, blue
  auto bytes = encode_sixel_indices(8, 1, 0, index);
  ASSERT_TRUE(bytes);
  const std::string palette = text(*bytes);
  // Levels become rounded percentages: red 2 of 7 is 28.6, written 29, and blue 2 of 3 is 66.7,
  // written 67. Index 132 is 4 * 32 + 1 * 4, hence 57;14;0.
  for (const char* entry : {"#0;2;0;0;0", "#33;2;14;0;33", "#66;2;29;0;67", "#99;2;43;0;100", "#132;2;57;14;0",
                            "#165;2;71;14;33", "#198;2;86;14;67", "#231;2;100;14;100"}) {
    EXPECT_NE(palette.find(entry), std::string::npos) << entry;
  }
}

// In the first picture the offset turns 2x2 pixels into a 6x3 raster. Red lands in column 4 on row
// 1, 63 + 2 = 'A', and blue below it on row 2, 63 + 4 = 'C'.
TEST(SixelPicture, AlphaFromOneHalfDrawsAndOddSizesAreRefused) {
  const Rgb blue{0, 0, 255};
  struct Picture {
    const char* name;
    std::uint16_t width;
    std::vector<std::uint8_t> rgba;
    SixelOffset offset;
    std::string body;  // after "\x1bP7;1;0q"
  } pictures[] = {
      {"alpha 127 and 0 leave the screen, 128 and 255 draw, shifted right and down", 2,
       {255, 0, 0, 128, 0, 0, 255, 127, 0, 0, 255, 255, 9, 9, 9, 0}, {.left = 4, .top = 1},
       "\"1;1;6;3#3;2;0;0;100#224;2;100;0;0#3!4?C$#224!4?A"},
      {"a line's blank start joins the offset's run", 3,
       {0, 0, 0, 0, 0, 0, 0, 0, blue.r, blue.g, blue.b, 255}, {.left = 2},
       "\"1;1;5;1#3;2;0;0;100#3!4?@"},
      {"nothing to draw", 0, {}, {}, "\"1;1;0;0"},
  };
  for (const Picture& p : pictures) {
    auto bytes = encode_sixel_rgba(p.width, p.rgba, p.offset);
    ASSERT_TRUE(bytes) << p.name;
    EXPECT_EQ(text(*bytes), "\x1bP7;1;0q" + p.body + "\x1b\\") << p.name;
  }

  struct Case {
    std::uint16_t width;
    std::size_t bytes;
    std::string_view message;
  } cases[] = {
      {0, 4, "Sixel picture is not whole rows of RGBA pixels"},
      {2, 12, "Sixel picture is not whole rows of RGBA pixels"},
      {1, 4 * 65'536, "Sixel picture exceeds 65535 rows"},
      {65'535, 4 * 65'535, "Sixel picture with its offset exceeds 65535 columns"},
  };
  // At width 2 a row is 8 bytes, so 12 bytes end in mid-row. In the last case 65535 columns fit by
  // themselves; the left offset of 1 makes them 65536.
  for (const Case& c : cases) {
    auto r = encode_sixel_rgba(c.width, std::vector<std::uint8_t>(c.bytes, 255), {.left = 1});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), IoError::Kind::InvalidInput);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(SixelEncoder, RefusesBadCellsAndHugeTiles) {
  SixelTileCache cache;
  const RasterFragment f = solid_cell(kRed);
  struct Case {
    std::uint16_t w, h, padding;
    std::string_view message;
  } cases[] = {
      {0, 10, 0, "Sixel cell dimensions must be in 1..=1024"},
      {10, 1025, 0, "Sixel cell dimensions must be in 1..=1024"},
      {1024, 65, 0, "Sixel cell exceeds 65536 pixels"},
      {10, 4, 21, "Sixel top padding exceeds five cell rows"},
  };
  // Sides within range can still fail together: 1024 by 65 is 66560 pixels. A padding of 21 is one
  // more than five rows of height 4.
  for (const Case& c : cases) {
    auto r = encode_sixel_tile(cache, f, c.w, c.h, c.padding, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), IoError::Kind::InvalidInput);
    EXPECT_EQ(r.error().message(), c.message);
  }
  EXPECT_EQ(cache.size(), 0u);

  // The limit is inclusive: the second write reaches exactly kSixelTileMaxBytes and passes, and
  // the refused third adds nothing to what take returns.
  BoundedTileWriter writer;
  ASSERT_TRUE(writer.write(std::string(kSixelTileMaxBytes - 1, '?')));
  ASSERT_TRUE(writer.write("?"));
  auto r = writer.write("?");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), IoError::Kind::InvalidInput);
  EXPECT_EQ(r.error().message(), "Sixel encoded tile exceeds 1 MiB");
  EXPECT_EQ(writer.take().size(), kSixelTileMaxBytes);
}

TEST(SixelEncoder, KeptBandBufferLeavesNoTraceBetweenTiles) {
  // Noise too large for one tile: writing stops in the middle of a band.
  const std::uint16_t w = 4096, h = 256;
  std::vector<std::int16_t> noise(std::size_t{w} * h);
  std::uint32_t state = 1;
  for (std::int16_t& i : noise) {
    // The fixed seed repeats the same noise on each run. The top byte gives 0 to 255 and never -1,
    // so no pixel is transparent.
    state = state * 1664525u + 1013904223u;
    i = static_cast<std::int16_t>(state >> 24);
  }
  const std::vector<std::int16_t> small = {255, 3, 3, 255, -1, 7};
  const auto fresh = encode_sixel_indices(3, 2, 1, small);
  ASSERT_TRUE(fresh);

  // The caller keeps this buffer from call to call, so it must be all zero again even after a
  // failure halfway; a bit left set could show up in the next tile.
  std::vector<std::uint8_t> band;
  auto failed = encode_sixel_indices(w, h, 0, noise, band);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "Sixel encoded tile exceeds 1 MiB");
  EXPECT_EQ(std::count(band.begin(), band.end(), 0), static_cast<std::ptrdiff_t>(band.size()));
  for (int n = 0; n < 2; ++n) {
    auto again = encode_sixel_indices(3, 2, 1, small, band);
    ASSERT_TRUE(again);
    EXPECT_EQ(text(*again), text(*fresh));
  }

  // One cache encodes tiles of different sizes in turn, as a fresh one would.
  SixelTileCache shared;
  const Raster gradient = *Raster::from_pixels(3, 2, {}, {{0, 0, 0}, {90, 0, 0}, {250, 0, 0}, {0, 90, 0},
                                                          {0, 250, 0}, {0, 0, 250}});
  // Smaller tiles follow larger ones here, while `alone` is new in each round and gives the bytes
  // without any earlier tile.
  for (std::uint16_t size : {std::uint16_t{9}, std::uint16_t{2}, std::uint16_t{13}, std::uint16_t{2}}) {
    const RasterFragment f = fragment_of(gradient, 1, 1, 0, 0);
    SixelTileCache alone;
    auto expected = encode_sixel_tile(alone, f, size, size, 1, std::nullopt);
    auto got = encode_sixel_tile(shared, f, size, size, 1, std::nullopt);
    ASSERT_TRUE(expected && got);
    EXPECT_EQ(text(**got), text(**expected)) << size;
  }
}

TEST(SixelTileCache, SharesHitsAndEvictsTheLeastRecentlyUsed) {
  SixelTileCache cache;
  const RasterFragment f = solid_cell(kRed);
  auto first = encode_sixel_tile(cache, f, 10, 20, 0, std::nullopt);
  auto again = encode_sixel_tile(cache, f, 10, 20, 0, std::nullopt);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->get(), again->get());  // the same shared string
  EXPECT_EQ(cache.misses(), 1u);
  EXPECT_EQ(cache.hits(), 1u);
  EXPECT_NE(encode_sixel_tile(cache, f, 10, 20, 0, Rgb{1, 2, 3})->get(), first->get());  // fill is in the key

  // Fill up to 1024 entries with distinct padding/fill keys, touching the first.
  SixelTileCache lru;
  const RasterFragment tiny = solid_cell(kRed, 1, 1);
  // One channel holds only 256 values, so n is split over two: 5000 becomes {136, 19, 0}, a new
  // key, since 0 to 1023 keep green at 3 or less.
  const auto key_of = [](int n) { return Rgb{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0}; };
  for (int n = 0; n < 1024; ++n) ASSERT_TRUE(encode_sixel_tile(lru, tiny, 1, 1, 0, key_of(n)));
  ASSERT_TRUE(encode_sixel_tile(lru, tiny, 1, 1, 0, key_of(0)));  // a hit: now the newest
  ASSERT_TRUE(encode_sixel_tile(lru, tiny, 1, 1, 0, key_of(5000)));  // the 1025th distinct tile
  EXPECT_EQ(lru.size(), 1024u);
  const auto key = [&](int n) {
    return SixelTileKey{RasterPlacement::of(tiny), 0, 0, 1, 1, 0, key_of(n)};
  };
  // The hit made 0 newer than 1, so 1 was the oldest and had to go. Finding 0 and 2 also shows
  // that the keys rebuilt here match the encoder's.
  EXPECT_TRUE(lru.contains(key(0)));
  EXPECT_FALSE(lru.contains(key(1)));
  EXPECT_TRUE(lru.contains(key(2)));
}

TEST(SixelTileCache, BoundedInBytes) {
  SixelTileCache cache;
  // Tiles of noise, each several hundred KiB: the cache keeps the newest
  // ones within its byte bound.
  std::vector<Rgb> pixels(256 * 256);
  std::uint32_t state = 1;
  for (Rgb& p : pixels) {
    state = state * 1664525u + 1013904223u;
    p = {static_cast<std::uint8_t>(state >> 24), static_cast<std::uint8_t>(state >> 16),
         static_cast<std::uint8_t>(state >> 8)};
  }
  const Raster noise = *Raster::from_pixels(256, 256, {0, 0, 0}, pixels);
  std::size_t total = 0;
  for (int n = 0; n < 12; ++n) {
    const RasterFragment f = fragment_of(noise);
    // The fill changes with n, so no round repeats an earlier key.
    auto tile = encode_sixel_tile(cache, f, 256, 256, 0, Rgb{static_cast<std::uint8_t>(n), 0, 0});
    ASSERT_TRUE(tile);
    total += (*tile)->size();
    EXPECT_LE(cache.total_bytes(), kSixelCacheMaxBytes);
  }
  EXPECT_GT(total, kSixelCacheMaxBytes);
  EXPECT_LT(cache.size(), 12u);
}

}  // namespace
}  // namespace vantok::render
