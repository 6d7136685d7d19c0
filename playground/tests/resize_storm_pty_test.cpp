// The turning grid, the doctor and the voxel through a storm of window
// sizes (1 x 1 to 65535 x 65535, a hundred a second): each keeps running,
// draws itself again once the window settles, and ends on its quit key with
// the terminal's modes restored. How soon after the key is a figure of
// resize_storm_bench (twenty runs each), not asserted here.

#include <gtest/gtest.h>

#include <string>

#include "vantok/test_support/resize_storm.hpp"

namespace vantok::playground {
namespace {

using test_support::StormProgram;

const StormProgram kStormed[] = {
    {{VANTOK_EXECUTABLE, "draw", "--grid"}, "Panel 4", "\x1b"},
    {{VANTOK_EXECUTABLE, "doctor"}, "VANTOK DOCTOR", "q"},
    {{VANTOK_EXECUTABLE, "voxel"}, "V O X E L", "q"},
};

TEST(ResizeStormOnPty, EachExperienceOutlivesTheStormAndEndsOnItsKey) {
  const std::vector<winsize> sizes = test_support::storm_sizes(100);
  for (const StormProgram& program : kStormed) {
    SCOPED_TRACE(program.argv[1]);
    const test_support::StormOutcome o = test_support::run_storm(program, sizes);
    ASSERT_TRUE(o.first_drawn) << o.output.substr(0, 400);
    EXPECT_TRUE(o.drawn_after) << "not drawn again once the window settled";
    ASSERT_TRUE(o.status.has_value()) << "still running after its quit key";
    EXPECT_EQ(*o.status, 0) << o.output.substr(o.output.size() > 600 ? o.output.size() - 600 : 0);
    EXPECT_TRUE(o.modes_restored);
  }
}

}  // namespace
}  // namespace vantok::playground
