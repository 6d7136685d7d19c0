/*
 * Pins down the colour arithmetic first and then the cells built on it, so a failure in the
 * ColorModel tests often explains later ones. The encoder tests fill a DotSlots, call encode_cell
 * and compare the whole styled glyph, colours included. Slots count from the bottom left, two to a
 * row in braille and quadrant cells, while braille dot numbers start at the top left; the expected
 * code points follow from that mapping.
 */
#include <gtest/gtest.h>

#include "vantok/canvas/color.hpp"
#include "vantok/canvas/encoder.hpp"

namespace vantok::canvas {
namespace {

using render::ColorPair;
using render::Stylized;
using render::Symbol;

// Differs from the dot colours used below, so a result shows whether the canvas background or a
// dot colour was used.
const Color kBg = Color::rgb(9, 12, 20);

// Leaves the colours unset when both are absent, as the encoder does; an empty ColorPair here
// could make the comparison fail.
Stylized glyph(char32_t c, std::optional<Color> fg, std::optional<Color> bg) {
  Stylized s{Symbol::scalar(c), {}};
  if (fg || bg) s.style.colors = ColorPair{fg, bg};
  return s;
}

DotSlots all(Color c) {
  DotSlots d;
  d.fill(Dot::colored(c));
  return d;
}

// Indices 16 to 231 form a cube of six levels per channel: 110 - 16 = 94 = 2 * 36 + 3 * 6 + 4,
// which gives levels 2, 3, 4 or 135, 175, 215. From 232 on, greys rise by 10 from 8, so 244 is 8 +
// 12 * 10 = 128. Reset has no RGB value.
TEST(ColorModel, ResolvesTerminalColoursToRgb) {
  EXPECT_EQ(resolve_rgb(Color::Reset), std::nullopt);
  EXPECT_EQ(resolve_rgb(Color::DarkYellow), (render::Rgb{128, 128, 0}));
  EXPECT_EQ(resolve_rgb(Color::Grey), (render::Rgb{192, 192, 192}));
  EXPECT_EQ(resolve_rgb(Color::DarkGrey), (render::Rgb{128, 128, 128}));
  EXPECT_EQ(resolve_rgb(Color::ansi(3)), resolve_rgb(Color::DarkYellow));
  EXPECT_EQ(resolve_rgb(Color::ansi(8)), resolve_rgb(Color::DarkGrey));
  EXPECT_EQ(resolve_rgb(Color::ansi(15)), resolve_rgb(Color::White));
  EXPECT_EQ(resolve_rgb(Color::ansi(16)), (render::Rgb{0, 0, 0}));
  EXPECT_EQ(resolve_rgb(Color::ansi(196)), (render::Rgb{255, 0, 0}));
  EXPECT_EQ(resolve_rgb(Color::ansi(110)), (render::Rgb{135, 175, 215}));
  EXPECT_EQ(resolve_rgb(Color::ansi(232)), (render::Rgb{8, 8, 8}));
  EXPECT_EQ(resolve_rgb(Color::ansi(244)), (render::Rgb{128, 128, 128}));
  EXPECT_EQ(resolve_rgb(Color::ansi(255)), (render::Rgb{238, 238, 238}));
}

// Distance is the sum of squared channel differences, with no root taken. Reset is 1 away from a
// resolved colour such as Black, enough for clustering to tell them apart. The brightness weights
// add up to 10000, of which red has 2126.
TEST(ColorModel, DistanceAndBrightness) {
  EXPECT_EQ(color_distance(Color::Reset, Color::Reset), 0u);
  EXPECT_EQ(color_distance(Color::Reset, Color::Black), 1u);
  EXPECT_EQ(color_distance(Color::Red, Color::rgb(255, 0, 0)), 0u);
  EXPECT_EQ(color_distance(Color::Black, Color::White), 3u * 255 * 255);
  EXPECT_EQ(brightness(Color::White), 10000u * 255);
  EXPECT_EQ(brightness(Color::Reset), 0u);
  EXPECT_EQ(brightness(Color::rgb(1, 0, 0)), 2126u);
}

// Equal colours are returned as they are, which keeps a named colour named; differing ones are
// averaged per channel into RGB. The mean of 0 and 255 is 127.5 and becomes 128, while 2/3 becomes
// 1 and 1/3 becomes 0. One colour without an RGB value makes the first colour the result.
TEST(ColorModel, SummaryColour) {
  struct Case {
    const char* name;
    std::vector<Color> colors;
    std::optional<Color> expected;
  };
  const std::vector<Case> cases = {
      {"none", {}, std::nullopt},
      {"equal named stays named", {Color::Red, Color::Red}, Color::Red},
      {"named and rgb average", {Color::Red, Color::rgb(255, 0, 0)}, Color::rgb(255, 0, 0)},
      {"rounds half up", {Color::rgb(0, 0, 0), Color::rgb(255, 255, 255)}, Color::rgb(128, 128, 128)},
      {"rounds down below half", {Color::rgb(0, 0, 0), Color::rgb(0, 0, 1), Color::rgb(0, 0, 1)},
       Color::rgb(0, 0, 1)},
      {"third rounds down", {Color::rgb(1, 0, 0), Color::rgb(0, 0, 0), Color::rgb(0, 0, 0)}, Color::rgb(0, 0, 0)},
      {"unresolvable gives the first", {Color::Blue, Color::Reset}, Color::Blue},
      {"equal resets", {Color::Reset, Color::Reset}, Color::Reset},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summary_color(std::span<const Color>(c.colors)), c.expected) << c.name;
  }
}

TEST(BrailleEncoder, PartialAndEmptyCells) {
  DotSlots dots;
  EXPECT_EQ(encode_cell(PaintMode::Braille, dots, kBg), glyph(U' ', std::nullopt, kBg));
  EXPECT_EQ(encode_cell(PaintMode::Braille, dots, std::nullopt), glyph(U' ', std::nullopt, std::nullopt));

  // Slot 6 is the left dot of the top row, braille dot 1, hence U+2801.
  dots[6] = Dot::colored(Color::rgb(10, 20, 30));
  EXPECT_EQ(encode_cell(PaintMode::Braille, dots, kBg), glyph(U'\u2801', Color::rgb(10, 20, 30), kBg));

  // Dots without colour keep the cell's colours when written.
  DotSlots plain;
  plain[0] = Dot::plain();
  plain[1] = Dot::plain();
  // Slots 0 and 1 are the bottom row, dots 7 and 8, whose bits 0x40 and 0x80 add up to 0xC0.
  EXPECT_EQ(encode_cell(PaintMode::Braille, plain, std::nullopt), glyph(U'\u28C0', std::nullopt, std::nullopt));

  // A full cell with one plain dot is not clustered.
  DotSlots mixed = all(Color::White);
  mixed[3] = Dot::plain();
  EXPECT_EQ(encode_cell(PaintMode::Braille, mixed, kBg), glyph(U'\u28FF', Color::White, kBg));
}

TEST(BrailleEncoder, FullCellsCluster) {
  EXPECT_EQ(encode_cell(PaintMode::Braille, all(Color::Red), kBg), glyph(U'\u28FF', Color::Red, Color::Red));

  DotSlots same_rgb = all(Color::Red);
  // Red and its RGB equal are at distance 0, so there is no split. They still differ as values, so
  // the summary is their RGB mean and not the named colour.
  for (std::size_t i = 4; i < 8; ++i) same_rgb[i] = Dot::colored(Color::rgb(255, 0, 0));
  EXPECT_EQ(encode_cell(PaintMode::Braille, same_rgb, kBg),
            glyph(U'\u28FF', Color::rgb(255, 0, 0), Color::rgb(255, 0, 0)));

  // Left column White, right column Black: dots 1, 2, 3 and 7 lit.
  DotSlots columns;
  for (std::size_t i = 0; i < 8; ++i) columns[i] = Dot::colored(i % 2 == 0 ? Color::White : Color::Black);
  EXPECT_EQ(encode_cell(PaintMode::Braille, columns, kBg), glyph(U'\u2847', Color::White, Color::Black));

}

TEST(BrailleEncoder, ClusteringTables) {
  struct Case {
    const char* name;
    std::array<Color, 8> dots;
    char32_t glyph;
    Color fg;
    Color bg;
  };
  const Color k = Color::Black, w = Color::White;
  // Despite its letter, g holds a blue, the darker colour in the red and blue case.
  const Color r = Color::rgb(200, 0, 0), g = Color::rgb(0, 0, 100);
  const Color dark = Color::rgb(10, 10, 10), darker = Color::rgb(0, 0, 0);
  // Dots are listed in slot order, bottom row first, so the last two entries are the top row. In
  // the case with one black dot, slot 7 is braille dot 4, and 0xFF - 0x08 gives 0xF7.
  const std::vector<Case> cases = {
      {"top row white", {k, k, k, k, k, k, w, w}, U'\u2809', w, k},
      {"bottom row white", {w, w, k, k, k, k, k, k}, U'\u28C0', w, k},
      {"one black dot", {w, w, w, w, w, w, w, k}, U'\u28F7', w, k},
      // Two near-black dots join the black group, whose centre is their
      // rounded mean; the brighter red group is the foreground.
      {"mean of a group", {r, r, r, r, r, r, dark, darker}, U'\u28F6', r, Color::rgb(5, 5, 5)},
      {"red and blue", {r, g, r, g, r, g, r, g}, U'\u2847', r, g},
  };
  for (const auto& c : cases) {
    DotSlots dots;
    for (std::size_t i = 0; i < 8; ++i) dots[i] = Dot::colored(c.dots[i]);
    EXPECT_EQ(encode_cell(PaintMode::Braille, dots, kBg), glyph(c.glyph, c.fg, c.bg)) << c.name;
  }
}

TEST(BrailleEncoder, EqualBrightnessMakesSecondSeedTheForeground) {
  // Reset resolves to nothing: brightness 0 like Black, distance 1 to it.
  DotSlots dots;
  // Each Reset and Black pair is at distance 1, so the seeds are the first such pair, slots 0 and
  // 4. If the tie in brightness went the other way, the colours would swap and the lower four
  // slots would light up instead.
  for (std::size_t i = 0; i < 8; ++i) dots[i] = Dot::colored(i < 4 ? Color::Reset : Color::Black);
  // Seeds: dot 0 (Reset) is A, dot 4 (Black) is B; equal brightness, B wins.
  const auto out = encode_cell(PaintMode::Braille, dots, kBg);
  EXPECT_EQ(out.style.foreground(), Color::Black);
  EXPECT_EQ(out.style.background(), Color::Reset);
  // Slots 4..7 lit: dots 2, 5, 1, 4.
  EXPECT_EQ(out.symbol, Symbol::scalar(U'\u281B'));
}

TEST(QuadrantEncoder, Cells) {
  DotSlots dots;
  dots[0] = Dot::colored(Color::Red);
  dots[1] = Dot::colored(Color::rgb(255, 0, 0));
  // The bottom two slots give mask 3, the lower half block. Mixing named and RGB red yields the
  // RGB form.
  EXPECT_EQ(encode_cell(PaintMode::Quadrant, dots, kBg), glyph(U'\u2584', Color::rgb(255, 0, 0), kBg));

  DotSlots full;
  for (std::size_t i = 0; i < 4; ++i) full[i] = Dot::colored(Color::Blue);
  full[7] = Dot::colored(Color::White);  // slots beyond the mode are ignored
  EXPECT_EQ(encode_cell(PaintMode::Quadrant, full, kBg), glyph(U'\u2588', Color::Blue, Color::Blue));

  DotSlots diagonal;
  diagonal[0] = Dot::colored(Color::White);
  diagonal[1] = Dot::colored(Color::Black);
  diagonal[2] = Dot::colored(Color::Black);
  diagonal[3] = Dot::colored(Color::White);
  // White fills slots 0 and 3, so the mask is 1 + 8 = 9, the rising diagonal.
  EXPECT_EQ(encode_cell(PaintMode::Quadrant, diagonal, kBg), glyph(U'\u259E', Color::White, Color::Black));
  EXPECT_EQ(encode_cell(PaintMode::Quadrant, DotSlots{}, std::nullopt), glyph(U' ', std::nullopt, std::nullopt));
}

// Covers each pairing of empty, plain and coloured halves. Where just one half is coloured and the
// other plain, the plain half is the glyph and the colour moves to the background, so kBg is not
// used.
TEST(HalfBlockEncoder, Table) {
  const Dot none{};
  const Dot plain = Dot::plain();
  const Dot red = Dot::colored(Color::Red);
  const Dot blue = Dot::colored(Color::Blue);
  struct Case {
    Dot bottom, top;
    Stylized expected;
  };
  const std::vector<Case> cases = {
      {none, none, glyph(U' ', std::nullopt, kBg)},
      {none, red, glyph(U'\u2580', Color::Red, kBg)},
      {none, plain, glyph(U'\u2580', std::nullopt, kBg)},
      {red, none, glyph(U'\u2584', Color::Red, kBg)},
      {plain, plain, glyph(U'\u2588', std::nullopt, kBg)},
      {plain, red, glyph(U'\u2584', std::nullopt, Color::Red)},
      {red, plain, glyph(U'\u2580', std::nullopt, Color::Red)},
      {blue, blue, glyph(U'\u2588', Color::Blue, Color::Blue)},
      {blue, red, glyph(U'\u2580', Color::Red, Color::Blue)},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    DotSlots dots;
    dots[0] = cases[i].bottom;
    dots[1] = cases[i].top;
    EXPECT_EQ(encode_cell(PaintMode::HalfBlock, dots, kBg), cases[i].expected) << "case " << i;
  }
  DotSlots plain_only;
  plain_only[0] = plain;
  // A single plain dot without a canvas background leaves both colours unset.
  EXPECT_EQ(encode_cell(PaintMode::HalfBlock, plain_only, std::nullopt), glyph(U'\u2584', std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace vantok::canvas
