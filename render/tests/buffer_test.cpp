/*
 * Tests a grid of cells that keeps a current and a previous frame. The tests write glyphs or
 * raster fragments into the current frame; swap_frames turns it into the previous one and leaves a
 * blank frame, so whatever should count as unchanged has to be drawn again. After that, diff,
 * diff_with_raster and inline_rows tell what differs. A wide glyph takes a leader cell and a
 * continuation cell, and expect_invariants checks that the two agree. Two tests near the end make
 * random edits and check the result against a plain comparison or those invariants.
 */
#include "vantok/render/buffer.hpp"

#include <random>

#include <gtest/gtest.h>

#include "vantok/render/log.hpp"

namespace vantok::render {
namespace {

const char* kWide = "\u4E00";

Stylized glyph(const char* text, Style style = {}) { return Stylized::from_text(text, style); }

// Every continuation cell points at a leader whose glyph covers it, and
// every leader's columns agree with its continuation cells.
void expect_invariants(const Buffer& b) {
  for (std::uint16_t y = 0; y < b.height(); ++y) {
    // The loop header has no step: x moves on by the leader's columns, so each stop must be a
    // leader, and the check for at least one column keeps a zero from looping forever. A failed
    // ASSERT leaves only this helper; the calling test runs on.
    for (std::uint16_t x = 0; x < b.width();) {
      const Cell& c = b.cell(x, y);
      ASSERT_FALSE(c.is_occupied) << "orphan continuation at " << x << "," << y;
      ASSERT_FALSE(c.owner.has_value());
      ASSERT_GE(c.columns, 1u);
      ASSERT_LE(std::size_t{x} + c.columns, b.width()) << "glyph crosses the edge at " << x << "," << y;
      for (std::uint16_t k = 1; k < c.columns; ++k) {
        const Cell& cont = b.cell(static_cast<std::uint16_t>(x + k), y);
        ASSERT_TRUE(cont.is_occupied);
        // Owners are flat row-major indices: in a buffer 6 wide, the leader at (4, 0) is owner 4.
        ASSERT_EQ(cont.owner, b.index_of(x, y));
        ASSERT_TRUE(cont.content.symbol.is_empty());
        ASSERT_EQ(cont.columns, 0u);
        ASSERT_EQ(cont.content.style, c.content.style);
      }
      x = static_cast<std::uint16_t>(x + c.columns);
    }
  }
}

TEST(Buffer, NewBufferIsBlankAndHasNoPreviousFrame) {
  Buffer b(3, 2);
  EXPECT_EQ(b.cells().size(), 6u);
  for (const Cell& c : b.cells()) EXPECT_EQ(c, Cell::blank());
  // Before the first swap there is nothing to compare with, so the diff is absent, which is not
  // the same as an empty one.
  EXPECT_FALSE(b.diff().has_value());
  EXPECT_TRUE(b.dirty());
}

TEST(Buffer, ResizeLogsAndDropsContent) {
  auto capture = log::CaptureSink::install(log::Level::Info);
  Buffer b(80, 24);
  b.resize(80, 24);
  EXPECT_TRUE(capture->records().empty());
  ASSERT_TRUE(b.set(1, 1, glyph("x"), true));
  // The swap gives the buffer a previous frame; without it, the check after the resize could not
  // show that resizing drops one.
  b.swap_frames();
  b.resize(100, 30);
  EXPECT_EQ(capture->messages("render::buffer"), std::vector<std::string>{"buffer resize: 80x24 -> 100x30"});
  EXPECT_EQ(b.cells().size(), 3000u);
  EXPECT_FALSE(b.has_previous_frame());
  EXPECT_TRUE(b.dirty());
}

TEST(Buffer, WideGlyphPlacementAndErasure) {
  Buffer b(6, 2);
  // set returns the columns it filled. Columns 4 and 5 just fit a width of 6.
  ASSERT_EQ(b.set(4, 0, glyph(kWide), true), 2u);
  EXPECT_EQ(b.cell(4, 0).columns, 2u);
  EXPECT_TRUE(b.cell(5, 0).is_occupied);
  EXPECT_EQ(b.cell(5, 0).owner, 4u);

  // 5 + 2 = 7 passes the width of 6. The refused write changes nothing, so the glyph that already
  // covers column 5 stays.
  auto err = b.set(5, 0, glyph(kWide), true);
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().message(), "Out of bounds: position (5, 0) exceeds buffer size (6×2)");
  EXPECT_EQ(b.cell(4, 0).columns, 2u);  // unchanged

