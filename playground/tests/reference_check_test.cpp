// The reference frames' own form: what is written reads back the same,
// and a difference names exactly the cells that changed.

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vantok/render/buffer.hpp>
#include <vantok/render/chunk.hpp>

#include "reference_check.hpp"

namespace vantok::playground::reference {
namespace {

// Frames and pictures are built in memory, encoded to text, parsed back and compared with values
// worked out by hand. The cell tests draw through a chunk into a buffer, and the difference test
// draws the same small frame twice and changes two cells of the second. Expected colours are
// written out in full, so a swapped channel or a change in rounding breaks a string here.
render::Style ink(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return render::Style{}.fg(render::Color::rgb(r, g, b)).bg(render::Color::Blue);
}

// Six columns, two rows: text, a wide glyph, a bold cell and a half block.
render::Buffer small_frame() {
  render::Buffer frame(6, 2);
  // The wide glyph takes columns 2 and 3, so c lands in column 4 and the bold x in column 5 fills
  // the row.
  render::Chunk chunk(frame);
  (void)chunk.set_string(0, 0, "ab界c", ink(1, 2, 3));
  (void)chunk.set_char(5, 0, U'x', ink(1, 2, 3).with_attribute(render::Attribute::Bold));
  (void)chunk.set_char(1, 1, U'▀', ink(200, 100, 50));
  return frame;
}

TEST(ReferenceForm, ReadsBackEveryCell) {
  const render::Buffer frame = small_frame();
  const ParsedReference parsed = parse_reference(encode_cells(frame));
  // Asserted, not expected, because the grid is dereferenced below.
  ASSERT_TRUE(parsed.cells);
  EXPECT_FALSE(parsed.raster);
  const ReferenceGrid& grid = *parsed.cells;
  // Cells are indexed row by row, so (x, y) is entry y * 6 + x and the half block at (1, 1) is
  // entry 7.
  ASSERT_EQ(grid.width, 6U);
  ASSERT_EQ(grid.height, 2U);
  // The empty string is the continuation cell of the wide glyph; cells never drawn read back as
  // spaces.
  EXPECT_EQ(grid.glyphs, (std::vector<std::string>{"a", "b", "界", "", "c", "x", " ", "▀", " ", " ", " ", " "}));
  EXPECT_EQ(grid.styles[0], "fg=#010203 bg=blue attr=-");
  EXPECT_EQ(grid.styles[5], "fg=#010203 bg=blue attr=bold");
  EXPECT_EQ(grid.styles[6], "fg=- bg=- attr=-");
  // A picture glyph keeps three bits a channel.
  EXPECT_EQ(grid.styles[7], "fg=#da6d24 bg=blue attr=-");
}

TEST(ReferenceForm, TwoCharacterCodesBeyondTheAlphabet) {
  render::Buffer frame(100, 1);
  render::Chunk chunk(frame);
  // The red channel gives each cell its own style, and 100 styles exceed the 82 characters of the
  // alphabet.
  for (std::uint16_t x = 0; x < 100; ++x) (void)chunk.set_char(x, 0, U'o', ink(static_cast<std::uint8_t>(x), 0, 0));
  const std::string encoded = encode_cells(frame);
  // Entries 0, 1 and 2 are padded to aa, ab and ac; the text row holds only the letter o and
  // cannot match.
  EXPECT_NE(encoded.find("\n|aaabac"), std::string::npos) << encoded.substr(0, 400);
  const ParsedReference parsed = parse_reference(encoded);
  ASSERT_TRUE(parsed.cells);
  EXPECT_EQ(parsed.cells->styles[99], "fg=#630000 bg=blue attr=-");
}

TEST(ReferenceForm, ADifferenceNamesTheChangedCells) {
  const render::Buffer frame = small_frame();
  render::Buffer changed = small_frame();
  render::Chunk chunk(changed);
  (void)chunk.set_char(4, 0, U'c', ink(9, 9, 9));
  (void)chunk.set_char(0, 1, U'!', {});
  const ReferenceGrid before = *parse_reference(encode_cells(frame)).cells;
  const ReferenceGrid after = *parse_reference(encode_cells(changed)).cells;
  const std::string difference = describe_difference("cells", before, after);
  // The new ink takes code b and pushes the bold x from b to c, yet only 2 cells count: styles are
  // compared by description, not by code.
  EXPECT_TRUE(difference.starts_with("cells: 2 of 6x2 differ, columns 0-4, rows 0-1\n")) << difference;
  EXPECT_NE(difference.find("  row   0 same text |ab界c|\n          styles at     ^\n"), std::string::npos) << difference;
  EXPECT_NE(difference.find("  row   1 expected | ▀   |\n          actual   |!▀   |\n"), std::string::npos) << difference;
  EXPECT_NE(difference.find("1 cells, first (4,0): fg=#010203 bg=blue attr=-  ->  fg=#090909 bg=blue attr=-"),
            std::string::npos)
      << difference;
  EXPECT_NE(difference.find("(0,1) \" \"  ->  \"!\""), std::string::npos) << difference;
  EXPECT_EQ(describe_difference("cells", before, before), "");
}

// A picture and its mirror image differ where they are not symmetric.
TEST(ReferenceForm, APictureShowsWhatMoved) {
  const auto left_half = [](bool mirrored) {
    return Picture{64, 32, [mirrored](std::uint32_t x, std::uint32_t) {
                     const bool lit = mirrored ? x >= 48 : x < 16;
                     return lit ? render::Rgb{255, 255, 255} : render::Rgb{};
                   }};
  };
  const ParsedReference before = parse_reference(encode_picture(left_half(false)));
  const ParsedReference after = parse_reference(encode_picture(left_half(true)));
  ASSERT_TRUE(before.raster && after.raster);
  EXPECT_EQ(before.raster->styles[0], "#ffffff");
  EXPECT_EQ(before.raster->styles[31], "#000000");
  // Two pixels average into one column, so the lit quarter moves from columns 0-7 to 24-31: 16
  // changed columns times 16 rows is 256.
  EXPECT_TRUE(describe_difference("raster", *before.raster, *after.raster)
                  .starts_with("raster: 256 of 32x16 differ, columns 0-31, rows 0-15\n"));
}

}  // namespace
}  // namespace vantok::playground::reference
