#include <gtest/gtest.h>

#include "vantok/render/buffer.hpp"
#include "vantok/render/chunk.hpp"

namespace vantok::render {
namespace {

std::string row(const Buffer& b, std::uint16_t y) {
  std::string out;
  for (std::uint16_t x = 0; x < b.width(); ++x) {
    const Cell& c = b.cell(x, y);
    if (c.is_continuation()) continue;
    c.content.symbol.append_to(out);
  }
  return out;
}

TEST(WindowedChunk, KeepsOnlyTheWindowOfTheCanvas) {
  // A 4 × 2 window at (3, 10) of a 20 × 100 canvas.
  Buffer b(4, 2);
  Chunk canvas = Chunk::windowed(b, {20, 100}, {3, 10});
  EXPECT_EQ(canvas.area(), (Rect{0, 0, 20, 100}));
  for (std::uint16_t y = 0; y < 100; ++y) {
    ASSERT_TRUE(canvas.set_string(0, y, "abcdefghij", {}));
  }
  EXPECT_EQ(row(b, 0), "defg");
  EXPECT_EQ(row(b, 1), "defg");

  // Sub-chunks keep canvas coordinates; rectangles past the canvas fail.
  auto inner = canvas.from_area({5, 11, 10, 1});
  ASSERT_TRUE(inner);
  ASSERT_TRUE(inner->set_char(0, 0, U'X', {}));
  EXPECT_EQ(row(b, 1), "deXg");
  EXPECT_FALSE(canvas.from_area({15, 0, 10, 1}));

  // A wide glyph cut by the window's edge shows as a blank in the window.
  Buffer w(4, 1);
  Chunk wide = Chunk::windowed(w, {20, 1}, {1, 0});
  ASSERT_TRUE(wide.set_string(0, 0, "\u4e2d\u6587\u5b57", {}));
  EXPECT_EQ(row(w, 0), " \u6587 ");

  // Fills touch only the rows inside the window.
  Buffer f(2, 2);
  Chunk fill = Chunk::windowed(f, {2, 1000}, {0, 500});
  fill.fill(0, 0, 2, 1000, U'#', {});
  EXPECT_EQ(row(f, 0), "##");
  EXPECT_EQ(row(f, 1), "##");
}

}  // namespace
}  // namespace vantok::render
