/*
 * Checks the SVG string that desk_svg produces from a render buffer. Two helpers draw glyphs
 * through a Chunk into a one-row buffer and hand it to desk_svg. The tests then compare the string
 * whole, look for fragments and count elements in it, or turn its circles back into a dot picture.
 * The expected numbers rest on one geometry: cells of 10 × 20 pixels inside a margin of 16.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vantok/render/buffer.hpp>
#include <vantok/render/chunk.hpp>

#include "desk/snapshot.hpp"

namespace vantok::playground::desk {
namespace {

// The search resumes one character after each hit, so overlapping matches count too. A needle such
// as "<text" does not match the closing "</text>", so it counts elements and not tags.
std::size_t count(const std::string& text, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// One glyph in a 1 × 1 frame (2 × 1 for a wide one).
std::string svg_of(std::string_view glyph, render::Style style = {}, std::uint16_t width = 1) {
  // The caller passes the width because a glyph such as "中" takes two cells.
  render::Buffer frame(width, 1);
  render::Chunk chunk(frame);
  EXPECT_TRUE(chunk.set_string(0, 0, glyph, style));
  return desk_svg(frame);
}

// The size is one cell plus a margin of 16 on both sides: 16 + 10 + 16 = 42 wide and 16 + 20 + 16
// = 52 high.
constexpr std::string_view kHeader =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="42" height="52" viewBox="0 0 42 52">)"
    R"(<rect width="100%" height="100%" fill="#0f161d"/><g font-family="DejaVu Sans Mono,monospace" font-size="16">)";

TEST(DeskSvg, WritesOneCellExactly) {
  // The small components 1 and 2 show that each hex pair is padded with a zero, giving #0102ff.
  // The text's y of 32 is the cell's top at 16 plus a baseline offset of 16.
  const std::string svg = svg_of("A", render::Style{}.fg(render::Color::rgb(1, 2, 255)));
  EXPECT_EQ(svg, std::string(kHeader) + R"(<rect x="16" y="16" width="10" height="20" fill="#0f161d"/>)"
                     R"(<text x="16" y="32" fill="#0102ff" font-family="DejaVu Sans Mono" font-weight="normal")"
                     R"( xml:space="preserve">A</text></g></svg>)");
}

TEST(DeskSvg, GlyphCases) {
  // Each row names a fragment that must occur somewhere in the SVG, and the exact number of circle
  // and text elements. Braille glyphs are expected as circles with no text element, other glyphs
  // as one text element.
  const struct {
    const char* name;
    std::string svg;
    std::string_view has;
    std::size_t circles;
    std::size_t texts;
  } cases[] = {
      {"ampersand", svg_of("&"), ">&amp;</text>", 0, 1},
      {"less than", svg_of("<"), ">&lt;</text>", 0, 1},
      {"greater than", svg_of(">"), ">&gt;</text>", 0, 1},
      {"all eight dots", svg_of("\u28FF"), R"(<circle cx="23.5" cy="33.5" r="0.95" fill="#e2ebeb"/></g>)", 8, 0},
      {"no dots", svg_of("\u2800"), "#0f161d\"/></g></svg>", 0, 0},
      {"box drawing", svg_of("╭"), R"(font-family="DejaVu Sans" font-weight="normal")", 0, 1},
      {"bold", svg_of("B", render::Style{}.attribute(render::Attribute::Bold)), R"(font-weight="bold")", 0, 1},
      {"indexed background", svg_of("x", render::Style{}.bg(render::Color::ansi(4))), R"(height="20" fill="#0f161d"/>)",
       0, 1},
      {"rgb background", svg_of("x", render::Style{}.bg(render::Color::rgb(1, 2, 3))), R"(fill="#010203"/>)", 0, 1},
      {"wide glyph", svg_of("中", {}, 2), ">中</text>", 0, 1},
  };
  // The SVGs were built with the table, so this loop only inspects strings, and the case name
  // identifies a failing row.
  for (const auto& c : cases) {
    EXPECT_NE(c.svg.find(c.has), std::string::npos) << c.name << "\n" << c.svg;
    EXPECT_EQ(count(c.svg, "<circle"), c.circles) << c.name;
    EXPECT_EQ(count(c.svg, "<text"), c.texts) << c.name;
    EXPECT_TRUE(c.svg.ends_with("</g></svg>")) << c.name;
  }
  // Dots in bit order: bit 0 top-left, bit 6 and 7 the bottom row.
  EXPECT_NE(svg_of("\u2841").find(R"(<circle cx="18.5" cy="18.5" r="0.95" fill="#e2ebeb"/>)"
                                  R"(<circle cx="18.5" cy="33.5" r="0.95" fill="#e2ebeb"/>)"),
            std::string::npos);
  // The wide glyph's second cell has its background but no glyph.
  EXPECT_EQ(count(svg_of("中", {}, 2), "<rect x="), 2U);
}

// The braille dots of a one-row frame read back from the circles as a text
// picture: "o" for a dot, "." for none, two dot columns per cell.
std::vector<std::string> dot_picture(std::string_view glyphs, std::uint16_t cells) {
  // The glyphs must fill at most `cells` columns, since the picture is sized from that number and
  // not from the text.
  render::Buffer frame(cells, 1);
  render::Chunk chunk(frame);
  EXPECT_TRUE(chunk.set_string(0, 0, glyphs, {}));
  const std::string svg = desk_svg(frame);
  std::vector<std::string> rows(4, std::string(2 * std::size_t{cells}, '.'));
  // The offset 12 is the length of the searched prefix and 4 that of the cy prefix, so stod starts
  // at the first digit and stops at the closing quote.
  for (std::size_t at = svg.find("<circle cx=\""); at != std::string::npos; at = svg.find("<circle cx=\"", at + 1)) {
    const double cx = std::stod(svg.substr(at + 12));
    const double cy = std::stod(svg.substr(svg.find("cy=\"", at) + 4));
    // The frame starts 16 pixels in; dots sit 2.5 + 5k pixels into a cell.
    const auto column = static_cast<std::size_t>(std::lround((cx - 16 - 2.5) / 5));
    // Rounding absorbs floating-point noise. For example, cy 33.5 gives (33.5 - 18.5) / 5 = 3, the
    // bottom row.
    const auto row = static_cast<std::size_t>(std::lround((cy - 16 - 2.5) / 5));
    // A negative index wraps to a huge size_t in the cast, so this one bound check keeps the write
    // inside the grid on both sides.
    if (row < rows.size() && column < rows[row].size()) rows[row][column] = 'o';
  }
  return rows;
}

TEST(DeskSvg, DotsMatchTheReferencePictures) {
  const struct {
    std::string_view glyphs;
    std::vector<std::string> picture;
  } cases[] = {
      // One glyph per bit, bits 0 to 7.
      {"\u2801\u2802\u2804\u2808\u2810\u2820\u2840\u2880",
       {"o......o........", "..o......o......", "....o......o....", "............o..o"}},
      // A staircase and a frame.
      {"\u2809\u2812\u2824\u28C0", {"oo......", "..oo....", "....oo..", "......oo"}},
      {"\u28CF\u28F9", {"oooo", "o..o", "o..o", "oooo"}},
  };
  // The picture's width gives the cell count: 16 columns make 8 cells.
  for (const auto& c : cases) {
    EXPECT_EQ(dot_picture(c.glyphs, static_cast<std::uint16_t>(c.picture[0].size() / 2)), c.picture) << c.glyphs;
  }
}

TEST(DeskSvg, BackgroundsComeFirst) {
  render::Buffer frame(120, 44);
  render::Chunk chunk(frame);
  ASSERT_TRUE(chunk.set_string(3, 5, "hello & <world>", {}));
  const std::string svg = desk_svg(frame);
  // One background per cell, 120 × 44 = 5280. The full-frame rect starts with a width attribute,
  // so this needle skips it.
  EXPECT_EQ(count(svg, "<rect x="), 5280U);
  // SVG paints in document order, so the last background must precede the first text or it could
  // cover a glyph.
  EXPECT_LT(svg.rfind("<rect x="), svg.find("<text"));
  EXPECT_EQ(svg.find('\n'), std::string::npos);
  EXPECT_NE(svg.find(R"(width="1232" height="912" viewBox="0 0 1232 912")"), std::string::npos);
}

}  // namespace
}  // namespace vantok::playground::desk
