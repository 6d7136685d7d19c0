/*
 * Checks three helpers behind selectable lists with literal inputs: the ordered key set, the wheel
 * step that moves a window and its selection together, and the text match that scores a query.
 * They share no state here, and the wheel and match tests are tables where an empty optional means
 * no move or no match.
 */
#include <gtest/gtest.h>

#include "vantok/tui/layout/wheel_step.hpp"
#include "vantok/tui/widgets/collections/selection.hpp"
#include "vantok/tui/widgets/controls/select.hpp"

namespace vantok::tui {
namespace {

std::vector<std::string> keys(const SelectionSet& s) { return {s.keys().begin(), s.keys().end()}; }

TEST(SelectionSet, ToggleReplaceSelectOnly) {
  SelectionSet s;
  s.replace({"a", "b", "c"});
  // The result of toggle is the new state of the key: false once removed, true once added. An
  // added key goes to the end, so b does not return to its old place.
  EXPECT_FALSE(s.toggle("b"));
  EXPECT_EQ(keys(s), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(s.toggle("b"));
  EXPECT_EQ(keys(s), (std::vector<std::string>{"a", "c", "b"}));
  // A repeated key keeps its first position.
  s.replace({"b", "a", "b"});
  EXPECT_EQ(keys(s), (std::vector<std::string>{"b", "a"}));
  s.select_only("z");
  EXPECT_EQ(keys(s), (std::vector<std::string>{"z"}));
  s.select_only("a");
  EXPECT_TRUE(s.contains("a"));
  EXPECT_FALSE(s.contains("A"));
}

TEST(WheelStep, WindowCarriesTheSelection) {
  const auto all = [](std::size_t) { return true; };
  struct Case {
    std::size_t offset, selected, total, visible;
    std::int64_t delta;
    std::optional<WheelResult> expected;
  };
  // With offset 0 and selection 50 the window first moves to 41, the least that shows row 50 among
  // 10, and then by 3 to 44.
  const Case cases[] = {
      {0, 2, 100, 10, 3, WheelResult{3, 3}},    // sticks to the new first row
      {0, 6, 100, 10, 3, WheelResult{3, 6}},    // stays inside the window
      {90, 95, 100, 10, 3, std::nullopt},       // already the last window
      {0, 5, 100, 10, -3, std::nullopt},        // already the first window
      {0, 50, 100, 10, 3, WheelResult{44, 50}}, // base offset follows the selection first
      {0, 2, 5, 10, 3, std::nullopt},           // everything fits
      {0, 0, 0, 10, 3, std::nullopt},
      {0, 0, 10, 0, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wheel_step(c.offset, c.selected, c.total, c.visible, c.delta, all), c.expected)
        << c.offset << " " << c.selected << " " << c.delta;
  }
  // Nearest selectable row; on equal distance the one above.
  EXPECT_EQ(wheel_step(0, 2, 100, 10, 3, [](std::size_t i) { return i == 4 || i == 6 || i == 0; }),
            (WheelResult{3, 4}));
  // Row 2 is selectable but above the new window 3 to 12, so the step is refused.
  EXPECT_EQ(wheel_step(0, 0, 100, 10, 3, [](std::size_t i) { return i == 2; }), std::nullopt);
  EXPECT_EQ(wheel_step(0, 4, 100, 5, 2, [](std::size_t i) { return i == 3 || i == 5; }), (WheelResult{2, 3}));
}

TEST(MatchText, FuzzyAndExactScores) {
  struct Case {
    std::string_view text, query;
    bool fuzzy;
    std::optional<std::size_t> score;
  };
  // The score counts the characters skipped up to the last match, leading ones included: c, f, w
  // sit at 0, 13 and 16, which gives 16 - 2 = 14. An exact match scores its start position.
  const Case cases[] = {
      {"Run selected flow", "rn", true, 1},
      {"Create a new flow", "cfw", true, 14},
      {"Create a new flow", "xyz", true, std::nullopt},
      {"Run selected flow", "flow", false, 13},
      {"bab", "ab", true, 1},
      {"Run selected flow", "  RN ", true, 1},
      {"anything", "   ", true, 0},
      {"anything", "", false, 0},
      {"Run selected flow", "nur", false, std::nullopt},
      {"\u00c9T\u00c9", "\u00e9t", false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select::match_text(c.text, c.query, c.fuzzy), c.score) << c.text << " / " << c.query;
  }
}

}  // namespace
}  // namespace vantok::tui
