// The turning grid, the doctor, the voxel and the clockwork through a storm
// of window sizes (1 x 1 to 65535 x 65535, a hundred a second): each keeps
// running, draws itself again once the window settles, never allocates for
// more than the largest window it draws, and ends on its quit key with the
// terminal's modes restored. How soon after the key is a figure of
// resize_storm_bench (twenty runs each), not asserted here.

#include <gtest/gtest.h>

#include <string>

#include "vantok/test_support/resize_storm.hpp"

namespace vantok::playground {
namespace {

// The grid's pictures may each take a frame's raster budget (16 MiB of
// RGBA) on top of the cells; the rest draw cells only.
const struct {
  test_support::StormProgram program;
  long memory_bound_kib;
} kStormed[] = {
    {{{VANTOK_EXECUTABLE, "draw", "--grid"}, "Panel 4", "\x1b"}, 64 * 1024},
    {{{VANTOK_EXECUTABLE, "doctor"}, "VANTOK DOCTOR", "q"}, 40 * 1024},
    {{{VANTOK_EXECUTABLE, "voxel"}, "V O X E L", "q"}, 40 * 1024},
    {{{VANTOK_EXECUTABLE, "clockwork"}, "STRIDER", "q"}, 40 * 1024},
};

TEST(ResizeStormOnPty, EachExperienceOutlivesTheStormAndEndsOnItsKey) {
  const std::vector<winsize> sizes = test_support::storm_sizes(100);
  for (const auto& [program, memory_bound_kib] : kStormed) {
    SCOPED_TRACE(program.argv[1]);
    const test_support::StormOutcome o = test_support::run_storm(program, sizes);
    ASSERT_TRUE(o.first_drawn) << o.output.substr(0, 400);
    EXPECT_TRUE(o.drawn_after) << "not drawn again once the window settled";
    ASSERT_TRUE(o.status.has_value()) << "still running after its quit key";
    EXPECT_EQ(*o.status, 0) << o.output.substr(o.output.size() > 600 ? o.output.size() - 600 : 0);
    EXPECT_TRUE(o.modes_restored);
    ASSERT_TRUE(o.peak_kib.has_value());
#ifndef __SANITIZE_ADDRESS__
    // The address sanitizer's shadow and quarantine say nothing of the program's own needs.
    EXPECT_LT(*o.peak_kib, memory_bound_kib);
#endif
  }
}

}  // namespace
}  // namespace vantok::playground