  // A letter on the continuation erases the whole wide glyph.
  ASSERT_TRUE(b.set(5, 0, glyph("a"), true));
  EXPECT_EQ(b.cell(4, 0), Cell::blank());
  EXPECT_EQ(b.cell(5, 0).content.symbol, Symbol::scalar(U'a'));
  expect_invariants(b);

  // A wide glyph overlapping another one's right half erases it whole.
  Buffer c(6, 1);
  ASSERT_TRUE(c.set(4, 0, glyph(kWide), true));
  ASSERT_TRUE(c.set(3, 0, glyph(kWide), true));
  EXPECT_EQ(c.cell(3, 0).columns, 2u);
  EXPECT_EQ(c.cell(4, 0).owner, 3u);
  // The new glyph covers columns 3 and 4. Column 5 continued the old glyph and would point at a
  // leader that is gone, so it turns blank.
  EXPECT_EQ(c.cell(5, 0), Cell::blank());
  expect_invariants(c);
}

TEST(Buffer, TabsAndZeroWidthContent) {
  Buffer b(8, 1);
  Style red = Style{}.fg(Color::Red);
  // With tab stops every 4 columns, a tab at column 2 reaches column 4. It is stored as two red
  // spaces of one column each, not as one wide cell.
  EXPECT_EQ(b.set(2, 0, Stylized::from_char(U'\t', red), true), 2u);
  EXPECT_EQ(b.cell(2, 0).content, Stylized::from_char(U' ', red));
  EXPECT_EQ(b.cell(3, 0).columns, 1u);
  // Zero-width content is not an error: set succeeds with 0 columns and leaves the cell alone.
  EXPECT_EQ(b.set(5, 0, Stylized::from_char(U'\n'), true), 0u);
  EXPECT_EQ(b.cell(5, 0), Cell::blank());
}

TEST(Buffer, MergingLaysTheNewStyleOverTheOld) {
  Buffer b(2, 1);
  Style old = Style{}.fg(Color::Red).bg(Color::Blue).attribute(Attribute::Bold);
  ASSERT_TRUE(b.set(0, 0, glyph("a", old), true));
  ASSERT_TRUE(b.set(0, 0, glyph("b"), true));
  // Parts that the new style leaves absent let the old ones show through.
  EXPECT_EQ(b.cell(0, 0).content.style, old);
  ASSERT_TRUE(b.set(0, 0, glyph("c", Style{}.fg(Color::Green)), true));
  EXPECT_EQ(b.cell(0, 0).content.style, Style{}.fg(Color::Green).bg(Color::Blue).attribute(Attribute::Bold));
  // An attribute set that is present but empty is not absent: it replaces bold with nothing.
  ASSERT_TRUE(b.set(0, 0, glyph("d", Style{std::nullopt, Attributes{}}), true));
  EXPECT_EQ(b.cell(0, 0).content.style.attr, Attributes{});
}

// One cell of a picture whose grid is `columns` wide and one row high; column and row say which
// cell. Each call creates a new raster, so two fragments built alike still differ in identity.
RasterFragment fragment(std::uint16_t column = 0, std::uint16_t row = 0, std::uint16_t columns = 2) {
  return RasterFragment{*Raster::create(4, 4, Rgb{1, 2, 3}), columns, 1, column, row,
                        RasterFit::Stretch, RasterAlign::Start, RasterAlign::Start, Rgb{7, 8, 9}};
}

TEST(Buffer, RasterPlacement) {
  Buffer b(4, 2);
  // A grid two columns wide has columns 0 and 1, so fragment column 2 is outside. The error gives
  // the position in the grid and the grid's size, 2 by 1, not those of the buffer.
  auto err = b.set_raster(0, 0, fragment(2, 0, 2));
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error(), RenderError(OutOfBounds{{2, 0}, {2, 1}}));
  EXPECT_FALSE(b.has_raster_content());

