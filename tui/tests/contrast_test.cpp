// Contrast ratios as the accessibility guidelines compute them, checked
// against values they publish or that follow from the formula's ends.

#include <gtest/gtest.h>

#include "vantok/tui/contrast.hpp"

namespace vantok::tui {
namespace {

TEST(Contrast, RatiosOfKnownPairs) {
  struct Case {
    render::Rgb a, b;
    double ratio;
  };
  const Case cases[] = {
      {{0, 0, 0}, {255, 255, 255}, 21.0},
      {{255, 255, 255}, {0, 0, 0}, 21.0},  // either colour may be the text
      {{0x24, 0x28, 0x3b}, {0x24, 0x28, 0x3b}, 1.0},
      {{0x76, 0x76, 0x76}, {255, 255, 255}, 4.54},  // the lightest grey readable on white
      {{0x77, 0x77, 0x77}, {255, 255, 255}, 4.48},  // one step lighter: not readable
      {{255, 0, 0}, {255, 255, 255}, 4.0},
      {{0x41, 0x48, 0x68}, {0x24, 0x28, 0x3b}, 1.63},
      // Green weighs most, blue least.
      {{0, 255, 0}, {0, 0, 0}, 15.3},
      {{0, 0, 255}, {0, 0, 0}, 2.44},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(contrast_ratio(c.a, c.b), c.ratio, 0.01) << int(c.a.r) << "," << int(c.a.g) << "," << int(c.a.b);
  }
  EXPECT_DOUBLE_EQ(relative_luminance({0, 0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(relative_luminance({255, 255, 255}), 1.0);
}

}  // namespace
}  // namespace vantok::tui
