/*
 * Checks the value types a screen cell is built from: rectangles, symbols with their display
 * width, styles, colours, whole cells and their debug text. A text's first grapheme becomes a
 * symbol, a style is added to make a Stylized, and a Cell holds that as its content beside a
 * column count. Much of the checking is about equality, since absent and empty parts must stay
 * distinct while separately allocated text with the same content must compare equal.
 */
#include "vantok/render/cell.hpp"

#include <gtest/gtest.h>

#include "vantok/render/geometry.hpp"

namespace vantok::render {
namespace {

// An intersection without area is reported as nullopt and not as a zero-sized Rect, which covers
// touching edges and empty inputs alike. In the fourth case 65530 + 10 does not fit 16 bits, so
// both right edges stop at 65535 and the overlap from 65534 is one column wide.
TEST(Rect, Intersection) {
  struct Case {
    Rect a, b;
    std::optional<Rect> expected;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, Rect{5, 5, 5, 5}},
      {{0, 0, 5, 5}, {5, 0, 5, 5}, std::nullopt},  // touching edges
      {{2, 2, 0, 4}, {0, 0, 10, 10}, std::nullopt},
      {{65530, 0, 10, 1}, {65534, 0, 5, 1}, Rect{65534, 0, 1, 1}},  // saturated right edges
      {{3, 3, 2, 2}, {0, 0, 10, 10}, Rect{3, 3, 2, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.intersection(c.b), c.expected) << fmt::format("{} ∩ {}", c.a, c.b);
  }
}

TEST(Stylized, FromTextTakesTheFirstGrapheme) {
  EXPECT_TRUE(Stylized::from_text("").symbol.is_empty());
  EXPECT_EQ(Stylized::from_text("ab").symbol, Symbol::scalar(U'a'));
  // The letter e and the combining accent U+0301 form one grapheme of two code points, so the
  // symbol has to be a cluster; the x behind it is dropped.
  auto cluster = Stylized::from_text("e\u0301x");
  ASSERT_TRUE(cluster.symbol.is_cluster());
  EXPECT_EQ(cluster.symbol.as_cluster().view(), "e\u0301");
  // Invalid UTF-8 from outside never reaches a cell as raw bytes.
  EXPECT_EQ(Stylized::from_text("\xff").symbol, Symbol::scalar(0xFFFD));
  EXPECT_EQ(Stylized::from_text("e\u0301\xff").symbol.text(), "e\u0301");
}

TEST(Stylized, WidthsAndText) {
  auto tab = Stylized::from_char(U'\t');
  // With tab stops every 4 columns, a tab at column 5 reaches to column 8 and so takes 3 columns.
  // Asked without a column, the tab has the full 4.
  EXPECT_EQ(tab.width_at(4, false, 5), 3u);
  EXPECT_EQ(tab.width(), 4u);
  EXPECT_EQ(Stylized::from_text("").width(), 0u);
  EXPECT_EQ(Stylized::from_char(U'\n').width(), 0u);
  EXPECT_EQ(Stylized::from_char(U'\u4E00').width(), 2u);
  EXPECT_EQ(Stylized::from_char(U'\u0085').width(), 0u);
  EXPECT_EQ(Stylized::from_char(U'\u00e9').symbol_text(), "\xC3\xA9");
  // A default cell holds a space of width 1, unlike the empty symbol above with its width of 0.
  Cell blank;
  EXPECT_EQ(blank.content.symbol_text(), " ");
  EXPECT_EQ(blank.content.width(), 1u);
}

TEST(Style, AbsentAndEmptyAttributesDiffer) {
  Style absent;
  Style empty{std::nullopt, Attributes{}};
  EXPECT_NE(absent, empty);
  Cell a, b;
  b.content.style = empty;
  EXPECT_NE(a, b);
  // An absent colour pair and a pair with both sides absent are different values too.
  EXPECT_NE(Style{}, (Style{ColorPair{}, std::nullopt}));
}

TEST(Style, MergingKeepsWhatTheNewStyleLeavesOut) {
  Style old = Style{}.fg(Color::Red).bg(Color::Blue).attribute(Attribute::Bold);
  EXPECT_EQ(Style{}.merged_over(old), old);
  EXPECT_EQ(Style{}.fg(Color::Green).merged_over(old), Style{}.fg(Color::Green).bg(Color::Blue).attribute(Attribute::Bold));
  // A present but empty attribute set overrides the old one and so clears Bold, while the absent
  // colour pair leaves the old colours alone.
  Style cleared = Style{std::nullopt, Attributes{}}.merged_over(old);
  EXPECT_EQ(cleared.attr, Attributes{});
  EXPECT_EQ(cleared.colors, old.colors);
  EXPECT_EQ((Style{ColorPair{}, std::nullopt}).merged_over(old).colors, old.colors);
}

// Each case against the rule spelt out: present parts win, absent parts
// keep what lies under; the cheap exits must agree with it.
TEST(Style, MergingAgreesWithTheRuleForEveryShape) {
  const std::vector<Style> shapes = {
      Style{},
      Style{}.fg(Color::Red),
      Style{}.bg(Color::rgb(1, 2, 3)),
      Style{}.fg(Color::Red).bg(Color::rgb(1, 2, 3)),
      Style{}.fg(Color::Green).bg(Color::Blue).attribute(Attribute::Bold),
      Style{}.attribute(Attribute::Italic),
      Style{std::nullopt, Attributes{}},
      Style{ColorPair{}, std::nullopt},
  };
  for (const Style& over : shapes) {
    for (const Style& under : shapes) {
      // The expected style is worked out without merged_over, for all 64 ordered pairs of the 8
      // shapes, including each shape over itself.
      Style want;
      want.attr = over.attr ? over.attr : under.attr;
      if (over.colors || under.colors) {
        const ColorPair o = over.colors.value_or(ColorPair{});
        const ColorPair u = under.colors.value_or(ColorPair{});
        // The sides are mixed one by one only if both pairs are present; otherwise the present
        // pair is taken whole. ColorPair{} over a style without colours must therefore stay a
        // present, empty pair and not turn into nullopt.
        want.colors = over.colors && under.colors
                          ? ColorPair{o.foreground ? o.foreground : u.foreground,
                                      o.background ? o.background : u.background}
                          : (over.colors ? over.colors : under.colors);
      }
      EXPECT_EQ(over.merged_over(under), want) << debug_string(over) << " over " << debug_string(under);
    }
  }
}

TEST(Color, EqualityComparesPayloadOnlyWhereThereIsOne) {
  EXPECT_EQ(Color::rgb(1, 2, 3), Color::rgb(1, 2, 3));
  EXPECT_NE(Color::rgb(1, 2, 3), Color::rgb(1, 2, 4));
  EXPECT_NE(Color::ansi(9), Color::Red);
  EXPECT_EQ(Attributes(Attribute::Bold).bits(), 4u);
}

TEST(Cell, ClusterTextIsSharedAndComparedByContent) {
  auto a = Stylized::from_text("e\u0301");
  auto copy = a;
  // Copying shares the text storage, so both copies report one identity. A cluster built
  // separately has another identity, which is why equality has to look at the content.
  EXPECT_EQ(a.symbol.as_cluster().identity(), copy.symbol.as_cluster().identity());
  auto separate = Stylized::from_text("e\u0301");
  EXPECT_NE(a.symbol.as_cluster().identity(), separate.symbol.as_cluster().identity());
  EXPECT_EQ(a, separate);
  std::vector<Cell> x(3), y(3);
  EXPECT_TRUE(Cell::slices_equal(x, y));
  // The column count is part of a cell's value: with equal content, this difference in the last
  // cell is enough to make the slices unequal.
  y[2].columns = 2;
  EXPECT_FALSE(Cell::slices_equal(x, y));
}

TEST(DebugForms, ReadAsStructures) {
  EXPECT_EQ(fmt::format("{}", Position{3, 4}), "Position { x: 3, y: 4 }");
  EXPECT_EQ(debug_string(Symbol::scalar(U'a')), "Scalar('a')");
  EXPECT_EQ(debug_string(Symbol::scalar(U'\x1b')), "Scalar('\\u{1b}')");
  EXPECT_EQ(debug_string(Symbol::empty()), "Empty");
  EXPECT_EQ(debug_string(Stylized::from_text("e\u0301").symbol), "Cluster(\"e\u0301\")");
  EXPECT_EQ(debug_string(Style{}.fg(Color::rgb(1, 2, 3))),
            "Style { colors: Some(Colors { foreground: Some(Rgb { r: 1, g: 2, b: 3 }), background: None }), attr: None }");
}

}  // namespace
}  // namespace vantok::render
