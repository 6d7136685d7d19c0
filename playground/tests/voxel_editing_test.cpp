/*
 * Checks what mining, placing and respawning do to a voxel world, through the status text,
 * counters, flash and cells they leave behind. Most tests build a small world, set the player's
 * pose by hand and call the action directly, with no tick in between. The aim follows from player,
 * yaw and pitch, so these must be set before the action. Copies of a world serve as a baseline or
 * let two actions start from the same state, which works because a write to one copy is not seen
 * by the other.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "voxel/world.hpp"
#include "voxel_worlds.hpp"

namespace vantok::playground::voxel {
namespace {

using testing::empty_world;
using testing::flat_world;

constexpr double kEast = std::numbers::pi / 2;  // yaw looking along +x

// On a bedrock floor, looking nearly straight down at it.
World over_bedrock() {
  // The bedrock fills y = 0, so the feet stand on its top at y = 1 and the eye is 1.62 higher. At
  // pitch -1.45 the view meets the floor after about 1.63 blocks, only 0.2 sideways, so the target
  // is the cell right under the player.
  World world;
  for (std::int32_t z = 0; z < 64; ++z) {
    for (std::int32_t x = 0; x < 64; ++x) world.set(x, 0, z, Block::Bedrock);
  }
  world.player = {32.5, 1.0, 32.5};
  world.pitch = -1.45;
  return world;
}

TEST(VoxelEditing, BedrockIsUnbreakable) {
  World world = over_bedrock();
  const World before = world;
  world.mine();
  EXPECT_EQ(world.status, "Bedrock is unbreakable.");
  EXPECT_EQ(world.status_timer, 2.5);
  EXPECT_EQ(world.action_flash, 1.0);
  EXPECT_EQ(world.mined, 0u);
  // A copied world shares its cells until one side writes, so sharing them still proves that the
  // refused dig wrote nothing at all.
  EXPECT_TRUE(world.blocks.shares_cells_with(before.blocks));
}

TEST(VoxelEditing, NothingInReach) {
  World world = flat_world();
  world.pitch = 1.2;  // at the sky
  world.mine();
  EXPECT_EQ(world.status, "Aim at a block within 6 blocks.");
  EXPECT_EQ(world.action_flash, 1.0);

  // The failed mining has left the flash at 1.0 and the timer running. 0.25 and 0.0 are values
  // that a new flash or a new message would visibly change.
  world.action_flash = 0.25;
  world.status_timer = 0.0;
  world.place();
  EXPECT_EQ(world.status, "Aim at a nearby face to place a block.");
  EXPECT_EQ(world.status_timer, 2.5);
  EXPECT_EQ(world.action_flash, 0.25) << "a failed placing does not flash";
  EXPECT_EQ(world.placed, 0u);
}

TEST(VoxelEditing, MiningRemovesTheAimedBlockOnly) {
  World world = World::generate();
  const World snapshot = world;
  world.pitch = -1.45;  // the grass under the spawn
  world.mine();
  EXPECT_EQ(world.status, "Mined Grass");
  EXPECT_EQ(world.mined, 1u);
  // From the spawn at (24.5, 7, 10.5) the steep view drifts about 0.2 sideways on its way down, so
  // it stays within column (24, 10) and meets the grass at y = 6.
  EXPECT_EQ(world.get(24, 6, 10), Block::Air);
  EXPECT_EQ(snapshot.get(24, 6, 10), Block::Grass) << "a copy keeps the old grid";
}

// Standing on a stone floor (top y = 0) facing east at a block in column x = 33,
// whose west face puts the target into the player's own column.
TEST(VoxelEditing, PlacingLeavesRoomForThePlayer) {
  struct Case {
    std::int32_t block_y;
    double pitch;
    std::string status;
  };
  // The eye is at y = 2.62 and the west face is 0.5 away, so the view meets it at 2.62 + 0.5 *
  // tan(pitch): about 1.84, 2.35 and 3.40. That picks the blocks at y = 1, 2 and 3 in turn.
  const Case cases[] = {
      {1, -1.0, "Leave some room for yourself."},  // the cell of the feet
      {2, -0.5, "Leave some room for yourself."},  // the cell at head height
      {3, 1.0, "Placed Stone"},                     // just above the head
  };
  for (const Case& c : cases) {
    World world = flat_world(0);
    world.player = {32.5, 1.0, 32.5};
    world.yaw = kEast;
    world.pitch = c.pitch;
    world.selected_slot = 2;
    world.set(33, c.block_y, 32, Block::Dirt);
    world.place();
    EXPECT_EQ(world.status, c.status) << c.block_y;
    const bool placed = c.status == "Placed Stone";
    EXPECT_EQ(world.get(32, c.block_y, 32), placed ? Block::Stone : Block::Air) << c.block_y;
    EXPECT_EQ(world.placed, placed ? 1u : 0u);
    // The world is fresh for each case, so a refused placing must leave the flash at its initial
    // 0.0.
    EXPECT_EQ(world.action_flash, placed ? 1.0 : 0.0);
  }
}

TEST(VoxelEditing, EditingReachesThroughWater) {
  World world = empty_world();
  world.player = {32.5, 10.0, 32.5};
  world.set(32, 11, 34, Block::Water);
  world.set(32, 11, 35, Block::Sand);

  // Each action gets its own copy, as mining takes away the sand that placing needs to aim at.
  World mining = world;
  mining.mine();
  EXPECT_EQ(mining.status, "Mined Sand");
  EXPECT_EQ(mining.get(32, 11, 35), Block::Air);
  EXPECT_EQ(mining.get(32, 11, 34), Block::Water);

  World placing = world;
  placing.selected_slot = 7;
  placing.place();
  EXPECT_EQ(placing.status, "Placed Glass");
  // The new block goes into the cell in front of the sand's near face. That cell holds water,
  // which counts as free room here.
  EXPECT_EQ(placing.get(32, 11, 34), Block::Glass) << "the water is replaced";
}

TEST(VoxelEditing, EyeInsideABlock) {
  World world = empty_world();
  world.player = {32.5, 10.0, 32.5};
  world.set(32, 11, 32, Block::Leaves);  // the eye is at y = 11.62

  // With the eye inside the leaves, the target cell is one the player fills, so placing is
  // refused. Mining takes the enclosing block itself.
  World placing = world;
  placing.place();
  EXPECT_EQ(placing.status, "Leave some room for yourself.");

  world.mine();
  EXPECT_EQ(world.status, "Mined Oak leaves");
  EXPECT_EQ(world.get(32, 11, 32), Block::Air);
}

TEST(VoxelEditing, SetStatusRestartsItsTimer) {
  World world;
  world.set_status("hello");
  EXPECT_EQ(world.status, "hello");
  EXPECT_EQ(world.status_timer, 2.5);
}

TEST(VoxelRespawn, ReturnsToSpawnInFlightAndKeepsBuilds) {
  World world = World::generate();
  // The pose, motion and input are all moved off their spawn values, so a field that respawn
  // forgets to reset shows up below.
  world.player = {50.5, 9.0, 50.5};
  world.yaw = 3.0;
  world.pitch = 0.7;
  world.vertical_velocity = -5.0;
  world.move_input = {0.5, 0.5};
  world.keys.held.insert(render::KeyCode::character(U'w'));
  world.set(10, 10, 10, Block::Glass);
  world.mined = 3;

  world.respawn();
  EXPECT_EQ(world.player, (Vec3{24.5, 7.0, 10.5}));
  EXPECT_EQ(world.yaw, 0.5);
  EXPECT_EQ(world.pitch, -0.06);
  // Flight is turned on here, although a freshly generated world starts with it off.
  EXPECT_TRUE(world.flying);
  EXPECT_EQ(world.vertical_velocity, 0.0);
  EXPECT_EQ(world.move_input, MoveInput{});
  EXPECT_TRUE(world.keys.held.empty());
  EXPECT_EQ(world.status, "Returned to spawn / flight on");
  EXPECT_EQ(world.status_timer, 2.5);
  EXPECT_EQ(world.get(10, 10, 10), Block::Glass);
  EXPECT_EQ(world.mined, 3u);
}

TEST(VoxelRespawn, RisesOutOfABuiltUpSpawn) {
  World world = World::generate();
  // The stone fills the spawn column from the feet level 7 up to 15, so the lowest free height for
  // the feet is 16.
  for (std::int32_t y = 7; y <= 15; ++y) world.set(24, y, 10, Block::Stone);
  world.respawn();
  EXPECT_EQ(world.player, (Vec3{24.5, 16.0, 10.5}));
  EXPECT_TRUE(world.free(world.player));
}

TEST(VoxelRespawn, NeverLeavesThePlayerInsideBlocks) {
  World world = World::generate();
  // This time the column is solid up to the top layer, y = 31, so rising within it cannot help.
  // The test leaves the final position open and asks only that it is free and no higher than 29.
  for (std::int32_t y = 7; y < 32; ++y) world.set(24, y, 10, Block::Stone);
  world.respawn();
  EXPECT_TRUE(world.free(world.player));
  EXPECT_LE(world.player.y, 29.0);
  EXPECT_EQ(world.status, "Returned to spawn / flight on");
}

}  // namespace
}  // namespace vantok::playground::voxel
