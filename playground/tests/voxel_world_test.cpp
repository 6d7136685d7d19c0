/*
 * Tests the block grid behind World: bounds, memory layout, copy-on-write sharing and the block
 * name tables. Copies of a World share their cells until one of them changes a block, so the tests
 * look at the cell storage as well as at the values read back.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "voxel/world.hpp"

namespace vantok::playground::voxel {
namespace {

TEST(VoxelGrid, ReadsOutsideTheGridAsAirAndIgnoresWritesThere) {
  World world = World::generate();
  EXPECT_EQ(world.get(-1, 0, 0), Block::Air);
  EXPECT_EQ(world.get(0, -1, 0), Block::Air);
  EXPECT_EQ(world.get(0, 32, 0), Block::Air);
  EXPECT_EQ(world.get(64, 0, 0), Block::Air);
  EXPECT_EQ(world.get(0, 0, 64), Block::Air);
  // Extreme coordinates must be rejected before any index arithmetic, which could overflow.
  EXPECT_EQ(world.get(INT32_MIN, 0, INT32_MAX), Block::Air);

  const World before = world;
  world.set(0, 32, 0, Block::Stone);
  world.set(-1, 5, 5, Block::Stone);
  world.set(5, 5, 64, Block::Stone);
  EXPECT_TRUE(world.blocks.shares_cells_with(before.blocks)) << "an ignored write must not copy the grid";
}

TEST(VoxelGrid, LastCellIsTheLastByte) {
  World world;
  world.set(63, 31, 63, Block::Coal);
  // The index is y * 4096 + z * 64 + x, so the last cell is 31 * 4096 + 63 * 64 + 63 = 131071.
  EXPECT_EQ(world.blocks.cells()[131071], static_cast<std::uint8_t>(Block::Coal));
  EXPECT_EQ(world.get(63, 31, 63), Block::Coal);
  world.set(5, 2, 7, Block::Wool);
  EXPECT_EQ(world.blocks.cells()[2 * 4096 + 7 * 64 + 5], static_cast<std::uint8_t>(Block::Wool));
}

TEST(VoxelGrid, CopiesShareTheGridUntilOneWrites) {
  World world = World::generate();
  const World copy = world;
  EXPECT_TRUE(world.blocks.shares_cells_with(copy.blocks));

  // This write gives world its own cells; the copy keeps the old ones and still reads Grass.
  world.set(24, 6, 10, Block::Glass);
  EXPECT_EQ(world.get(24, 6, 10), Block::Glass);
  EXPECT_EQ(copy.get(24, 6, 10), Block::Grass);
  EXPECT_FALSE(world.blocks.shares_cells_with(copy.blocks));

  // Now the grid is this world's alone: further writes stay in place.
  const std::uint8_t* cells = world.blocks.cells().data();
  world.set(25, 6, 10, Block::Glass);
  EXPECT_EQ(world.blocks.cells().data(), cells);
}

TEST(VoxelBlocks, NamesAndHotbar) {
  EXPECT_EQ(display_name(Block::Planks), "Oak planks");
  EXPECT_EQ(hotbar_label(Block::Planks), "Plank");
  EXPECT_EQ(block_name(Block::Planks), "Planks");
  EXPECT_EQ(display_name(Block::Wood), "Oak log");
  EXPECT_EQ(hotbar_label(Block::Leaves), "Leaf");
  EXPECT_EQ(swatch_color(Block::Water), (render::Rgb{47, 116, 197}));
  // The order matters, as a slot number is an index into this array.
  EXPECT_EQ(kHotbar, (std::array{Block::Grass, Block::Dirt, Block::Stone, Block::Wood, Block::Planks, Block::Leaves,
                                 Block::Sand, Block::Glass}));
}

}  // namespace
}  // namespace vantok::playground::voxel