  ASSERT_TRUE(b.set_raster(1, 1, fragment()));
  EXPECT_TRUE(b.has_raster_content());
  const Cell& c = b.cell(1, 1);
  // The cell under the picture becomes a space with the fragment's own colour on both sides and an
  // empty attribute set.
  EXPECT_EQ(c.content.symbol, Symbol::scalar(U' '));
  EXPECT_EQ(c.content.style, (Style{ColorPair{Color::rgb(7, 8, 9), Color::rgb(7, 8, 9)}, Attributes{}}));
  // Anchoring adds to the fragment that set_raster put in the cell and does not replace it, so one
  // cell now counts two.
  ASSERT_TRUE(b.anchor_raster(1, 1, fragment(1, 0)));
  EXPECT_EQ(b.raster_fragments().size(), 2u);

  // Text over the cell empties its slot and its anchors.
  ASSERT_TRUE(b.set(1, 1, glyph("x"), true));
  EXPECT_FALSE(b.has_raster_content());
  EXPECT_EQ(b.raster_at(1, 1), nullptr);
}

TEST(Buffer, DiffYieldsExactlyTheChangedCells) {
  Buffer b(6, 2);
  ASSERT_TRUE(b.set(0, 0, glyph("a"), true));
  ASSERT_TRUE(b.set(2, 0, glyph(kWide), true));
  b.swap_frames();
  ASSERT_TRUE(b.set(0, 0, glyph("a"), true));          // same as before
  ASSERT_TRUE(b.set(2, 0, glyph(kWide), true));        // same
  ASSERT_TRUE(b.set(4, 1, glyph(kWide), true));        // new wide glyph: leader only
  ASSERT_TRUE(b.set(0, 1, glyph(" ", Style{std::nullopt, Attributes{}}), true));  // absent -> empty attr
  std::vector<Position> changed;
  auto diff = b.diff();
  ASSERT_TRUE(diff);
  for (auto change : *diff) changed.push_back(change.pos);
  // Changes come in row order, not in the order of writing: (0, 1) was written last. The wide
  // glyph appears once, without its continuation at (5, 1).
  EXPECT_EQ(changed, (std::vector<Position>{{0, 1}, {4, 1}}));
}

TEST(Buffer, DiffWithRasterComparesFragmentsAndPixels) {
  Buffer b(2, 1);
  ASSERT_TRUE(b.anchor_raster(0, 0, fragment()));
  b.swap_frames();
  ASSERT_TRUE(b.anchor_raster(0, 0, fragment()));  // a new raster with the same pixels
  std::size_t by_fragment = 0, by_pixels = 0;
  // Without a cell size, fragments of different rasters count as different. With one, the pixels
  // decide, so an equal picture in a new raster is no change.
  auto cells = b.diff_with_raster(std::nullopt);
  auto pixels = b.diff_with_raster(CellPixelSize{2, 2});
  for ([[maybe_unused]] auto c : *cells) ++by_fragment;
  for ([[maybe_unused]] auto c : *pixels) ++by_pixels;
  EXPECT_EQ(by_fragment, 1u);  // different identity
  EXPECT_EQ(by_pixels, 0u);    // shows the same
}

