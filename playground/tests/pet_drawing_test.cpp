// The pet's pictures: the repaint under a moved whale, the treat's placement
// and image, the glyph font and the box images and text.

#include <string>

#include <gtest/gtest.h>

#include "kitty_payload.hpp"
#include "vantok/render/chunk.hpp"
#include "wavelorn_pet/pet/box_text.hpp"
#include "wavelorn_pet/pet/fish.hpp"
#include "wavelorn_pet/pet/fish_map.hpp"
#include "wavelorn_pet/pet/glyph_font.hpp"
#include "wavelorn_pet/pet/kitty.hpp"
#include "wavelorn_pet/pet/menu.hpp"
#include "wavelorn_pet/pet/sixel_repaint.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

using Pixels = std::vector<std::uint8_t>;

// A width x height image of one colour per pixel given by `at(x, y)`.
template <class F>
Pixels image(std::uint32_t width, std::uint32_t height, F at) {
  // Pixels are laid out row by row, four bytes each, so pixel (x, y) starts at byte (y * width +
  // x) * 4.
  Pixels out;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgba c = at(x, y);
      out.insert(out.end(), c.begin(), c.end());
    }
  }
  return out;
}

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kRed{255, 0, 0, 255};

// A square sprite on 8 x 16 cells, red to the left of `clear_from_x` and transparent from there
// on. With size 16 it covers two columns of one row, and `clear_from_x` equal to the size makes it
// fully opaque.
DrawnSprite opaque_sprite(std::uint16_t col, std::uint16_t row, std::uint32_t size, std::uint32_t clear_from_x) {
  auto pixels = std::make_shared<const Pixels>(
      image(size, size, [&](std::uint32_t x, auto) { return x < clear_from_x ? kRed : kClear; }));
  return {pixels, std::size_t{size} * size, size, 0, 0, col, row, 8, 16};
}

