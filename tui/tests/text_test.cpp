/*
 * Checks the text functions for measuring, wrapping, slicing and finding offsets, mostly with
 * tables of inputs and expected results. Two units run through the cases and must not be mixed:
 * widths and columns count terminal cells, while offsets count UTF-8 bytes. A wide character is
 * two cells but three bytes, and a letter with a combining accent is one cell and also three
 * bytes.
 */
#include <gtest/gtest.h>

#include "vantok/tui/text.hpp"

namespace vantok::tui::text {
namespace {

// With these metrics the tab stops lie every four columns, as the tab cases show.
const TextMetrics kDefault{};
const std::string kWide = "\u4e16";        // one double-width character
const std::string kCombined = "e\u0301";   // e + combining acute: one grapheme, one column

using Lines = std::vector<std::string>;

// Sizes are width, then line count. Empty text has no lines, but a single line break already makes
// two. In "a\tb" the tab runs to column 4, so b ends at 5; with a tab override of 8 it ends at 9.
// Widths stop at 65535.
TEST(TuiText, Measure) {
  struct Case {
    std::string text;
    TabOverride tab;
    TextSize expected;
  };
  const Case cases[] = {
      {"", {}, {0, 0}},
      {"\n", {}, {0, 2}},
      {"a\n", {}, {1, 2}},
      {"ab\r\ncd", {}, {2, 2}},
      {std::string(70000, 'x'), {}, {65535, 1}},
      {"a\tb", {}, {5, 1}},
      {"a\tb", 8, {9, 1}},
      {kWide + kCombined, {}, {3, 1}},
  };
  // The cut keeps the 70000-character case from flooding the failure message.
  for (const Case& c : cases) EXPECT_EQ(measure(c.text, c.tab, kDefault), c.expected) << c.text.substr(0, 10);
}

// Word mode shrinks a run of spaces to one, so "alpha bravo" needs 11 columns and splits at 10. A
// word longer than the line is broken, and its rest shares a line with the next word. Char mode
// places a wide character alone even when the width is 1. A width of 0 gives no lines in both
// modes, while Off ignores the width.
TEST(TuiText, Wrap) {
  struct Case {
    std::string text;
    WrapMode mode;
    std::uint16_t width;
    Lines expected;
  };
  const Case cases[] = {
      {"", WrapMode::Word, 10, {}},
      {"alpha   bravo    charl", WrapMode::Word, 10, {"alpha", "bravo", "charl"}},
      {"alpha   bravo    charl", WrapMode::Word, 11, {"alpha bravo", "charl"}},
      {"abcdefgh i", WrapMode::Word, 6, {"abcdef", "gh i"}},
      // A selector after the space joins it into one cluster, as wide as the
      // space: terminals widen only a pictograph or a keycap base.
      {"ab \uFE0F", WrapMode::Word, 3, {"ab \uFE0F"}},
      {"ab \uFE0F", WrapMode::Word, 2, {"ab", "\uFE0F"}},
      {"a \uFE0F", WrapMode::Word, 3, {"a \uFE0F"}},
      {"   ", WrapMode::Word, 6, {""}},
      {"  lead trail  ", WrapMode::Word, 20, {"lead trail"}},
      {"a\n", WrapMode::Off, 0, {"a", ""}},
      {"a\tb\r\nc", WrapMode::Off, 1, {"a   b", "c"}},
      {kWide, WrapMode::Char, 1, {kWide}},
      {"ab" + kWide + "c", WrapMode::Char, 3, {"ab", kWide + "c"}},
      {kCombined + kCombined + kCombined, WrapMode::Char, 2, {kCombined + kCombined, kCombined}},
      {"x\n\ny", WrapMode::Char, 4, {"x", "", "y"}},
      {"abc", WrapMode::Word, 0, {}},
      {"abc", WrapMode::Char, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap(c.text, {}, c.mode, c.width, kDefault), c.expected) << c.text;
}

// The result is the widest piece that the mode cannot break: a word, a grapheme or a whole line.
// Blanks alone count as 0 in word mode.
TEST(TuiText, MinWrapWidth) {
  EXPECT_EQ(min_wrap_width("a abc ab", {}, WrapMode::Word, kDefault), 3);
  EXPECT_EQ(min_wrap_width("ab" + kWide, {}, WrapMode::Char, kDefault), 2);
  EXPECT_EQ(min_wrap_width("ab\ncdef", {}, WrapMode::Off, kDefault), 4);
  EXPECT_EQ(min_wrap_width("", {}, WrapMode::Char, kDefault), 0);
  EXPECT_EQ(min_wrap_width("   ", {}, WrapMode::Word, kDefault), 0);
}

TEST(TuiText, SliceColumns) {
  struct Case {
    std::string text;
    std::uint64_t start, width;
    std::string expected;
  };
  const std::string awb = "a" + kWide + "b";
  // A wide character cut by either edge leaves a space for its visible half, which keeps the
  // columns aligned. The largest width with start 1 must not wrap around when the two are added.
  // The control case uses two literals because \x01b would read as one hex escape.
  const Case cases[] = {
      {awb, 2, 2, " b"},
      {awb, 0, 2, "a "},
      {awb, 1, 2, kWide},
      {awb, 0, 100, awb},
      {"a\tb", 0, 3, "a  "},
      {"a\x01" "b", 0, 5, "ab"},  // zero-width control dropped
      {kCombined + "x", 0, 1, kCombined},
      {"abc", 5, 3, ""},
      {"abc", 1, std::numeric_limits<std::uint64_t>::max(), "bc"},
  };
  for (const Case& c : cases) EXPECT_EQ(slice_columns(c.text, kDefault, c.start, c.width), c.expected) << c.text;
  EXPECT_EQ(expand_tabs("\tx", kDefault), "    x");
}

TEST(TuiText, CharWrapRanges) {
  // A row holds the start byte, the exclusive end byte and the width. A line break belongs to no
  // row, so the second row below starts at 3. Unlike wrap, empty text gives one empty row.
  EXPECT_EQ(char_wrap_ranges("abcde", kDefault, 2), (std::vector<WrapRow>{{0, 2, 2}, {2, 4, 2}, {4, 5, 1}}));
  EXPECT_EQ(char_wrap_ranges("ab\ncd", kDefault, 5), (std::vector<WrapRow>{{0, 2, 2}, {3, 5, 2}}));
  EXPECT_EQ(char_wrap_ranges("", kDefault, 5), (std::vector<WrapRow>{{0, 0, 0}}));
  EXPECT_TRUE(char_wrap_ranges("abc", kDefault, 0).empty());
}

TEST(TuiText, OffsetAt) {
  struct Case {
    std::string text;
    std::size_t line, column, expected;
  };
  const Case cases[] = {
      {"ab\ncd", 1, 1, 4}, {"ab\ncd", 1, 9, 5}, {"ab\ncd", 5, 0, 5}, {"ab\ncd", 0, 5, 2},
      {kWide + "x", 0, 1, 0},  // inside the wide character: its start
      {kWide + "x", 0, 2, 3},
      {kCombined + "x", 0, 1, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(offset_at(c.text, kDefault, c.line, c.column), c.expected) << c.text;
}

// Floor and ceil keep an offset that is already a boundary, while next and prev move off it until
// the text ends. Offset 2 lies inside the accented letter, hence 1 and 4. Offset 99 is treated as
// the end, 7.
TEST(TuiText, GraphemeBoundaries) {
  const std::string s = "a" + kCombined + kWide;  // offsets 0, 1, 4, end 7
  struct Case {
    std::size_t offset, floor, ceil, next, prev;
  };
  const Case cases[] = {
      {0, 0, 0, 1, 0}, {1, 1, 1, 4, 0}, {2, 1, 4, 4, 1}, {5, 4, 7, 7, 4}, {7, 7, 7, 7, 4}, {99, 7, 7, 7, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(floor_grapheme(s, c.offset), c.floor) << c.offset;
    EXPECT_EQ(ceil_grapheme(s, c.offset), c.ceil) << c.offset;
    EXPECT_EQ(next_grapheme(s, c.offset), c.next) << c.offset;
    EXPECT_EQ(prev_grapheme(s, c.offset), c.prev) << c.offset;
  }
}

TEST(TuiText, LineWidths) {
  EXPECT_EQ(max_line_width("ab\n" + kWide + kWide + "x\n", kDefault), 5);
  // The 64-bit variant returns the true width where the 16-bit one stops at 65535.
  EXPECT_EQ(max_line_width_u64(std::string(70000, 'x'), kDefault), 70000u);
  EXPECT_EQ(max_line_width(std::string(70000, 'x'), kDefault), 65535);
  const std::vector<std::string> lines = {"a", kWide + kWide, ""};
  EXPECT_EQ(max_width(lines, kDefault), 4);
  EXPECT_EQ(max_width({}, kDefault), 0);
  EXPECT_EQ(width_u16("\u00a1", TextMetrics{4, true}), 2);  // ambiguous width in East-Asian mode
}

}  // namespace
}  // namespace vantok::tui::text