TEST(Buffer, SwapResetClearAndMetrics) {
  Buffer b(10, 5);
  ASSERT_TRUE(b.set(0, 4, glyph("z"), true));
  ASSERT_TRUE(b.anchor_raster(0, 3, fragment()));
  // Clears rows 2 to 4, text and raster alike. Row 9, tried below, lies past the height of 5 and
  // clears nothing.
  b.clear_from_row(2);
  EXPECT_EQ(b.cell(0, 4), Cell::blank());
  EXPECT_FALSE(b.has_raster_content());
  ASSERT_TRUE(b.set(0, 0, glyph("q"), true));
  b.clear_from_row(9);
  EXPECT_EQ(b.cell(0, 0).content.symbol, Symbol::scalar(U'q'));

  b.swap_frames();
  EXPECT_FALSE(b.dirty());
  EXPECT_EQ(b.previous_cells()[0].content.symbol, Symbol::scalar(U'q'));
  EXPECT_EQ(b.cell(0, 0), Cell::blank());

  // These are the values already in force, so the previous frame survives. Going from 4 to 8 drops
  // it, and diff has nothing to compare with until the next swap.
  b.set_text_metrics(4, false);
  EXPECT_TRUE(b.has_previous_frame());
  b.set_text_metrics(8, false);
  EXPECT_FALSE(b.has_previous_frame());
  EXPECT_TRUE(b.dirty());
}

TEST(Buffer, InlineRowsReportChangedRowsWithWidths) {
  Buffer b(4, 2);
  // Row 0 can match the second frame only if the text "ab" leaves just "a" in this cell, because
  // that frame writes a plain "a" here.
  ASSERT_TRUE(b.set(0, 0, glyph("ab"), true));
  ASSERT_TRUE(b.set(1, 0, glyph("b"), true));
  b.swap_frames();
  ASSERT_TRUE(b.set(0, 0, glyph("a"), true));
  ASSERT_TRUE(b.set(1, 0, glyph("b"), true));
  ASSERT_TRUE(b.set(0, 1, glyph(kWide), true));
  auto rows = b.inline_rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].changed);
  EXPECT_TRUE(rows[1].changed);
  EXPECT_EQ(rows[1].width, 4u);  // wide glyph 2 + two blanks
  // A row nobody wrote to still has a width: four blanks make 4.
  EXPECT_EQ(rows[1].previous_width, 4u);
}

TEST(Buffer, SixelBandOverflowAndNativeLimits) {
  // A sixel band is six pixels high. At 20 pixels a row, the picture ends at pixel 20 but its
  // fourth band at 24, below the only row.
  Buffer one(2, 1);
  ASSERT_TRUE(one.anchor_raster(0, 0, fragment()));
  EXPECT_TRUE(one.sixel_band_overflow(20));
  // The same bands end at 24 here too, but two rows reach down to 40.
  Buffer two(2, 2);
  ASSERT_TRUE(two.anchor_raster(0, 0, fragment()));
  EXPECT_FALSE(two.sixel_band_overflow(20));
  // Bands count from the top of the frame: the third row ends at 60, which is ten whole bands, so
  // even the last row can hold a picture.
  Buffer three(2, 3);
  ASSERT_TRUE(three.anchor_raster(0, 2, fragment()));
  EXPECT_FALSE(three.sixel_band_overflow(20));
  // Lines kept free below: the last row takes no band, and the one above
  // only when its bands end with it.
  EXPECT_TRUE(three.sixel_band_overflow(18, 1));
  // One line kept free leaves two rows. At 18 pixels they end at 36, six whole bands; at 20 they
  // end at 40, but the seventh band at 42. Two free lines leave only row 0, so the middle row is
  // out at any height.
  Buffer middle(2, 3);
  ASSERT_TRUE(middle.anchor_raster(0, 1, fragment()));
  EXPECT_FALSE(middle.sixel_band_overflow(18, 1));
  EXPECT_TRUE(middle.sixel_band_overflow(20, 1));
  EXPECT_TRUE(middle.sixel_band_overflow(18, 2));

  Buffer wide(80, 2);
  // 65455 + 80 columns = 65535, the largest 16-bit number, and one more passes it. The buffer
  // holds no raster, so only the coordinates can fail.
  ASSERT_TRUE(check_native_raster_limits(wide, 65455, 0, 8, 16));
  auto err = check_native_raster_limits(wide, 65456, 0, 8, 16);
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().kind(), IoError::Kind::Unsupported);
  EXPECT_EQ(err.error().message(),
            "native raster frame exceeds resource or coordinate limits: 0 cells (limit 32768), 0 physical pixels "
            "(limit 16777216), cell pixels 8x16, coordinates valid: false");
}

