/*
 * Exercises drawing through a Chunk, a window onto a rectangle of a Buffer that takes local
 * coordinates. Each case writes through the chunk and then reads the buffer back, or compares the
 * exact error value. Together they fix the order of the bounds checks, where tabs stop, what
 * happens to wide and zero-width characters at an edge, and how sub-areas are computed without
 * 16-bit wraparound.
 */
#include "vantok/render/chunk.hpp"

#include <gtest/gtest.h>

#include "vantok/render/log.hpp"

namespace vantok::render {
namespace {

std::string row_text(const Buffer& b, std::uint16_t y) {
  std::string out;
  for (std::uint16_t x = 0; x < b.width(); ++x) out += b.cell(x, y).content.symbol_text();
  return out;
}

TEST(Chunk, SetChecksWidthBeforePosition) {
  auto capture = log::CaptureSink::install(log::Level::Trace);
  Buffer b(10, 2);
  Chunk chunk(b);
  auto err = chunk.set(9, 0, Stylized::from_text("\u4E00"));
  ASSERT_FALSE(err);
  // The error carries the full width of 10 and x = 9, whereas the log line gives the single column
  // left, 10 - 9.
  EXPECT_EQ(err.error(), RenderError(ContentTooWide{2, 10, 9}));
  EXPECT_EQ(capture->messages("render::chunk"),
            std::vector<std::string>{"forced set: content too wide at (9, 0): width=2, available=1"});
  EXPECT_EQ(chunk.set(3, 5, Stylized::from_text("\u4E00")).error(), RenderError(OutOfBounds{{3, 5}, {10, 2}}));
  // Empty text has width 0, so at x = 10 it passes the width check (10 + 0 fits in 10) and the
  // position check refuses it.
  EXPECT_EQ(chunk.set(10, 0, Stylized::from_text("")).error(), RenderError(OutOfBounds{{10, 0}, {10, 2}}));
}

TEST(Chunk, TabsExpandToSpaces) {
  Buffer b(10, 1);
  Chunk chunk(b);
  EXPECT_EQ(chunk.set(5, 0, Stylized::from_char(U'\t')), 3u);
  EXPECT_EQ(row_text(b, 0), "          ");
  b.set_text_metrics(0, false);
  // A tab size of 0 gives no stops to expand to, and the tab then takes one column.
  EXPECT_EQ(Chunk(b).set(7, 0, Stylized::from_char(U'\t')), 1u);
}

TEST(Chunk, SetStringTabStopsCountFromTheStringStart) {
  struct Case {
    std::uint16_t x;
    const char* text;
    const char* row;
  } cases[] = {
      {0, "ab\tc", "ab  c   "},
      {1, "ab\tc", " ab  c  "},
      {1, "abcdef", " abc"},             // into a 4-wide chunk: stops at the edge
      {2, "a\u4E00", "  a "},           // the wide glyph would end past the edge
      {0, "a\x1b" "b", "ab  "},         // zero-width controls are skipped
  };
  for (const auto& c : cases) {
    // The expected rows are plain ASCII, so their byte length is also the number of columns the
    // buffer needs.
    Buffer b(static_cast<std::uint16_t>(std::string_view(c.row).size()), 1);
    ASSERT_TRUE(Chunk(b).set_string(c.x, 0, c.text, {})) << c.text;
    EXPECT_EQ(row_text(b, 0), c.row) << c.text;
  }
  Buffer b(4, 1);
  EXPECT_EQ(Chunk(b).set_string(1, 1, "x", {}).error(), RenderError(OutOfBounds{{1, 1}, {4, 1}}));
  // The row is outside the buffer, yet text that has no column to fill, be it empty or a lone
  // combining mark, is no error.
  EXPECT_TRUE(Chunk(b).set_string(1, 1, "", {}));
  EXPECT_TRUE(Chunk(b).set_string(1, 1, "\u0301", {}));
}

TEST(Chunk, LocalCoordinatesAndFill) {
  Buffer b(10, 5);
  Chunk root(b);
  auto sub = root.from_area({3, 1, 5, 3});
  ASSERT_TRUE(sub);
  ASSERT_TRUE(sub->set_string(0, 0, "hi", {}));
  EXPECT_EQ(b.cell(3, 1).content.symbol, Symbol::scalar(U'h'));
  // Local row 1 is buffer row 2. Wide glyphs start at columns 3 and 5, and the fifth column, 7,
  // has no room for another.
  sub->fill(0, 1, 5, 2, U'\u4E00', {});
  EXPECT_EQ(b.cell(3, 2).columns, 2u);
  EXPECT_EQ(b.cell(5, 2).columns, 2u);
  EXPECT_EQ(b.cell(7, 2), Cell::blank());  // the fifth column stays
  sub->fill(0, 0, 5, 1, U'\x1b', {});
  EXPECT_EQ(b.cell(5, 1), Cell::blank());
}

TEST(Chunk, ShrinkAndFromAreaErrors) {
  Buffer b(20, 10);
  Chunk root(b);
  auto chunk = root.from_area({3, 4, 10, 5});
  ASSERT_TRUE(chunk);
  // The first two amounts take rows and the last two take columns: x goes from 3 to 5 and the
  // width from 10 to 6, y from 4 to 5 and the height from 5 to 3.
  EXPECT_EQ(chunk->shrink(1, 1, 2, 2)->area(), (Rect{5, 5, 6, 3}));
  EXPECT_EQ(chunk->shrink(0, 0, 6, 5).error(), RenderError(InvalidShrink{{10, 5}, {11, 0}}));
  EXPECT_EQ(chunk->shrink(0, 0, 5, 5)->area().width, 0u);
  EXPECT_TRUE(root.from_area({10, 0, 10, 10}));
  EXPECT_EQ(root.from_area({10, 0, 11, 10}).error(), RenderError(InvalidArea{{21, 10}, {20, 10}}));
  // 65530 + 10 must stop at 65535. Wrapped to 16 bits it would be 4, which would seem to fit the
  // width of 20.
  EXPECT_EQ(root.from_area({65530, 0, 10, 1}).error(), RenderError(InvalidArea{{65535, 1}, {20, 10}}));
}

}  // namespace
}  // namespace vantok::render
