/*
 * Tests the software rasteriser at two levels: single triangles and lines drawn through a fixed
 * camera, and whole machines drawn by rasterize_machine. Both fill a colour and a depth buffer of
 * equal layout, row by row, and a pixel counts as written once its depth is no longer infinite.
 * The primitive tests must aim the camera first, as that sizes the buffers and sets the
 * projection, whereas rasterize_machine takes the view as an argument.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "clockwork/raster.hpp"

namespace vantok::playground::clockwork {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr RgbF kRed{1, 0, 0};
constexpr RgbF kBlue{0, 0, 1};

// A 40 × 20 raster whose camera sits at (0, 1.1, 5) looking down −z with
// +x to the right: a point's depth is 5 − z.
MachineRaster straight_raster() {
  MachineRaster r;
  raster::aim_camera(r, 40, 20, {0.0f, 0.0f, 5.0f});
  return r;
}

// Counts touched pixels by depth and not by colour, so a pixel painted in the background colour
// would still be counted.
std::size_t written(const MachineRaster& r) {
  return static_cast<std::size_t>(std::count_if(r.depth.begin(), r.depth.end(), [](float d) { return d != kInfinity; }));
}

TEST(ClockworkRaster, ZeroSizeWritesNothing) {
  const Machine machine;
  // Either side being zero is enough to leave both buffers empty, not just the two together.
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 30}, std::pair{30, 0}}) {
    MachineRaster r;
    rasterize_machine(r, w, h, machine, {0.62f, 0.38f, 9.8f});
    EXPECT_TRUE(r.colour.empty());
    EXPECT_TRUE(r.depth.empty());
  }
}

TEST(ClockworkRaster, CameraLooksAtTheTarget) {
  const MachineRaster r = straight_raster();
  EXPECT_NEAR(r.eye.z, 5.0f, 1e-6f);
  EXPECT_NEAR(r.eye.y, 1.1f, 1e-6f);
  EXPECT_NEAR(r.forward.z, -1.0f, 1e-6f);
  EXPECT_NEAR(r.right.x, 1.0f, 1e-6f);
  EXPECT_NEAR(r.up.y, 1.0f, 1e-6f);
  // The smaller product wins: 1.6 · 20 = 32 against 1.05 · 40 = 42, so here the height sets the
  // focal length.
  EXPECT_EQ(r.focal, std::min(1.6f * 20, 1.05f * 40));
}

TEST(ClockworkRaster, TriangleTouchingTheNearLimitIsDroppedWhole) {
  MachineRaster r = straight_raster();
  // Two corners well in front, one 0.05 in front of the eye.
  raster::fill_triangle(r, {-1, 0.6f, 0}, {1, 0.6f, 0}, {0, 1.6f, 4.95f}, kRed);
  // Nothing at all may be drawn, because the triangle is rejected as a whole and not cut at the
  // limit.
  EXPECT_EQ(written(r), 0u);
  // The same triangle with its near corner at depth 0.15 is drawn, so the limit lies between 0.05
  // and 0.15.
  raster::fill_triangle(r, {-1, 0.6f, 0}, {1, 0.6f, 0}, {0, 1.6f, 4.85f}, kRed);
  EXPECT_GT(written(r), 0u);
}

TEST(ClockworkRaster, OverlongLinesAreDropped) {
  // The limit is 4 · (40 + 20) = 240 pixels; focal 32 at depth 1 maps a
  // world unit to 32 pixels.
  MachineRaster r = straight_raster();
  raster::draw_line(r, {-4, 1.1f, 4}, {4, 1.1f, 4}, kRed);  // 256 pixels
  EXPECT_EQ(written(r), 0u);
  raster::draw_line(r, {-3, 1.1f, 4}, {3, 1.1f, 4}, kRed);  // 192 pixels, clipped to the row
  // The line runs from 96 pixels left of the centre to 96 right of it, so clipping leaves exactly
  // the row's 40 columns.
  EXPECT_EQ(written(r), 40u);
}

TEST(ClockworkRaster, EqualDepthKeepsTheFirstAndLinesShowThroughTheirBias) {
  MachineRaster r = straight_raster();
  const Vec3 a{-2, -1, 2}, b{2, -1, 2}, c{0, 3, 2};
  raster::fill_triangle(r, a, b, c, kRed);
  const std::size_t covered = written(r);
  // Without covered pixels the check for blue below would pass for nothing.
  ASSERT_GT(covered, 0u);
  raster::fill_triangle(r, a, b, c, kBlue);
  // The second triangle has the same depths, and a pixel is replaced only by something nearer, so
  // drawing order decides ties.
  EXPECT_EQ(std::count(r.colour.begin(), r.colour.end(), kBlue), 0);

  const std::size_t row = 9 * r.width;  // y 1.1 lands at 0.46 · 20 = 9.2
  raster::draw_line(r, {-0.3f, 1.1f, 1.99f}, {0.3f, 1.1f, 1.99f}, kBlue);  // 0.01 behind: shown
  EXPECT_GT(std::count(r.colour.begin() + row, r.colour.begin() + row + 40, kBlue), 0);
  // Needs a new raster, since the first one already holds blue pixels from the line that was
  // shown.
  MachineRaster fresh = straight_raster();
  raster::fill_triangle(fresh, a, b, c, kRed);
  raster::draw_line(fresh, {-0.3f, 1.1f, 1.98f}, {0.3f, 1.1f, 1.98f}, kBlue);  // 0.02 behind: hidden
  EXPECT_EQ(std::count(fresh.colour.begin(), fresh.colour.end(), kBlue), 0);
}

TEST(ClockworkRaster, LampKeepsItsColourWhateverTheLight) {
  for (const float yaw : {0.0f, 1.5f, 3.0f, -2.0f}) {
    Machine machine;
    // Leaves a single part, so nothing else can cover the pixel being sampled.
    machine.parts.resize(1);
    Part& lamp = machine.parts[0];
    lamp.pose = {{0, 1.1f, 0}, {0, 1, 0}, {1.2f, 1.2f, 1.2f}};
    lamp.kind = 3;
    lamp.spins = false;
    MachineRaster r;
    rasterize_machine(r, 60, 40, machine, {yaw, 0.5f, 6.0f});
    // The target projects to column 30, row 0.46 · 40.
    const RgbF centre = r.colour[18 * 60 + 30];
    EXPECT_EQ(centre, (RgbF{0.25f, 0.91f, 0.94f})) << "yaw " << yaw;
    // The counter-check: with the same shape and view but another kind, the pixel must differ from
    // that kind's plain colour, so shading does take place.
    lamp.kind = 1;
    rasterize_machine(r, 60, 40, machine, {yaw, 0.5f, 6.0f});
    EXPECT_NE(r.colour[18 * 60 + 30], (RgbF{0.79f, 0.84f, 0.79f}));
  }
}

TEST(ClockworkRaster, WholeFramesAreFiniteAndRepeatable) {
  const Machine machine = Machine::with_scatter(2, 4.5, 0.8f);
  MachineRaster a, b;
  rasterize_machine(a, 96, 64, machine, {0.62f, 0.38f, 9.8f});
  // Draws at another size first, so the second frame in b must resize and clear what the small one
  // left behind.
  rasterize_machine(b, 10, 10, machine, {0.62f, 0.38f, 9.8f});
  rasterize_machine(b, 96, 64, machine, {0.62f, 0.38f, 9.8f});
  // Compares floats exactly: the same machine and view must give identical colours, whatever the
  // raster held before.
  EXPECT_EQ(a.colour, b.colour);
  EXPECT_TRUE(std::all_of(a.colour.begin(), a.colour.end(),
                          [](RgbF c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b); }));
}

}  // namespace
}  // namespace vantok::playground::clockwork
