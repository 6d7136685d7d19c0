/*
 * Checks the canvas from plotting to rendering: where a coordinate lands among cells and slots,
 * how the bounds grow or hold, and which buffer cells a render writes. Most render tests plot a
 * few dots, render through a Chunk over a small Buffer and compare glyphs, often against a blank
 * buffer of the same size to prove that other cells were left alone. Dot y grows upwards while
 * buffer rows grow downwards, so expected rows are flipped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "vantok/canvas/canvas.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::canvas {
namespace {

using render::Buffer;
using render::Chunk;
using render::Symbol;

// The dot coordinates of every plotted dot.
std::set<std::pair<int, int>> plotted(const Canvas& canvas) {
  std::set<std::pair<int, int>> dots;
  // Dots per cell in each direction; for braille that is 2 across and 4 down, matching its eight
  // slots.
  const auto [across, down] = dot_grid(canvas.mode());
  const auto& b = canvas.bounds();
  for (int cy = b.min_y; cy <= b.max_y; ++cy) {
    for (int cx = b.min_x; cx <= b.max_x; ++cx) {
      const DotSlots* cell = canvas.cell(cx, cy);
      // A position inside the bounds may have no stored cell, since bounds can be wider than what
      // was plotted.
      if (!cell) continue;
      for (int slot = 0; slot < across * down; ++slot) {
        // Reverses the placement done by plot. In braille, slot 7 of cell (-1, -1) gives x = -2 +
        // 1 and y = -4 + 3, which is dot (-1, -1).
        if (!(*cell)[slot].is_empty()) dots.insert({cx * across + slot % across, cy * down + slot / across});
      }
    }
  }
  return dots;
}

// Returns 0 for a symbol that is not a single scalar, so comparing it with an expected glyph fails
// rather than reading the wrong kind of symbol.
char32_t glyph_at(const Buffer& buffer, std::uint16_t x, std::uint16_t y) {
  const Symbol& s = buffer.cell(x, y).content.symbol;
  return s.is_scalar() ? s.as_scalar() : 0;
}

// Halves round away from zero: 0.5 becomes 1 and -0.5 becomes -1. Cells are found by rounding
// down, so dot (-1, -1) belongs to cell (-1, -1) with remainders 1 and 3, and its slot is 3 * 2 +
// 1 = 7. Division that truncates towards zero would put it in cell (0, 0).
TEST(CanvasPlot, RoundsAndPlacesDotsInSlots) {
  Canvas canvas(PaintMode::Braille);
  canvas.plot(0.5, 0.5);
  canvas.plot(-0.5, 0);
  canvas.plot(-1, -1);
  ASSERT_NE(canvas.cell(0, 0), nullptr);
  EXPECT_FALSE((*canvas.cell(0, 0))[3].is_empty());
  ASSERT_NE(canvas.cell(-1, 0), nullptr);
  EXPECT_FALSE((*canvas.cell(-1, 0))[1].is_empty());
  ASSERT_NE(canvas.cell(-1, -1), nullptr);
  EXPECT_FALSE((*canvas.cell(-1, -1))[7].is_empty());
  EXPECT_EQ(canvas.bounds(), (CanvasBounds{-1, -1, 0, 0}));
}

TEST(CanvasPlot, DropsUnplaceableDots) {
  Canvas canvas(PaintMode::HalfBlock);
  constexpr double inf = std::numeric_limits<double>::infinity();
  // 3e9 and -2147483649 lie outside the 32-bit integer range. Each bad value is tried as x and as
  // y, because one bad coordinate must be enough to drop the dot and leave the bounds untouched.
  for (double bad : {std::nan(""), inf, -inf, 3e9, -2147483649.0}) {
    canvas.plot(bad, 1);
    canvas.plot(1, bad);
  }
  EXPECT_EQ(canvas.cell_count(), 0u);
  EXPECT_EQ(canvas.bounds(), CanvasBounds{});
  canvas.plot(-2147483648.4, 0);  // rounds into range
  EXPECT_EQ(canvas.cell_count(), 1u);
}

// Dot x = 20 is in braille column 20 / 2 = 10, one past the maximum of 9. The same plot is dropped
// with fixed bounds and moves max_x to 10 without them.
TEST(CanvasPlot, FixedBoundsDropWhileGrowingBoundsWiden) {
  Canvas fixed(PaintMode::Braille);
  fixed.set_bounds(0, 9, 0, 4);
  fixed.fixed_bounds = true;
  fixed.plot_int(20, 0);  // cell (10, 0)
  EXPECT_EQ(fixed.cell_count(), 0u);

  Canvas growing(PaintMode::Braille);
  growing.set_bounds(0, 9, 0, 4);
  growing.plot_int(20, 0);
  EXPECT_EQ(growing.bounds().max_x, 10);
}

// Dot (1, 1) is the top right slot of a quadrant cell, 1 * 2 + 1 = 3. Plotting without a colour
// replaces the earlier colour too; it does not keep it.
TEST(CanvasPlot, LaterColourWins) {
  Canvas canvas(PaintMode::Quadrant);
  canvas.plot_int(1, 1, Color::Red);
  canvas.plot_int(1, 1, Color::Blue);
  EXPECT_EQ((*canvas.cell(0, 0))[3], Dot::colored(Color::Blue));
  canvas.plot_int(1, 1);
  EXPECT_EQ((*canvas.cell(0, 0))[3], Dot::plain());
}

TEST(CanvasBoundsCheck, InvertedBoundsStopTheProgram) {
  Canvas canvas(PaintMode::Braille);
  try {
    canvas.set_bounds(5, 4, 0, 0);
    FAIL() << "no stop";
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), "invalid canvas bounds");
  }
  // The y range is checked as well as the x range.
  EXPECT_THROW(canvas.set_bounds(0, 0, 1, 0), Panic);
  // Equal ends are valid and describe a single column or row. Note the order: set_bounds takes
  // both x ends and then both y ends, while CanvasBounds lists both minimums first.
  canvas.set_bounds(5, 5, 0, 0);
  EXPECT_EQ(canvas.bounds(), (CanvasBounds{5, 0, 5, 0}));
}

// With steps 0 to 3, only 0 and 2 are plotted, so the end point of an odd length is left out;
// length 4 reaches its end. A segment of no length still gives one dot.
TEST(CanvasLine, PlotsEverySecondStep) {
  struct Case {
    double x0, y0, x1, y1;
    std::set<std::pair<int, int>> dots;
  };
  const std::vector<Case> cases = {
      {0, 0, 3, 0, {{0, 0}, {2, 0}}},
      {0, 0, 4, 0, {{0, 0}, {2, 0}, {4, 0}}},
      {2, 3, 2, 3, {{2, 3}}},
      {0, 0, 0, -5, {{0, 0}, {0, -2}, {0, -4}}},
      {0, 0, std::nan(""), 2, {}},  // every point has a NaN x
  };
  for (const auto& c : cases) {
    Canvas canvas(PaintMode::Braille);
    canvas.line(c.x0, c.y0, c.x1, c.y1, Color::White);
    EXPECT_EQ(plotted(canvas), c.dots) << c.x0 << "," << c.y0 << " → " << c.x1 << "," << c.y1;
  }
}

// Steps 0, 2, up to 180 make 91 dots. They lie about 11 dots apart over a length of 1000, so none
// of them coincide in the set.
TEST(CanvasLine, LongSegmentsAreCappedAt180Steps) {
  Canvas canvas(PaintMode::Braille);
  canvas.line(0, 0, 1000, 0, tui::TuiColor(tui::TuiColor::Kind::Green));
  EXPECT_EQ(plotted(canvas).size(), 91u);
  EXPECT_EQ((*canvas.cell(0, 0))[0], Dot::colored(Color::DarkGreen));
}

// The basic tui colours map to the dark variants, except Black and White, which keep their names.
// RGB and indexed values pass through unchanged.
TEST(TuiColorConversion, EveryKind) {
  using tui::TuiColor;
  using K = TuiColor::Kind;
  const std::vector<std::pair<TuiColor, Color>> cases = {
      {TuiColor(K::Black), Color::Black},     {TuiColor(K::Red), Color::DarkRed},
      {TuiColor(K::Green), Color::DarkGreen}, {TuiColor(K::Yellow), Color::DarkYellow},
      {TuiColor(K::Blue), Color::DarkBlue},   {TuiColor(K::Magenta), Color::DarkMagenta},
      {TuiColor(K::Cyan), Color::DarkCyan},   {TuiColor(K::White), Color::White},
      {TuiColor::rgb(1, 2, 3), Color::rgb(1, 2, 3)}, {TuiColor::indexed(200), Color::ansi(200)},
  };
  for (const auto& [tui_color, expected] : cases) EXPECT_EQ(tui::to_color(tui_color), expected);
}

// Fills all eight dots of cell (0, 0), so the encoder clusters them: the white left column is lit
// and black becomes the background. The returned size is that of the whole chunk, not of the one
// cell drawn.
TEST(CanvasRender, BrailleColumnsReadBack) {
  Canvas canvas(PaintMode::Braille);
  for (int y = 0; y < 4; ++y) {
    canvas.plot_int(0, y, Color::White);
    canvas.plot_int(1, y, Color::Black);
  }
  Buffer buffer(4, 2);
  Chunk chunk(buffer);
  const auto size = canvas.render(chunk);
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(*size, (render::Size{4, 2}));
  const auto& cell = buffer.cell(0, 0).content;
  EXPECT_EQ(cell.symbol, Symbol::scalar(U'\u2847'));
  EXPECT_EQ(cell.style.foreground(), Color::White);
  EXPECT_EQ(cell.style.background(), Color::Black);
}

TEST(CanvasRender, SparseRenderWritesOnlyPlottedCellsTopRowFirst) {
  Canvas canvas(PaintMode::HalfBlock);
  canvas.plot_int(0, 0, Color::Red);   // cell (0, 0), bottom
  canvas.plot_int(2, 3, Color::Blue);  // cell (2, 1), top
  Buffer buffer(5, 3);
  const Buffer blank(5, 3);
  Chunk chunk(buffer);
  ASSERT_TRUE(canvas.render(chunk).has_value());
  EXPECT_EQ(glyph_at(buffer, 2, 0), U'\u2580');  // max_y lands on row 0
  EXPECT_EQ(glyph_at(buffer, 0, 1), U'\u2584');
  EXPECT_EQ(buffer.cell(1, 0), blank.cell(1, 0));
  EXPECT_EQ(buffer.cell(0, 2), blank.cell(0, 2));

  Canvas empty(PaintMode::Braille);
  Buffer untouched(3, 2);
  Chunk whole(untouched);
  // An empty canvas without a background still reports the chunk's size but writes nothing.
  EXPECT_EQ(empty.render(whole), (render::Size{3, 2}));
  const Buffer fresh(3, 2);
  EXPECT_TRUE(render::Cell::slices_equal(untouched.cells(), fresh.cells()));
}

// With a background set, cells without dots are written as spaces. The bounds are 3 by 2 cells and
// the chunk 2 by 3, so the overlap is 2 by 2.
TEST(CanvasRender, BackgroundPaintsTheBoundsClippedToTheChunk) {
  Canvas canvas(PaintMode::Braille);
  canvas.background = Color::rgb(9, 12, 20);
  canvas.set_bounds(0, 2, 0, 1);
  Buffer buffer(2, 3);
  const Buffer blank(2, 3);
  Chunk chunk(buffer);
  EXPECT_EQ(canvas.render(chunk), (render::Size{2, 3}));
  for (std::uint16_t y = 0; y < 2; ++y) {
    for (std::uint16_t x = 0; x < 2; ++x) {
      EXPECT_EQ(glyph_at(buffer, x, y), U' ');
      EXPECT_EQ(buffer.cell(x, y).content.style.background(), Color::rgb(9, 12, 20));
    }
  }
  EXPECT_EQ(buffer.cell(0, 2), blank.cell(0, 2));  // row 2 lies below the bounds
}

TEST(CanvasRender, LargeBoundsShowTheTopLeftPart) {
  Canvas canvas(PaintMode::HalfBlock);
  canvas.plot_int(0, 19, Color::Red);  // cell (0, 9): the top row
  canvas.plot_int(9, 0, Color::Red);   // cell (9, 0): outside a 3 × 3 chunk
  Buffer buffer(3, 3);
  Chunk chunk(buffer);
  ASSERT_TRUE(canvas.render(chunk).has_value());
  // The row is max_y minus the cell's y: 9 - 9 = 0. Clipping therefore cuts off the bottom and
  // right parts.
  EXPECT_EQ(glyph_at(buffer, 0, 0), U'\u2580');
}

// Block elements have ambiguous width in Unicode and may take two columns in East Asian settings,
// while braille patterns do not. U+281B fills the upper two braille rows in place of the upper
// half block, and U+28FF stands in for the full block.
TEST(CanvasRender, EastAsianWidthUsesBrailleSubstitutes) {
  Canvas canvas(PaintMode::HalfBlock);
  canvas.plot_int(0, 1, Color::Red);                         // ▀
  canvas.plot_int(1, 0, Color::Red);
  canvas.plot_int(1, 1, Color::Red);                         // █
  Buffer buffer(2, 1);
  buffer.set_text_metrics(4, true);
  Chunk chunk(buffer);
  ASSERT_TRUE(canvas.render(chunk).has_value());
  EXPECT_EQ(glyph_at(buffer, 0, 0), U'\u281B');
  EXPECT_EQ(glyph_at(buffer, 1, 0), U'\u28FF');
}

TEST(CanvasRender, SparseRenderSkipsCellsOutsideNarrowedBounds) {
  Canvas canvas(PaintMode::Quadrant);
  canvas.plot_int(-4, 0, Color::Red);  // cell (-2, 0)
  canvas.plot_int(2, 0, Color::Red);   // cell (1, 0)
  // Narrowing after plotting puts cell (-2, 0) outside the bounds. Column 0 now shows x = 0, so
  // the remaining cell (1, 0) appears at column 1.
  canvas.set_bounds(0, 3, 0, 0);
  Buffer buffer(4, 1);
  const Buffer blank(4, 1);
  Chunk chunk(buffer);
  ASSERT_TRUE(canvas.render(chunk).has_value());
  EXPECT_EQ(glyph_at(buffer, 1, 0), U'\u2596');
  EXPECT_EQ(buffer.cell(0, 0), blank.cell(0, 0));
}

// Bounds set by hand survive clear even though the cells that lay in them are gone.
TEST(CanvasRender, ClearKeepsBoundsAndSettings) {
  Canvas canvas(PaintMode::Quadrant);
  canvas.fixed_bounds = true;
  canvas.set_bounds(-2, 3, -1, 4);
  canvas.plot_int(0, 0);
  canvas.clear();
  EXPECT_EQ(canvas.cell_count(), 0u);
  EXPECT_EQ(canvas.bounds(), (CanvasBounds{-2, -1, 3, 4}));
  EXPECT_TRUE(canvas.fixed_bounds);
}

}  // namespace
}  // namespace vantok::canvas
