/*
 * Pins down the world that World::generate builds, first as a whole by block count and hash, then
 * by landmarks at fixed coordinates. The hash notices a change anywhere but cannot say where,
 * while the landmark tests name the column that differs. One generated world is shared by the
 * whole suite, and the tests reach it through a const reference, so they cannot disturb each
 * other. Any deliberate change to the terrain needs new expected values here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "voxel/world.hpp"

namespace vantok::playground::voxel {
namespace {

using B = Block;

// The result depends on the order of the cells as well as their values, so two swapped blocks are
// noticed too. The product wraps modulo 2^64, which is well defined for unsigned integers.
std::uint64_t fingerprint(const BlockGrid& grid) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (const std::uint8_t b : grid.cells()) {
    // The xor must come before the multiplication; the other order is a different hash and would
    // not give the expected number.
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

// Reads upwards with both ends included: from 6 to 8 gives three blocks, the lowest first.
std::vector<Block> column(const World& world, std::int32_t x, std::int32_t z, std::int32_t from, std::int32_t to) {
  std::vector<Block> blocks;
  for (std::int32_t y = from; y <= to; ++y) blocks.push_back(world.get(x, y, z));
  return blocks;
}

class VoxelGenerate : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the cost of generating is paid once; the
  // matching teardown deletes the world.
  static void SetUpTestSuite() { world_ = new World(World::generate()); }
  static void TearDownTestSuite() { delete world_; }
  static const World& world() { return *world_; }

 private:
  static World* world_;
};

World* VoxelGenerate::world_ = nullptr;

TEST_F(VoxelGenerate, WholeGridMatchesTheFixture) {
  std::size_t solid = 0;
  // Adds one for each nonzero cell. Unlike the hash, a wrong count tells whether blocks were
  // gained or lost.
  for (const std::uint8_t b : world().blocks.cells()) solid += b != 0;
  EXPECT_EQ(solid, 26835u);
  EXPECT_EQ(fingerprint(world().blocks), 0x88d607952d924d96ull);
  // A second, independent run must give equal cells, which would fail if generation drew on
  // changing state such as the time.
  EXPECT_EQ(World::generate().blocks, world().blocks) << "generation must be deterministic";
}

TEST_F(VoxelGenerate, BedrockFloorAndNothingAboveTheChimney) {
  for (std::int32_t z = 0; z < 64; ++z) {
    for (std::int32_t x = 0; x < 64; ++x) {
      ASSERT_EQ(world().get(x, 0, z), B::Bedrock) << x << "," << z;
      for (std::int32_t y = 17; y < 32; ++y) ASSERT_EQ(world().get(x, y, z), B::Air) << x << "," << y << "," << z;
    }
  }
  EXPECT_EQ(world().get(46, 16, 30), B::Stone);
}

TEST_F(VoxelGenerate, SpawnLakeDoorAndChimney) {
  EXPECT_EQ(column(world(), 24, 10, 6, 8), (std::vector{B::Grass, B::Air, B::Air}));
  EXPECT_TRUE(world().free(world().player));

  // Seven cells from y = 0: the water fills y = 3 and 4, so the lake surface lies at y = 5.
  EXPECT_EQ(column(world(), 33, 29, 0, 6), (std::vector{B::Bedrock, B::Sand, B::Sand, B::Water, B::Water, B::Air, B::Air}));

  for (const std::int32_t x : {43, 44}) {
    // The opening is two blocks high, y = 7 and 8, between the floor at 6 and the planks above
    // from 9.
    EXPECT_EQ(column(world(), x, 26, 6, 10), (std::vector{B::Planks, B::Air, B::Air, B::Planks, B::Planks})) << x;
  }
  EXPECT_EQ(column(world(), 40, 29, 7, 10), (std::vector{B::Planks, B::Glass, B::Glass, B::Planks}));
  EXPECT_EQ(column(world(), 40, 26, 7, 10), (std::vector{B::Wood, B::Wood, B::Wood, B::Wood}));
  // The roof's top layer covers the chimney column, the chimney wins.
  EXPECT_EQ(world().get(46, 14, 30), B::Stone);
  // One column to the west at the same height is still roof, so the stone is confined to the
  // chimney.
  EXPECT_EQ(world().get(45, 14, 30), B::Wood);
}

TEST_F(VoxelGenerate, WoolAndCoalFigure) {
  for (const std::int32_t x : {31, 32}) {
    // The coal at y = 5 appears at z = 18 and 20 but not at 19, so the body of wool at y = 6
    // stands clear of the ground in the middle.
    EXPECT_EQ(column(world(), x, 18, 4, 7), (std::vector{B::Sand, B::Coal, B::Wool, B::Air})) << x;
    EXPECT_EQ(column(world(), x, 19, 5, 6), (std::vector{B::Air, B::Wool})) << x;
    EXPECT_EQ(column(world(), x, 20, 5, 6), (std::vector{B::Coal, B::Wool})) << x;
  }
  // The two cells at this end differ, so a figure mirrored in x would fail.
  EXPECT_EQ(world().get(31, 6, 17), B::Coal);
  EXPECT_EQ(world().get(32, 6, 17), B::Wool);
}

TEST_F(VoxelGenerate, TreeCrownsEndOneAboveTheTrunk) {
  // The trunk is not stored: its top block is at crown_top - 1, in the same column.
  struct Tree {
    std::int32_t x, z, crown_top;
  };
  const Tree trees[] = {{25, 22, 9},  {16, 28, 11}, {13, 39, 14}, {22, 44, 12}, {38, 43, 11}, {49, 19, 9},
                        {52, 39, 13}, {8, 18, 11},  {10, 51, 13}, {47, 52, 10}, {32, 52, 10}, {55, 50, 12}};
  for (const Tree& t : trees) {
    // For the first tree this reads y = 8, 9 and 10 and expects wood, leaves and air.
    EXPECT_EQ(column(world(), t.x, t.z, t.crown_top - 1, t.crown_top + 1), (std::vector{B::Wood, B::Leaves, B::Air}))
        << t.x << "," << t.z;
    // The top layer is a plus of radius 1, the layers below drop their corners.
    EXPECT_EQ(world().get(t.x + 1, t.crown_top, t.z + 1), B::Leaves);
    EXPECT_EQ(world().get(t.x + 2, t.crown_top, t.z), B::Air);
    // One layer lower the leaves reach two cells out, but the corner at (+2, +2) stays empty.
    EXPECT_EQ(world().get(t.x + 2, t.crown_top - 1, t.z + 1), B::Leaves);
    EXPECT_EQ(world().get(t.x + 2, t.crown_top - 1, t.z + 2), B::Air);
  }
}

TEST_F(VoxelGenerate, InitialState) {
  const World& w = world();
  EXPECT_EQ(w.status, "A little world. Make it yours.   [?] controls");
  EXPECT_EQ(w.player, (Vec3{24.5, 7.0, 10.5}));
  EXPECT_EQ(w.yaw, 0.5);
  EXPECT_EQ(w.pitch, -0.06);
  EXPECT_EQ(w.status_timer, 6.0);
  EXPECT_TRUE(w.focused);
  // One check covers five flags, so a failure says that one of them is set but not which.
  EXPECT_FALSE(w.keys.independent || w.flying || w.night || w.paused || w.help);
  EXPECT_TRUE(w.keys.pressed.empty() && w.keys.held.empty());
  EXPECT_EQ(w.selected_slot, 0u);
  EXPECT_EQ(w.mined + w.placed, 0u);
}

}  // namespace
}  // namespace vantok::playground::voxel
