/*
 * Checks rasters first and then the fragments that show them in terminal cells. A raster is a
 * shared pixel store whose identity and version tell its contents apart, so the tests follow how
 * copies, writes and writers affect those numbers. A fragment maps one cell of a grid onto a
 * raster, and `sample` serves as the reference: its results are worked out by hand for small
 * cases, then `sample_cell` is compared with it pixel by pixel.
 */
#include "vantok/render/raster.hpp"

#include <set>

#include <gtest/gtest.h>

#include "vantok/render/panic.hpp"
#include "raster_fixtures.hpp"

namespace vantok::render {
namespace {

constexpr Rgb kBlack{0, 0, 0};
using testing::kRed;
// Differs from both black and red, so a sampled background cannot be mistaken for image content.
constexpr Rgb kBg{9, 9, 9};

// Dereferences the result unchecked, so it is for sizes within the limits; the limits test calls
// `create` itself.
Raster make(std::uint32_t w, std::uint32_t h, Rgb fill = kBlack) { return *Raster::create(w, h, fill); }

// The limit applies to the product of the sides: 4096x4096 is 16,777,216 pixels and passes, and
// one more column adds 4096 pixels and fails.
TEST(Raster, ConstructionLimits) {
  struct Case {
    std::uint32_t w, h;
    std::optional<RasterError> error;
  } cases[] = {
      {0, 5, RasterError::EmptyDimensions},
      {0, 5'000'000, RasterError::EmptyDimensions},  // the zero check comes first
      {4096, 4096, std::nullopt},
      {4097, 4096, RasterError::TooManyPixels},
  };
  for (const auto& c : cases) {
    auto r = Raster::create(c.w, c.h, kBlack);
    if (c.error) {
      ASSERT_FALSE(r.has_value()) << c.w << "x" << c.h;
      EXPECT_EQ(r.error(), *c.error);
    } else {
      EXPECT_TRUE(r.has_value()) << c.w << "x" << c.h;
    }
  }
  EXPECT_EQ(message(RasterError::TooManyPixels), "raster dimensions exceed the pixel resource limit");
  // A 2x2 raster needs exactly 4 pixels; 3 are given.
  EXPECT_EQ(Raster::from_pixels(2, 2, kBlack, std::vector<Rgb>(3)).error(), RasterError::InvalidPixelLength);
}

// A new raster starts at version 0, and only a write that really changes a pixel moves it on. The
// new version must also differ from both identities collected in `seen`.
TEST(Raster, IdentitiesAndVersionsNeverRepeat) {
  std::set<std::uint64_t> seen;
  Raster a = make(2, 2), b = make(2, 2);
  EXPECT_NE(a.identity(), b.identity());
  EXPECT_EQ(a.version(), 0u);
  seen.insert(a.identity());
  seen.insert(b.identity());

  a.set_pixel(-1, 0, kRed);
  a.set_pixel(2, 0, kRed);
  EXPECT_EQ(a.version(), 0u);  // outside: ignored
  a.set_pixel(0, 0, kBlack);
  EXPECT_EQ(a.version(), 0u);  // same colour: no change
  a.set_pixel(0, 0, kRed);
  EXPECT_FALSE(seen.contains(a.version()));
  EXPECT_NE(a.version(), 0u);
}

// The copy is taken before the write, so the write must leave the copy's pixels and version as
// they were.
TEST(Raster, CopyOnWriteKeepsClonesStable) {
  Raster a = make(2, 1);
  Raster clone = a;
  a.set_pixel(1, 0, kRed);
  EXPECT_EQ(clone.pixel(1, 0), kBlack);
  EXPECT_EQ(a.pixel(1, 0), kRed);
  EXPECT_EQ(clone.version(), 0u);
  EXPECT_NE(a.version(), 0u);
}

// The version moves once per writer, not once per fill. Ranges are half-open, so 0 to 2 and 2 to 4
// cover all four pixels, and an end of 5 is past the raster and panics.
TEST(Raster, OneWriterAdvancesTheVersionOnce) {
  Raster a = make(4, 1);
  RasterWriter writer(a);
  Raster::fill_range(writer, 0, 2, kRed);
  auto v = a.version();
  Raster::fill_range(writer, 2, 4, kBg);
  EXPECT_EQ(a.version(), v);
  EXPECT_THROW(Raster::fill_range(writer, 3, 5, kRed), Panic);
}

RasterFragment fragment(Raster r, std::uint16_t cols, std::uint16_t rows, std::uint16_t col, std::uint16_t row,
                        RasterFit fit = RasterFit::Contain, RasterAlign ax = RasterAlign::Center,
                        RasterAlign ay = RasterAlign::Center) {
  return RasterFragment{std::move(r), cols, rows, col, row, fit, ax, ay, kBg};
}

TEST(RasterFragment, ContainLetterboxesWithTheBackground) {
  // 100x50 into a 20x20-pixel area: a 20x10 image, 5 rows of background above.
  auto f = fragment(make(100, 50, kRed), 1, 1, 0, 0);
  EXPECT_EQ(f.sample(10, 4, 20, 20), kBg);
  EXPECT_EQ(f.sample(10, 5, 20, 20), kRed);
  EXPECT_EQ(f.sample(10, 14, 20, 20), kRed);
  EXPECT_EQ(f.sample(10, 15, 20, 20), kBg);
  EXPECT_EQ(f.sample(0, 0, 0, 16), kBg);  // no cell size
}

TEST(RasterFragment, NativeCentreCropsTheMiddle) {
  Raster r = make(10, 1);
  // Each pixel carries its own column as its red value, so a sampled colour names the source
  // pixel. Centring crops (10 - 4) / 2 = 3 pixels on the left.
  for (int x = 0; x < 10; ++x) r.set_pixel(x, 0, Rgb{static_cast<std::uint8_t>(x), 0, 0});
  auto f = fragment(r, 1, 1, 0, 0, RasterFit::Native);
  // A 4-pixel-wide cell shows pixels 3..6 of the 10.
  EXPECT_EQ(f.sample(0, 0, 4, 1), (Rgb{3, 0, 0}));
  EXPECT_EQ(f.sample(3, 0, 4, 1), (Rgb{6, 0, 0}));
}

// Runs every fit and alignment over grids smaller and larger than the image, and requires the
// whole-cell path to agree with `sample` at each pixel, transparent ones included.
TEST(RasterFragment, SampleCellMatchesSamplingEachPixel) {
  // A 7x5 gradient, and the same with every third pixel transparent.
  Raster plain = make(7, 5);
  Raster holes = *Raster::transparent(7, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      const Rgb c{static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 50), 7};
      plain.set_pixel(x, y, c);
      if ((y * 7 + x) % 3 != 0) holes.set_pixel(x, y, c);
    }
  }
  struct Case {
    const char* name;
    std::uint16_t columns, rows, cell_width, cell_height;
  } cases[] = {
      {"one cell, smaller than the image", 1, 1, 4, 3},
      {"a grid of cells, larger than the image", 3, 2, 5, 4},
      {"a wide grid: letterboxed left and right", 6, 1, 3, 5},
      {"a cell wider than the column table on the stack", 1, 1, 300, 2},
  };
  const RasterFit fits[] = {RasterFit::Contain, RasterFit::Stretch, RasterFit::Native};
  const RasterAlign aligns[] = {RasterAlign::Start, RasterAlign::Center, RasterAlign::End};
  for (const Case& c : cases) {
    for (const Raster& raster : {plain, holes}) {
      for (RasterFit fit : fits) {
        for (RasterAlign align : aligns) {
          // One column and one row past the grid: the background everywhere.
          for (std::uint16_t row = 0; row <= c.rows; ++row) {
            for (std::uint16_t column = 0; column <= c.columns; ++column) {
              // The vertical alignment runs opposite to the horizontal one: Start pairs with End,
              // Center with itself. A mix-up of the two axes then shows. The index relies on the
              // enumerators being numbered 0 to 2.
              const auto f = fragment(raster, c.columns, c.rows, column, row, fit, align, aligns[2 - int(align)]);
              // One element longer than the cell and filled with red, a colour that neither the
              // gradient (blue is 7) nor the background contains. A pixel left unwritten stays red
              // and fails the comparison, and the extra last element must still be red afterwards.
              std::vector<std::optional<Rgb>> cell(std::size_t{c.cell_width} * c.cell_height + 1, kRed);
              f.sample_cell(c.cell_width, c.cell_height, cell);
              for (std::uint32_t y = 0; y < c.cell_height; ++y) {
                for (std::uint32_t x = 0; x < c.cell_width; ++x) {
                  ASSERT_EQ(cell[y * c.cell_width + x], f.sample(x, y, c.cell_width, c.cell_height))
                      << c.name << " at " << x << "," << y << " of cell " << column << "," << row;
                }
              }
              EXPECT_EQ(cell.back(), kRed) << c.name << ": written past the cell";
            }
          }
        }
      }
    }
  }
  // A 4x3 cell needs 12 elements, so 11 must panic.
  std::vector<std::optional<Rgb>> short_of_one(11);
  EXPECT_THROW(fragment(plain, 1, 1, 0, 0).sample_cell(4, 3, short_of_one), Panic);
}

