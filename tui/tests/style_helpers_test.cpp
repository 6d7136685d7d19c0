/*
 * Checks the small helpers that widgets draw and lay out with: colour and style conversion,
 * borders, gauges, Markdown and log lines, scroll and transition arithmetic, and the FNV hash. The
 * drawing tests make a small Buffer, wrap it in a Chunk, draw through the chunk and then read
 * symbols and styles back from the buffer's cells. The arithmetic and hash tests compare returned
 * values directly. No buffer is shared between tests, and most inputs sit on an edge such as a
 * single row, a missing colour or a progress out of range.
 */
#include <gtest/gtest.h>

#include "vantok/render/buffer.hpp"
#include "vantok/tui/drawing.hpp"
#include "vantok/tui/fnv.hpp"
#include "vantok/tui/layout_math.hpp"
#include "vantok/tui/style_convert.hpp"

namespace vantok::tui {
namespace {

using render::Color;

// Joins symbols only, so a wrong colour or attribute goes unnoticed here and needs its own check.
// `width` must not exceed that of the buffer.
std::string row_symbols(const render::Buffer& b, std::uint16_t y, std::uint16_t width) {
  std::string out;
  for (std::uint16_t x = 0; x < width; ++x) b.cell(x, y).content.symbol.append_to(out);
  return out;
}

TEST(StyleConvert, ConvertAndMapColours) {
  // The 0x02 bit is passed along with bold and underline but adds no attribute to the result.
  render::Style s = convert_style(ThemeStyle{TuiColor(TuiColor::Kind::Red), TuiColor::indexed(42),
                                             ThemeStyle::BOLD | 0x02 | ThemeStyle::UNDERLINED});
  EXPECT_EQ(s.foreground(), Color::DarkRed);
  EXPECT_EQ(s.background(), Color::ansi(42));
  EXPECT_EQ(s.attr, render::Attributes(render::Attribute::Bold).with(render::Attribute::Underlined));
  // Colours and attributes that the theme leaves out stay unset instead of becoming explicit
  // defaults.
  render::Style plain = convert_style(ThemeStyle{});
  EXPECT_FALSE(plain.colors.has_value());
  EXPECT_FALSE(plain.attr.has_value());

  struct Case {
    std::optional<TuiColor> in;
    bool true_color;
    std::optional<Color> out;
  };
  // Without true colour an RGB value is reduced to a named colour; with it the three channels pass
  // unchanged. A missing colour stays missing.
  const Case cases[] = {
      {TuiColor::rgb(229, 229, 16), false, Color::DarkYellow},
      {TuiColor::rgb(0, 0, 0), false, Color::Black},
      {TuiColor::rgb(1, 2, 3), true, Color::rgb(1, 2, 3)},
      {TuiColor::indexed(9), false, Color::DarkRed},
      {TuiColor(TuiColor::Kind::White), false, Color::White},
      {std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(map_color(c.in, c.true_color), c.out);
}

TEST(StyleConvert, Lerp) {
  // Each channel lands on 127.5 and is rounded up to 128.
  EXPECT_EQ(lerp_color(TuiColor::rgb(0, 0, 0), TuiColor::rgb(255, 255, 255), 0.5), TuiColor::rgb(128, 128, 128));
  const TuiColor red(TuiColor::Kind::Red);
  // A named colour has no channels to mix, so the blend is a switch: the first colour below 0.5,
  // the second from 0.5 on.
  EXPECT_EQ(lerp_color(red, TuiColor::rgb(1, 1, 1), 0.49), red);
  EXPECT_EQ(lerp_color(red, TuiColor::rgb(1, 1, 1), 0.5), TuiColor::rgb(1, 1, 1));
  const ThemeStyle a{red, std::nullopt, 1};
  const ThemeStyle b{std::nullopt, red, 0};
  // Colours present on one side only and the modifier bits switch in the same way, so 0.2 gives
  // all of `a` and 0.7 all of `b`.
  EXPECT_EQ(lerp_style(a, b, 0.2), (ThemeStyle{red, std::nullopt, 1}));
  EXPECT_EQ(lerp_style(a, b, 0.7), (ThemeStyle{std::nullopt, red, 0}));
}

TEST(Drawing, Borders) {
  render::Buffer buf(4, 3);
  render::Chunk chunk(buf);
  draw_border(chunk, BorderKind::Rounded, {});
  EXPECT_EQ(row_symbols(buf, 0, 4), "\u256D\u2500\u2500\u256E");
  EXPECT_EQ(row_symbols(buf, 1, 4), "\u2502  \u2502");
  EXPECT_EQ(row_symbols(buf, 2, 4), "\u2570\u2500\u2500\u256F");

  render::Buffer line(5, 1);
  render::Chunk one_row(line);
  // One row cannot hold both a top and a bottom edge, so nothing is drawn.
  draw_border(one_row, BorderKind::Plain, {});
  EXPECT_EQ(row_symbols(line, 0, 5), "     ");

  render::Buffer wide(3, 3);
  wide.set_text_metrics(4, true);  // box glyphs are ambiguous: two columns wide here
  render::Chunk wide_chunk(wide);
  // Double-width glyphs would not fit the one-cell frame, so ASCII stands in for them and the
  // inner area is still inset by one cell.
  EXPECT_EQ(draw_border_inner(wide_chunk, BorderKind::Double, {}), (render::Rect{1, 1, 1, 1}));
  EXPECT_EQ(row_symbols(wide, 0, 3), "+-+");
  EXPECT_EQ(row_symbols(wide, 1, 3), "| |");

  render::Buffer tiny(1, 5);
  render::Chunk tiny_chunk(tiny);
  // A column of width 1 leaves no interior, hence the empty rectangle. Without a border the whole
  // area is the interior.
  EXPECT_EQ(draw_border_inner(tiny_chunk, BorderKind::Plain, {}), (render::Rect{}));
  EXPECT_EQ(draw_border_inner(tiny_chunk, std::nullopt, {}), (render::Rect{0, 0, 1, 5}));
}

TEST(Drawing, Gauges) {
  struct Case {
    GaugeLook look;
    std::uint16_t n;
    double x;
    std::string expected;
  };
  // A line at 0.5 of 10 cells fills five, the fifth with a half-length head. Blocks at 0.55 cover
  // 5.5 cells, so the sixth is a half block. Squares round up: 0.3 * 4 = 1.2 fills two. Brackets
  // take two of the 12 cells and fall back to squares when only 2 are there. NaN draws an empty
  // gauge.
  const Case cases[] = {
      {GaugeLook::Line, 10, 0.5, "\u2501\u2501\u2501\u2501\u2578\u2500\u2500\u2500\u2500\u2500"},
      {GaugeLook::Line, 4, 0.0, "\u2500\u2500\u2500\u2500"},
      {GaugeLook::Line, 3, 1.0, "\u2501\u2501\u2501"},
      {GaugeLook::Blocks, 10, 0.55, "\u2588\u2588\u2588\u2588\u2588\u258C\u2591\u2591\u2591\u2591"},
      {GaugeLook::Blocks, 4, 0.5, "\u2588\u2588\u2591\u2591"},
      {GaugeLook::Squares, 4, 0.3, "\u25A0\u25A0\u25A1\u25A1"},
      {GaugeLook::Brackets, 2, 0.5, "\u25A0\u25A1"},
      {GaugeLook::Brackets, 12, 0.5, "[#####-----]"},
      {GaugeLook::Squares, 3, std::numeric_limits<double>::quiet_NaN(), "\u25A1\u25A1\u25A1"},
  };
  for (const Case& c : cases) {
    render::Buffer buf(c.n, 1);
    render::Chunk chunk(buf);
    draw_gauge(chunk, c.look, c.n, c.x, {}, {});
    EXPECT_EQ(row_symbols(buf, 0, c.n), c.expected) << static_cast<int>(c.look) << " " << c.x;
  }
  // The label takes the digits plus two cells, so 1234 needs 6; a hidden label takes none.
  EXPECT_EQ(gauge_label_width(0, true), 3);
  EXPECT_EQ(gauge_label_width(1234, true), 6);
  EXPECT_EQ(gauge_label_width(1234, false), 0);
}

TEST(Drawing, MarkdownLines) {
  struct Case {
    std::string text;
    std::optional<Color> fg;
    bool italic;
  };
  const render::Style given = render::Style().fg(Color::Green);
  // A heading needs a space after its marks: "##x" and a lone "#" keep the given green.
  const Case cases[] = {
      {"# Title", Color::rgb(0x7d, 0xd3, 0xfc), false},
      {"## Sub", Color::rgb(0x93, 0xc5, 0xfd), false},
      {"##x", Color::Green, false},
      {"#", Color::Green, false},
      {"- item", Color::rgb(0xe2, 0xe8, 0xf0), false},
      {"`code`", Color::rgb(0xc4, 0xb5, 0xfd), false},
      {"> quote", Color::rgb(0x94, 0xa3, 0xb8), true},
  };
  for (const Case& c : cases) {
    render::Buffer buf(20, 1);
    render::Chunk chunk(buf);
    style_markdown_line(chunk, c.text, given);
    const render::Style& s = buf.cell(0, 0).content.style;
    EXPECT_EQ(s.foreground(), c.fg) << c.text;
    EXPECT_EQ(s.attr && s.attr->has(render::Attribute::Italic), c.italic) << c.text;
  }
}

TEST(LayoutMath, ScrollAndScale) {
  // Arguments are offset, row and window height. Row 9 with height 4 needs offset 9 - 4 + 1 = 6,
  // row 7 is already inside 5 to 8, and a height of zero resets the offset.
  EXPECT_EQ(scroll_to_visible(5, 2, 4), 2u);
  EXPECT_EQ(scroll_to_visible(5, 9, 4), 6u);
  EXPECT_EQ(scroll_to_visible(5, 7, 4), 5u);
  EXPECT_EQ(scroll_to_visible(3, 3, 0), 0u);
  const render::Rect r{10, 10, 10, 4};
  // Code 1 halves the height and keeps the top edge. Code 3 halves both sides and centres them: x
  // is 10 + (10 - 5) / 2 = 12 in whole cells. Code 4 or none leaves the rectangle alone, and a
  // progress of 7.0 counts as 1.
  EXPECT_EQ(scale_rect_for_transition(r, 1, 0.5), (render::Rect{10, 10, 10, 2}));
  EXPECT_EQ(scale_rect_for_transition(r, 3, 0.5), (render::Rect{12, 11, 5, 2}));
  EXPECT_EQ(scale_rect_for_transition(r, 4, 0.5), r);
  EXPECT_EQ(scale_rect_for_transition(r, std::nullopt, 0.5), r);
  EXPECT_EQ(scale_rect_for_transition(r, 2, 7.0), r);
}

TEST(LayoutMath, TransitionProgressAndCanvasPoints) {
  std::vector<TimelineValue> stages = {{TimelineStep{}, 0.25, false}, {TimelineStep{}, 1.5, true}};
  // The stage number counts from one, so 1 reads the first entry. Stage 0 or an empty list uses
  // the last argument instead, and results are clamped to 0 to 1.
  EXPECT_EQ(transition_progress(stages, 1, 0.9), 0.25);
  EXPECT_EQ(transition_progress(stages, 2, 0.9), 1.0);
  EXPECT_EQ(transition_progress(stages, 0, -1.0), 0.0);
  EXPECT_EQ(transition_progress({}, 0, 1.0), 1.0);

  // A Braille cell is 2 by 4 dots, so 10 by 5 cells make 20 by 20 dots. The bottom cell's centre
  // is 17.5 dots from the top, and as y grows upwards that is 19 - 17.5 = 1.5.
  CanvasGeometry braille{10, 5, 0, std::nullopt};
  EXPECT_EQ(cell_to_canvas_point(braille, 10, 0), std::nullopt);
  auto p = cell_to_canvas_point(braille, 0, 4);
  ASSERT_TRUE(p.has_value());
  EXPECT_NEAR(p->first, 0.5, 1e-9);
  EXPECT_NEAR(p->second, 1.5, 1e-9);
  CanvasGeometry bounded{10, 5, 0, CanvasBounds{-1, -1, 2, 2}};
  auto q = cell_to_canvas_point(bounded, 0, 0);
  ASSERT_TRUE(q.has_value());
  EXPECT_NEAR(q->second, -1 + 2 * (17.5 / 19), 1e-9);
}

TEST(Fnv, KnownValues) {
  // Asserted at compile time, so the hash must stay usable in constant expressions.
  static_assert(fnv1a64("") == 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  // Parts are hashed as one run of bytes without a separator, so where one part ends leaves no
  // trace in the value.
  EXPECT_EQ(fnv1a64("ab"), fnv1a64("a", "b"));
}

}  // namespace
}  // namespace vantok::tui

namespace vantok::tui {
namespace {

TEST(Drawing, LogLines) {
  const Theme theme = Theme::dark();
  const std::vector<LogEntry> entries = {{"zero", 1}, {"one\x1b[31m", 4}, {"two is long", 2}, {"three", 9}};
  render::Buffer buf(8, 4);
  render::Chunk chunk(buf);
  // Scroll 1 skips "zero". The border leaves 6 by 2 cells, so longer lines are cut at six columns.
  draw_log_lines(chunk, LogLinesFrame{theme, true, 1}, BorderKind::Plain, std::nullopt, entries);
  EXPECT_EQ(row_symbols(buf, 0, 8), "\u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2510");
  EXPECT_EQ(row_symbols(buf, 1, 8), "\u2502one[31\u2502");  // the escape byte is zero-width and dropped
  EXPECT_EQ(row_symbols(buf, 2, 8), "\u2502two is\u2502");
  EXPECT_EQ(buf.cell(1, 1).content.style.foreground(), Color::rgb(0xfc, 0xa5, 0xa5));
  EXPECT_EQ(buf.cell(1, 1).content.style.background(), Color::rgb(0x18, 0x18, 0x1b));  // from `base`
  EXPECT_EQ(buf.cell(0, 0).content.style.foreground(), Color::rgb(0x93, 0xc5, 0xfd));  // border_focused

  render::Buffer far(6, 2);
  render::Chunk far_chunk(far);
  // A scroll of 99 stops at the last entry, not at the last full window, so the row below it stays
  // blank.
  draw_log_lines(far_chunk, LogLinesFrame{theme, false, 99}, std::nullopt, std::nullopt, entries);
  EXPECT_EQ(row_symbols(far, 0, 6), "three ");
  EXPECT_EQ(row_symbols(far, 1, 6), "      ");
}

// Given inks replace the dark-page ones kind by kind; errors stay bold.
TEST(Drawing, LogLinesTakeTheGivenInks) {
  const Theme theme = Theme::dark();
  const LogInks inks{TuiColor::rgb(1, 0, 0), TuiColor::rgb(2, 0, 0), TuiColor::rgb(3, 0, 0), TuiColor::rgb(4, 0, 0),
                     TuiColor::rgb(5, 0, 0)};
  // Levels 1 to 4 take the first four inks in order and level 0 the fifth, so row y expects red y
  // + 1. Level 4 is the one that stays bold.
  const std::vector<LogEntry> entries = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 0}};
  render::Buffer buf(1, 5);
  render::Chunk chunk(buf);
  draw_log_lines(chunk, LogLinesFrame{theme, false, 0}, std::nullopt, std::nullopt, entries, inks);
  for (std::uint16_t y = 0; y < 5; ++y) {
    EXPECT_EQ(buf.cell(0, y).content.style.foreground(), Color::rgb(static_cast<std::uint8_t>(y + 1), 0, 0)) << y;
  }
  const auto& attr = buf.cell(0, 3).content.style.attr;
  EXPECT_TRUE(attr && attr->has(render::Attribute::Bold));
}

}  // namespace
}  // namespace vantok::tui
