/*
 * Checks with literal values how a size spec becomes a hint, how a hint is measured against the
 * available space, and how track sizes and gaps add up in 16 bits.
 */
#include <vector>

#include <gtest/gtest.h>

#include "vantok/tui/size.hpp"

namespace vantok::tui {
namespace {

using A = AxisLimit;

TEST(SizeHint, FromSpec) {
  SizeHint fixed = SizeHint::from_spec({std::nullopt, 10, std::nullopt, 10, 1});
  EXPECT_EQ(fixed, (SizeHint{10, 10, std::nullopt, std::nullopt, 0.0F, 1.0F, 10, 1}));

  SizeHint bounded = SizeHint::from_spec({2.5F, 10, std::nullopt, 8, 0});
  // The width comes from the upper limit 10, not from the content's 8. As the two differ, the
  // width is not fixed.
  EXPECT_EQ(bounded.width, 10);
  EXPECT_EQ(bounded.fixed_width, std::nullopt);
  EXPECT_EQ(bounded.grow, 2.5F);
}

TEST(SizeHint, DefaultMeasure) {
  struct Case {
    SizeSpec spec;
    AvailableSize available;
    MeasuredSize expected;
  };
  const SizeSpec fill = SizeSpec::fill();
  const SizeSpec upper_below_content{std::nullopt, 10, std::nullopt, 20, 0};
  const SizeSpec tall{std::nullopt, std::nullopt, 30, 1, 30};
  const SizeSpec button{std::nullopt, 10, 1, 10, 1};
  // Only an exact limit stretches a size, and then within the spec's own limits: 7 widens `tall`
  // from 1 to 7, while 80 leaves `button` at 10. Too little space does not shrink below the
  // content, so exactly 5 rows still give 30.
  const Case cases[] = {
      {fill, {A::unbounded(), A::unbounded()}, {0, 0}},
      {fill, {A::at_most(40), A::at_most(40)}, {0, 0}},
      {fill, {A::exactly(40), A::exactly(40)}, {40, 40}},
      {upper_below_content, {A::unbounded(), A::unbounded()}, {10, 0}},
      {upper_below_content, {A::exactly(50), A::at_most(3)}, {10, 0}},
      {tall, {A::unbounded(), A::exactly(5)}, {1, 30}},
      {tall, {A::at_most(0), A::at_most(100)}, {1, 30}},
      {tall, {A::exactly(7), A::unbounded()}, {7, 30}},
      {tall, {A::exactly(0), A::unbounded()}, {1, 30}},
      {button, {A::exactly(80), A::exactly(24)}, {10, 1}},
      {button, {A::at_most(3), A::unbounded()}, {10, 1}},
  };
  for (const Case& c : cases) {
    MeasuredSize got = measure_hint(SizeHint::from_spec(c.spec), c.available);
    EXPECT_EQ(got, c.expected) << got.width << "x" << got.height;
  }
}

TEST(SizeHint, SaturatingTrackSum) {
  struct Case {
    std::vector<std::uint16_t> sizes;
    std::uint16_t gap;
    std::uint16_t expected;
  };
  // Gaps count between tracks only: 5 + 5 + 5 + 2 * 2 = 19. Four tracks with gaps of 30000 need
  // 90040, which would wrap to 24504 without saturation.
  const Case cases[] = {
      {{}, 3, 0}, {{5}, 3, 5}, {{5, 5, 5}, 2, 19}, {{65535, 1}, 0, 65535}, {{1, 1}, 65535, 65535},
      {{10, 10, 10, 10}, 30000, 65535},
  };
  for (const Case& c : cases) EXPECT_EQ(saturating_track_sum(c.sizes, c.gap), c.expected);
}

}  // namespace
}  // namespace vantok::tui
