/*
 * Pins down World::raycast on hand-placed blocks and on the generated world. Each test sets up a
 * grid, casts rays with an origin, a direction, a reach and a flag that lets water stop the ray,
 * then checks the optional hit. The cases cover the face normal and distance, the limits of reach
 * and grid, and the awkward inputs: starting inside a block, zero components, exact corners and
 * non-finite numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "voxel/world.hpp"
#include "voxel_worlds.hpp"

namespace vantok::playground::voxel {
namespace {

using testing::empty_world;

TEST(VoxelRaycast, HitsTheFaceItEnters) {
  World world = empty_world();
  world.set(10, 10, 10, Block::Stone);
  struct Case {
    Vec3 origin;
    Vec3 direction;
    CellPos normal;
    double distance;
  };
  // The normal points out of the block, back towards the ray. The last direction has length 2, so
  // the 3 units from z = 14 to the face at z = 11 count as distance 1.5.
  const Case cases[] = {
      {{10.5, 12.5, 10.5}, {0, -1, 0}, {0, 1, 0}, 1.5},    // top face
      {{10.5, 7.0, 10.5}, {0, 1, 0}, {0, -1, 0}, 3.0},     // bottom face
      {{5.5, 10.5, 10.5}, {1, 0, 0}, {-1, 0, 0}, 4.5},     // west face
      {{10.5, 10.5, 14.0}, {0, 0, -2}, {0, 0, 1}, 1.5},    // distance in units of the direction's length
  };
  for (const Case& c : cases) {
    const auto hit = world.raycast(c.origin, c.direction, 20.0, false);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->cell, (CellPos{10, 10, 10}));
    EXPECT_EQ(hit->normal, c.normal);
    EXPECT_DOUBLE_EQ(hit->distance, c.distance);
    EXPECT_EQ(hit->block, Block::Stone);
    // This holds only because the distance is a multiple of the direction as given, not of a
    // normalized one.
    const Vec3 expected = c.origin + c.direction * c.distance;
    EXPECT_DOUBLE_EQ(hit->point.x, expected.x);
    EXPECT_DOUBLE_EQ(hit->point.y, expected.y);
    EXPECT_DOUBLE_EQ(hit->point.z, expected.z);
  }
}

TEST(VoxelRaycast, ReachAndGridLimits) {
  World world = empty_world();
  world.set(10, 10, 10, Block::Stone);
  // The near face at z = 10 lies exactly 6.0 from the origin, so the reach is inclusive: 5.9
  // misses and 6.0 hits.
  EXPECT_FALSE(world.raycast({10.5, 10.5, 4.0}, {0, 0, 1}, 5.9, false));
  EXPECT_TRUE(world.raycast({10.5, 10.5, 4.0}, {0, 0, 1}, 6.0, false));
  // Nothing to hit along the whole grid; the ray leaves it and misses.
  EXPECT_FALSE(world.raycast({0.5, 20.5, 0.5}, {1, 0, 1}, 1000.0, false));
  // An origin outside the grid never hits, even aimed at a block.
  EXPECT_FALSE(world.raycast({10.5, 40.0, 10.5}, {0, -1, 0}, 1000.0, false));
  EXPECT_FALSE(world.raycast({-0.5, 10.5, 10.5}, {1, 0, 0}, 1000.0, false));
}

TEST(VoxelRaycast, RisingRaysFindBlocksBuiltHighUp) {
  World world = World::generate();
  // The copy keeps the world as it was before the glass is placed, which shows that the later hit
  // comes from that block alone.
  const World before = world;
  world.set(24, 25, 10, Block::Glass);
  const Vec3 eye = world.eye();
  const auto hit = world.raycast(eye, {0, 1, 0}, 58.0, true);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->cell, (CellPos{24, 25, 10}));
  EXPECT_EQ(hit->normal, (CellPos{0, -1, 0}));
  EXPECT_FALSE(before.raycast(eye, {0, 1, 0}, 58.0, true));
  // Mined away again, the ray passes.
  world.set(24, 25, 10, Block::Air);
  EXPECT_FALSE(world.raycast(eye, {0, 1, 0}, 58.0, true));
}

TEST(VoxelRaycast, StartingInsideABlockHitsItAtOnce) {
  World world = empty_world();
  world.set(10, 10, 10, Block::Glass);
  const auto hit = world.raycast({10.2, 10.7, 10.9}, {0.3, 0.4, 0.5}, 6.0, false);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->cell, (CellPos{10, 10, 10}));
  // No face was crossed on the way in, so the normal is zero; code that uses it to pick a
  // neighbouring cell gets the block's own cell.
  EXPECT_EQ(hit->normal, (CellPos{0, 0, 0}));
  EXPECT_EQ(hit->distance, 0.0);
}

TEST(VoxelRaycast, WaterStopsOnlyWhenAsked) {
  World world = empty_world();
  world.set(10, 10, 12, Block::Water);
  world.set(10, 10, 14, Block::Sand);
  const Vec3 origin{10.5, 10.5, 10.5};
  // The same ray passes the water at z = 12 and reaches the sand at z = 14, or stops at the water,
  // depending only on the last argument.
  const auto through = world.raycast(origin, {0, 0, 1}, 10.0, false);
  ASSERT_TRUE(through);
  EXPECT_EQ(through->block, Block::Sand);
  const auto at_water = world.raycast(origin, {0, 0, 1}, 10.0, true);
  ASSERT_TRUE(at_water);
  EXPECT_EQ(at_water->block, Block::Water);
  EXPECT_EQ(at_water->cell, (CellPos{10, 10, 12}));
}

TEST(VoxelRaycast, ZeroComponentsNeverCrossTheirAxis) {
  World world = empty_world();
  // A wall beside the ray's row and column: a ray along z alone must pass it by.
  for (std::int32_t z = 0; z < 64; ++z) {
    world.set(11, 10, z, Block::Stone);
    world.set(10, 11, z, Block::Stone);
  }
  EXPECT_FALSE(world.raycast({10.999, 10.999, 0.5}, {0, 0, 1}, 100.0, false));
  EXPECT_FALSE(world.raycast({10.999, 10.999, 0.5}, {1e-13, -1e-13, 1}, 100.0, false));
  // At 1e-3 per unit of z, x climbs the missing 0.001 to 11 after about one unit and enters the
  // wall. At 1e-13 that would take about 1e10 units, far beyond the grid.
  const auto hit = world.raycast({10.999, 10.999, 0.5}, {1e-3, 0, 1}, 100.0, false);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->normal, (CellPos{-1, 0, 0}));
  // A zero direction goes nowhere and hits nothing.
  EXPECT_FALSE(world.raycast({10.5, 10.5, 10.5}, {0, 0, 0}, 100.0, false));
}

TEST(VoxelRaycast, ExactCornerCrossingGoesToTheLaterAxis) {
  World world = empty_world();
  world.set(11, 10, 10, Block::Stone);  // across x
  world.set(10, 11, 10, Block::Dirt);   // across y
  world.set(11, 11, 10, Block::Sand);   // diagonal
  // The ray reaches x = 11 and y = 11 at the same distance. Three different blocks reveal the
  // choice: Stone would mean x was stepped first, Sand a diagonal step, and Dirt means that y wins
  // the tie.
  const auto hit = world.raycast({10.5, 10.5, 10.5}, {1, 1, 0}, 10.0, false);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->block, Block::Dirt);
  EXPECT_EQ(hit->normal, (CellPos{0, -1, 0}));
}

TEST(VoxelRaycast, NonFiniteOriginsMissWithoutHarm) {
  const World world = World::generate();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(world.raycast({inf, 5.0, 5.0}, {0, -1, 0}, 100.0, false));
  EXPECT_FALSE(world.raycast({5.0, -inf, 5.0}, {0, 1, 0}, 100.0, false));
  // NaN lands in cell 0 of its axis; whatever follows must stay in bounds.
  (void)world.raycast({nan, 5.0, 5.0}, {0.3, -1, 0.2}, 100.0, false);
  (void)world.raycast({5.0, 5.0, 5.0}, {nan, nan, nan}, 100.0, false);
}

}  // namespace
}  // namespace vantok::playground::voxel