TEST(RasterFragment, WriteRgbaPadsPastTheAreaWithOpaqueBackground) {
  auto f = fragment(make(2, 2, kRed), 1, 1, 0, 0, RasterFit::Stretch);
  std::vector<std::uint8_t> out;
  f.write_rgba(0, 0, 2, 1, 2, 2, out);  // one cell past the area's right edge
  ASSERT_EQ(out.size(), 2u * 2 * 2 * 4);  // 4x2 pixels
  EXPECT_EQ((std::vector<std::uint8_t>(out.begin(), out.begin() + 4)), (std::vector<std::uint8_t>{255, 0, 0, 255}));
  // Bytes 8 to 11 are the third pixel of the first row, which is the first pixel of the cell past
  // the edge.
  EXPECT_EQ((std::vector<std::uint8_t>(out.begin() + 8, out.begin() + 12)), (std::vector<std::uint8_t>{9, 9, 9, 255}));
  std::vector<std::uint8_t> none;
  f.write_rgba(0, 0, 0, 1, 2, 2, none);
  EXPECT_TRUE(none.empty());
}

// Two fragments of the same unchanged raster are equal until their placement differs. Writing to
// the copy `changed` leaves `r` and `a` alone, so the last comparison sees an altered raster at
// the same placement.
TEST(RasterFragment, EqualityIsByIdentityVersionAndPlacement) {
  Raster r = make(2, 2);
  auto a = fragment(r, 2, 2, 0, 0), b = fragment(r, 2, 2, 0, 0);
  EXPECT_EQ(a, b);
  b.column = 1;
  EXPECT_NE(a, b);
  Raster changed = r;
  changed.set_pixel(0, 0, kRed);
  EXPECT_NE(a, fragment(changed, 2, 2, 0, 0));
}

}  // namespace
}  // namespace vantok::render
