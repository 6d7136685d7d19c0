/*
 * Checks the clockwork demo's output by two routes: a small cell buffer filled by hand and turned
 * into SVG text, and a whole frame drawn by the demo. The SVG test compares literal fragments, so
 * attribute order, number format and the order of elements all count. Each cell measures 9 by 18
 * units, and the expected coordinates follow from that.
 */
#include <gtest/gtest.h>

#include <string>

#include "clockwork/export.hpp"

namespace vantok::playground::clockwork {
namespace {

using render::Color;

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ClockworkSnapshot, CellsBecomeRectanglesCirclesAndEscapedText) {
  render::Buffer buffer(6, 2);
  render::Chunk chunk(buffer);
  const render::Style style = render::Style{}.fg(Color::rgb(0xab, 0xcd, 0xef)).bg(Color::rgb(1, 2, 3));
  ASSERT_TRUE(chunk.set_char(0, 0, U'&', style));
  ASSERT_TRUE(chunk.set_char(1, 0, U' ', style));
  ASSERT_TRUE(chunk.set_char(2, 0, U'▄', style));
  ASSERT_TRUE(chunk.set_char(3, 0, U'⢁', render::Style{}.fg(Color::Red)));  // bits 0 and 7
  ASSERT_TRUE(chunk.set_string(4, 0, "界", style));                      // two columns, one cell skipped
  ASSERT_TRUE(chunk.set_char(0, 1, U'<', style));
  ASSERT_TRUE(chunk.set_char(1, 1, U'\u3000', style));  // white space too, though two columns wide
  const std::string svg = snapshot_svg(buffer);

  EXPECT_TRUE(svg.starts_with(R"(<svg xmlns="http://www.w3.org/2000/svg" width="54" height="36" viewBox="0 0 54 36">)"
                              R"(<rect width="100%" height="100%" fill="#000"/>)"
                              R"(<g font-family="DejaVu Sans Mono,monospace" font-size="14" xml:space="preserve">)"));
  EXPECT_TRUE(svg.ends_with("</g></svg>\n"));
  EXPECT_EQ(count(svg, "\n"), 1u);
  // 10 cells (the wide glyphs' right halves skipped), one half-block rect.
  EXPECT_EQ(count(svg, R"(width="9" height="18")"), 10u);
  // Only '&', '<' and '界' give text. The half block and the braille cell are drawn as shapes, and
  // both kinds of space draw no glyph.
  EXPECT_EQ(count(svg, "<text"), 3u);
  // Column 2 starts at x 18, and the lower half block fills the bottom 9 of the cell's 18 units in
  // the foreground colour.
  EXPECT_NE(svg.find(R"(<rect x="18" y="9" width="9" height="9" fill="#abcdef"/>)"), std::string::npos);
  EXPECT_NE(svg.find(R"(<text x="0" y="14" fill="#abcdef">&amp;</text>)"), std::string::npos);
  // The baseline lies 14 below the top of the cell, so row 1 gives 18 + 14 = 32.
  EXPECT_NE(svg.find(R"(<text x="0" y="32" fill="#abcdef">&lt;</text>)"), std::string::npos);
  EXPECT_NE(svg.find(R"(<text x="36" y="14" fill="#abcdef">界</text>)"), std::string::npos);
  // The space has its rectangle and nothing else; non-RGB colours are black.
  EXPECT_NE(svg.find(R"(<rect x="9" y="0" width="9" height="18" fill="#010203"/><rect x="18")"), std::string::npos);
  EXPECT_NE(svg.find(R"(<rect x="27" y="0" width="9" height="18" fill="#000000"/>)"
                     R"(<circle cx="29.25" cy="2.25" r="1.55" fill="#000000"/>)"
                     R"(<circle cx="33.75" cy="15.75" r="1.55" fill="#000000"/>)"),
            std::string::npos);
}

TEST(ClockworkSnapshot, RenderFrameDrawsTheWholeBuffer) {
  ClockworkDemo demo;
  auto frame = render_frame(demo, 30, 9);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size(), (render::Size{30, 9}));
  // Covers the first 8 of the 9 rows, indices 0 to 239; the last row is left unchecked.
  for (std::size_t i = 0; i < 30 * 8; ++i) {
    const std::string s = frame->cells()[i].content.symbol_text();
    EXPECT_TRUE(s == "▀" || s == "█") << s;
  }
}

}  // namespace
}  // namespace vantok::playground::clockwork