// Blanks go over the cells before the repaint: erasing alone may leave the
// terminal's Sixel pixels to come back.
TEST(RestoreUnderSprite, RepaintsOnlyWhatTheNewWhaleLeavesUncovered) {
  // The old whale covers columns 3 and 4 of row 2 and the moved one columns 4 and 5, so only
  // column 3 is left to repaint.
  const DrawnSprite old = opaque_sprite(3, 2, 16, 16);
  std::string out;
  const DrawnSprite moved = opaque_sprite(4, 2, 16, 16);
  restore_under_sprite(old, &moved, 80, 24, nullptr, out);
  // The order matters: the style is reset first so that the blanks carry no colours, and the
  // cursor goes back to the start before the erase, since writing the blanks moved it on.
  EXPECT_EQ(out, "\x1b[0m\x1b[2;3H \x1b[2;3H\x1b[1X") << "one cell right: only the column left";

  out.clear();
  restore_under_sprite(old, nullptr, 80, 24, nullptr, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[2;3H  \x1b[2;3H\x1b[2X") << "no new whale: everything";

  out.clear();
  // Only pixels 0 to 7 are red, which is the first cell; the second cell has no visible pixel.
  restore_under_sprite(opaque_sprite(3, 2, 16, 8), nullptr, 80, 24, nullptr, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[2;3H \x1b[2;3H\x1b[1X") << "a clear column is not repainted";

  out.clear();
  DrawnSprite other_cells = moved;
  // With cells 10 pixels wide instead of 8, the two sprites' columns no longer match, so both old
  // cells are repainted though the position is that of `moved`.
  other_cells.cell_w = 10;
  restore_under_sprite(old, &other_cells, 80, 24, nullptr, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[2;3H  \x1b[2;3H\x1b[2X") << "a new cell size does not cover";

  out.clear();
  restore_under_sprite(old, nullptr, 3, 24, nullptr, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[2;3H \x1b[2;3H\x1b[1X") << "cut at the right edge";

  out.clear();
  // The first call starts at column 3 of 2, the second at row 2 of 1. Neither writes anything, not
  // even the style reset.
  restore_under_sprite(old, nullptr, 2, 24, nullptr, out);
  restore_under_sprite(old, nullptr, 80, 1, nullptr, out);
  EXPECT_EQ(out, "") << "outside the screen";
}

TEST(FishPlacement, StaysOnScreenAndFitsItsRoom) {
  struct Case {
    std::uint16_t col, row, cols, rows, cell_w, cell_h, band;
    FishPlacement expected;
  };
  // The expected values read as width and height in pixels, column, row, and width in cells. The
  // treat is centred on the column, 40 giving 39 for three cells, and then held between 1 and the
  // screen's columns less its own: 80 - 3 = 77. Its width in cells rounds up, so 48 pixels on
  // 20-pixel cells take 3. In the last case a band of 6 pixels needs two 4-pixel rows, so row 24
  // moves up to 23.
  const Case cases[] = {
      {1, 5, 80, 24, 8, 16, 6, {24, 12, 1, 5, 3}},
      {40, 30, 80, 24, 8, 16, 6, {24, 12, 39, 24, 3}},  // the lowest row; room 16 -> 12
      {80, 24, 80, 24, 8, 16, 1, {24, 12, 77, 24, 3}},
      {10, 3, 3, 24, 8, 16, 1, {8, 4, 2, 3, 1}},  // narrow terminals: one cell wide
      {10, 3, 80, 24, 20, 40, 1, {48, 24, 9, 3, 3}},
      {2, 24, 80, 24, 8, 4, 6, {8, 4, 2, 23, 1}},  // a band over two rows, room 6
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fish_placement(c.col, c.row, c.cols, c.rows, c.cell_w, c.cell_h, c.band), c.expected)
        << c.col << "," << c.row << " on " << c.cols << "x" << c.rows;
  }
}

// At 24 x 12 each map character is one pixel, and all four channels are compared. At half size
// only the alpha is checked, which shows which map cell was sampled.
TEST(FishImage, TheMapAtItsOwnSizeAndHalved) {
  const Pixels full = fish_image(24, 12);
  for (std::size_t y = 0; y < kFishMapHeight; ++y) {
    for (std::size_t x = 0; x < kFishMapWidth; ++x) {
      const char c = kFishMap[y][x];
      const Rgba want = c == '.' ? kClear : fish_color(c);
      EXPECT_EQ(Rgba({full[(y * 24 + x) * 4], full[(y * 24 + x) * 4 + 1], full[(y * 24 + x) * 4 + 2],
                      full[(y * 24 + x) * 4 + 3]}),
                want)
          << x << "," << y;
    }
  }
  const Pixels half = fish_image(12, 6);
  // Pixel (x, y) samples map column 2x + 1 and row 2y + 1.
  for (std::size_t y = 0; y < 6; ++y) {
    for (std::size_t x = 0; x < 12; ++x) {
      EXPECT_EQ(half[(y * 12 + x) * 4 + 3], kFishMap[2 * y + 1][2 * x + 1] == '.' ? 0 : 255) << x << "," << y;
    }
  }
}

// One line of a hex font: the code point, a colon and the bitmap's digits.
std::string glyph_line(const char* code, std::string bits) { return std::string(code) + ":" + bits + "\n"; }

// Glyphs have 16 rows, so 32 digits make a glyph 8 pixels wide with one byte a row, and 64 digits
// one 16 wide with two bytes a row. Replacing digits 0 and 1 of "A" inks only its top left pixel;
// digits 4 to 7 of U+4E00 are its second row.
GlyphFont test_font() {
  // U+FFFD: a full first row; "A": the leftmost column; U+4E00: pixels 0 and 15.
  const std::string text = glyph_line("FFFD", "FF" + std::string(30, '0')) +
                           glyph_line("0041", std::string(32, '0').replace(0, 2, "80")) +
                           glyph_line("4E00", std::string(64, '0').replace(4, 4, "8001"));
  auto font = GlyphFont::parse(text);
  EXPECT_TRUE(font) << font.error().message();
  return *font;
}

// Ink means full opacity; a partly transparent pixel doesn't count.
bool inked(const BoxImage& image, std::uint32_t x, std::uint32_t y) {
  return image.pixels[(std::size_t{y} * image.width + x) * 4 + 3] == 255;
}

TEST(BoxImage, StretchesGlyphsOverTheirCells) {
  const GlyphFont font = test_font();
  render::Buffer cells(4, 1);
  render::Chunk chunk(cells);
  // The literal is split before the "A" because a hex escape takes in every hex digit that
  // follows, and "\x80A" would be read as one escape. The wide character fills two columns, so the
  // three characters fill all four cells.
  ASSERT_TRUE(chunk.set_string(0, 0, "\xe4\xb8\x80" "A\xe2\x98\x83", {}));  // U+4E00, A, U+2603 (no glyph)
  const BoxImage image = box_image(cells, font);
  ASSERT_EQ(image.width, 32u);
  ASSERT_EQ(image.height, 16u);
  // The byte offset of the first pixel in the second row, 32 * 4 = 128, which the wide glyph inks.
  const std::size_t ink = std::size_t{image.width} * 4;  // pixel (0, 1)
  EXPECT_EQ((std::array{image.pixels[ink], image.pixels[ink + 1], image.pixels[ink + 2], image.pixels[ink + 3]}),
            (std::array<std::uint8_t, 4>{195, 244, 244, 255}));
  std::string row1, row0;
  for (std::uint32_t x = 0; x < 32; ++x) {
    row0 += inked(image, x, 0) ? '#' : '.';
    row1 += inked(image, x, 1) ? '#' : '.';
  }
  EXPECT_EQ(row0, "................#.......########") << "A's column; the fallback glyph's first row";
  EXPECT_EQ(row1, "#..............#................") << "the 16 x 16 glyph over two columns";
}

TEST(GlyphFont, RejectsMalformedLinesAndMissingFiles) {
  for (const char* bad : {"0041:00\n", "41:" "00000000000000000000000000000000\n", "0041:zz000000000000000000000000000000\n"}) {
    const auto font = GlyphFont::parse(glyph_line("FFFD", std::string(32, '0')) + bad);
    ASSERT_FALSE(font) << bad;
    EXPECT_EQ(font.error().kind(), IoError::Kind::InvalidData);
    EXPECT_EQ(font.error().message(), "malformed glyph on line 2");
  }
  // A font whose lines are all well formed still fails without U+FFFD, as that glyph stands in for
  // characters the font lacks.
  EXPECT_EQ(GlyphFont::parse(glyph_line("0041", std::string(32, '0'))).error().message(), "no glyph for U+FFFD");
  const auto missing = GlyphFont::load("/nonexistent/unifont.hex");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "/nonexistent/unifont.hex: No such file or directory (os error 2)");
  // A device would otherwise be read without end.
  const auto device = GlyphFont::load("/dev/zero");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), "/dev/zero: not a regular file");
}

// This needs the font installed at `kGlyphFontPath`. The last check compares addresses: an unknown
// code point yields the very glyph stored for U+FFFD, not a copy.
TEST(GlyphFont, ReadsTheSystemFont) {
  const auto font = GlyphFont::load(std::string(kGlyphFontPath));
  ASSERT_TRUE(font) << font.error();
  EXPECT_EQ(font->glyph(U'A').width, 8);
  EXPECT_EQ(font->glyph(U'\u4E00').width, 16);
  EXPECT_EQ(&font->glyph(0x10FFFF), &font->glyph(0xFFFD));
}

TEST(RenderBox, TextAtTheBoxAndKittyOverItsCells) {
  const PetMenu menu = layout_menu({60, 18, 6, 3}, 80, 24, false);
  ASSERT_TRUE(menu.shown());
  std::string text;
  ASSERT_TRUE(render_box_text(menu, text));
  // The menu's position counts from 0 and the terminal's cursor from 1, hence the added ones.
  EXPECT_NE(text.find(fmt::format("\x1b[{};{}H", menu.y + 1, menu.x + 1)), std::string::npos) << text;

  // The overlay has two image ids to swap between: the new picture goes out under 6, and the
  // placement of 5 is removed at the end, after the new one is in place.
  render::KittyImage overlay(5, 6);
  std::string kitty;
  ASSERT_TRUE(render_box_kitty(menu, test_font(), overlay, kitty));
  const std::string header = fmt::format("\x1b[{};{}H\x1b_Ga=t,f=100,t=d,i=6,", menu.y + 1, menu.x + 1);
  ASSERT_TRUE(kitty.starts_with(header)) << kitty.substr(0, 80);
  // The box's picture: 8 x 16 pixels a cell, read from the PNG file's header
  // in the first chunk.
  const std::size_t data = kitty.find(';', header.size()) + 1;
  const std::vector<std::uint8_t> file = base64_decoded(kitty.substr(data, kitty.find("\x1b\\", data) - data));
  // A PNG file opens with an 8-byte signature and the 8-byte length and type of its first chunk,
  // so the width is at byte 16 and the height at byte 20, both big-endian.
  ASSERT_GE(file.size(), 24u);
  const auto big_endian = [&](std::size_t at) {
    return (std::uint32_t{file[at]} << 24) | (std::uint32_t{file[at + 1]} << 16) | (std::uint32_t{file[at + 2]} << 8) |
           file[at + 3];
  };
  EXPECT_EQ(big_endian(16), menu.width * 8u);
  EXPECT_EQ(big_endian(20), menu.height * 16u);
  EXPECT_NE(kitty.find(fmt::format("z=1000002,c={},r={},", menu.width, menu.height)), std::string::npos);
  // The box shown before loses its placement only: a delete that frees data
  // would free the whale's kept pictures with it.
  EXPECT_TRUE(kitty.ends_with("\x1b_Ga=d,d=i,i=5,p=1,q=2\x1b\\")) << kitty.substr(kitty.size() - 80);
  EXPECT_EQ(kitty.find("d=I"), std::string::npos);
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