TEST(Buffer, NativeCellLimit) {
  // 256 x 129 = 33024 cells, more than the limit of 32768, which fills exactly 128 rows.
  Buffer b(256, 129);
  auto place = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_TRUE(b.anchor_raster(static_cast<std::uint16_t>(i % 256), static_cast<std::uint16_t>(i / 256), fragment()));
    }
  };
  place(32768);
  EXPECT_TRUE(check_native_raster_limits(b, 0, 0, 8, 16));
  // place starts from the origin again, so this puts a second fragment on cell (0, 0). The limit
  // counts fragments, not the cells they cover.
  place(1);
  EXPECT_FALSE(check_native_raster_limits(b, 0, 0, 8, 16));
}

// A frame whose pictures pass the frame's budget keeps the first pictures
// that fit, each whole; the cells of the others keep their text alone.
TEST(Buffer, KeepsTheFirstWholePicturesWithinTheBudget) {
  Buffer b(8, 3);
  const auto picture = [](std::uint16_t columns, std::uint16_t rows) {
    return RasterFragment{*Raster::create(4, 4, Rgb{1, 2, 3}), columns, rows, 0, 0,
                          RasterFit::Stretch, RasterAlign::Start, RasterAlign::Start, Rgb{7, 8, 9}};
  };
  // Sets each cell of the picture's grid. The copies share one raster, whose identity later tells
  // which picture a fragment belongs to.
  const auto place = [&](const RasterFragment& f, std::uint16_t x0, std::uint16_t y0) {
    for (std::uint16_t row = 0; row < f.grid_rows; ++row) {
      for (std::uint16_t column = 0; column < f.grid_columns; ++column) {
        RasterFragment cell = f;
        cell.column = column;
        cell.row = row;
        ASSERT_TRUE(b.set_raster(static_cast<std::uint16_t>(x0 + column), static_cast<std::uint16_t>(y0 + row), cell));
      }
    }
  };
  const RasterFragment first = picture(4, 2), second = picture(4, 2), small = picture(1, 1);
  place(first, 0, 0);   // 8 cells, row-major first
  place(second, 4, 0);  // 8 more: past a budget of 10
  place(small, 0, 2);   // 1 more: within it
  // Only one cell carries this picture, yet it costs its whole grid of 2 x 1.
  ASSERT_TRUE(b.anchor_raster(7, 2, picture(2, 1)));  // 2 more: past it
  // Running total: 8 fits, 8 + 8 = 16 does not, 8 + 1 = 9 does, 9 + 2 = 11 does not. A picture
  // left out adds nothing and does not stop later ones.
  b.keep_raster_cells(10);
  std::size_t firsts = 0, smalls = 0;
  for (const auto& [at, f] : b.raster_fragments()) {
    if (f->raster.identity() == first.raster.identity()) ++firsts;
    if (f->raster.identity() == small.raster.identity()) ++smalls;
  }
  EXPECT_EQ(firsts, 8u);
  EXPECT_EQ(smalls, 1u);
  EXPECT_EQ(b.raster_fragments().size(), 9u);
  EXPECT_EQ(raster_frame_cells(8, 16), kMaxRasterFrameCells);
  // A cell of 10 x 20 has 200 pixels, and here the pixel limit sets the budget. A cell size of
  // zero falls back to the cell limit, with no division by zero.
  EXPECT_EQ(raster_frame_cells(10, 20), kMaxRasterFramePixels / 200);
  EXPECT_EQ(raster_frame_cells(0, 0), kMaxRasterFrameCells);
}

// Frames redrawn mostly as they were, with random departures: the changed
// cells must be exactly those that differ from the previous frame, whatever
// path each write took (equal one-column writes, different ones, wide
// glyphs, tabs, gaps, rewrites, cleared rows).
TEST(Buffer, DiffAgreesWithACellByCellComparison) {
  std::mt19937 rng(777);
  const char* narrow[] = {"a", "b", "#"};
  const Style styles[] = {Style{}, Style{}.fg(Color::Red).bg(Color::Blue), Style{}.attribute(Attribute::Bold)};
  for (int round = 0; round < 200; ++round) {
    Buffer b(13, 4);
    std::vector<Stylized> pattern;
    // The pattern stays the same for all four frames of a round, so most writes repeat what the
    // previous frame holds.
    for (std::size_t i = 0; i < 13 * 4; ++i) pattern.push_back(glyph(narrow[rng() % 3], styles[rng() % 3]));
    for (int frame = 0; frame < 4; ++frame) {
      for (std::uint16_t y = 0; y < 4; ++y) {
        for (std::uint16_t x = 0; x < 13; ++x) {
          // Rolls 0 to 3 depart from the pattern; the other 36 of 40 write it.
          const unsigned roll = rng() % 40;
          if (roll == 0) continue;  // a gap: the rest of the row is drawn later or left blank
          // The walk goes on at x + 1, so the next write lands on the continuation and erases this
          // glyph, unless it is a gap. At x = 12 the glyph does not fit and the error is ignored.
          if (roll == 1) {
            (void)b.set(x, y, glyph(kWide), true);
          } else if (roll == 2) {
            (void)b.set(x, y, glyph("\t"), true);
          } else if (roll == 3) {
            (void)b.set(x, y, glyph(narrow[rng() % 3], styles[rng() % 3]), rng() % 2 == 0);
          } else {
            (void)b.set(x, y, pattern[std::size_t{y} * 13 + x], true);
          }
        }
        if (rng() % 4 == 0) {  // a rewrite once the row is complete
          const auto x = static_cast<std::uint16_t>(rng() % 13);
          const unsigned pick = rng() % 3;
          (void)b.set(x, y, pick == 0 ? glyph(kWide) : pick == 1 ? pattern[std::size_t{y} * 13 + x] : glyph("z"), true);
        }
        // The row may lie above y; rows already drawn from there on then stay blank in this frame.
        if (rng() % 30 == 0) b.clear_from_row(static_cast<std::uint16_t>(rng() % 4));
      }
      if (rng() % 40 == 0) b.clear();
      // The first frame of a round has no predecessor and is skipped.
      if (auto diff = b.diff()) {
        std::vector<Position> changed, expected;
        for (auto change : *diff) changed.push_back(change.pos);
        const auto now = b.cells();
        const auto before = b.previous_cells();
        for (std::size_t i = 0; i < now.size(); ++i) {
          // A continuation cell is left out because its leader stands for the whole glyph. A cell
          // that used to be a continuation and no longer is does count.
          if (!now[i].is_occupied && !(now[i] == before[i])) {
            expected.push_back({static_cast<std::uint16_t>(i % 13), static_cast<std::uint16_t>(i / 13)});
          }
        }
        ASSERT_EQ(changed, expected) << "round " << round << ", frame " << frame;
      }
      b.swap_frames();
    }
  }
}

TEST(Buffer, RandomEditsKeepTheInvariants) {
  std::mt19937 rng(12345);
  const char* glyphs[] = {"a", kWide, "\t", "e\u0301", "\U0001F600", "\n", "\u0301"};
  for (int round = 0; round < 20; ++round) {
    Buffer b(13, 3);
    for (int i = 0; i < 300; ++i) {
      // Both ranges go one past the edge, to x = 13 and y = 3, so refused writes are mixed in with
      // the others.
      auto x = static_cast<std::uint16_t>(rng() % 14), y = static_cast<std::uint16_t>(rng() % 4);
      (void)b.set(x, y, glyph(glyphs[rng() % std::size(glyphs)]), rng() % 2 == 0);
      if (rng() % 50 == 0) b.swap_frames();
    }
    expect_invariants(b);
  }
}

}  // namespace
}  // namespace vantok::render
