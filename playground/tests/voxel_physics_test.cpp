/*
 * Checks how a world moves its player over time: walking, climbing, jumping, falling, flying and
 * turning, with the limits on each. Input comes either from keys held down, which act on each
 * tick, or from impulses such as add_move and add_look, which are queued and used up by later
 * ticks. The position changes only in tick, while turn_by changes the view at once. The last tests
 * cover the frozen game, in which no action may have an effect, and the timers that tick runs
 * down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "voxel/world.hpp"
#include "voxel_worlds.hpp"

namespace vantok::playground::voxel {
namespace {

using testing::empty_world;
using testing::flat_world;
using testing::D;
using testing::Space;
using testing::W;

constexpr double kFrame = 1.0 / 60.0;

// Puts the keys straight into held without going through track, so letters must already be in
// their lower-case form. Nothing releases them, so they act on each tick until the test changes
// the set.
void hold(World& world, std::initializer_list<render::KeyCode> keys) {
  world.keys.independent = true;
  for (const render::KeyCode key : keys) world.keys.held.insert(key);
}

const render::KeyCode Left = render::KeyCode::Kind::Left;
const render::KeyCode Right = render::KeyCode::Kind::Right;
const render::KeyCode Up = render::KeyCode::Kind::Up;
const render::KeyCode Down = render::KeyCode::Kind::Down;

TEST(VoxelPhysics, TimeStepIsClampedToEightyMilliseconds) {
  World slow = flat_world();
  slow.add_move(1, 0);
  // Copied after add_move, so both worlds carry the same impulse and differ only in the length of
  // the tick.
  World fast = slow;
  slow.tick(0.08);
  fast.tick(1.0);
  EXPECT_EQ(fast.player, slow.player);
  EXPECT_EQ(fast.elapsed, 0.08);

  World backwards = flat_world();
  backwards.add_move(1, 0);
  const World before = backwards;
  // A negative step counts as zero: neither the clock nor the player goes backwards, and the
  // queued impulse stays unused.
  backwards.tick(-0.5);
  EXPECT_EQ(backwards.player, before.player);
  EXPECT_EQ(backwards.elapsed, 0.0);
}

TEST(VoxelPhysics, StandingAtSpawnStaysPut) {
  World world = World::generate();
  for (int i = 0; i < 30; ++i) world.tick(kFrame);
  // Compared exactly, as half a second of gravity on solid ground must not shift the feet at all.
  EXPECT_EQ(world.player, (Vec3{24.5, 7.0, 10.5}));
  EXPECT_EQ(world.vertical_velocity, 0.0);
}

TEST(VoxelPhysics, JumpRisesAboutOnePointTwoAndLandsOnTheSameLevel) {
  World world = flat_world();
  world.jump();
  EXPECT_EQ(world.vertical_velocity, 7.0);
  double peak = world.player.y;
  // 90 ticks are 1.5 seconds, while the jump lasts about 2 * 7 / 20 = 0.7, so the player has long
  // landed.
  for (int i = 0; i < 90; ++i) {
    world.tick(kFrame);
    peak = std::max(peak, world.player.y);
  }
  // The height of a throw is v * v / (2 * g): 49 / 40 = 1.225 blocks. The peak is read only after
  // each tick, hence the tolerance.
  EXPECT_NEAR(peak - 6.0, 7.0 * 7.0 / (2 * 20.0), 0.05);
  EXPECT_NEAR(world.player.y, 6.0, 1e-3);
  // The feet may come to rest a hair above the ground but not below it, where they would be inside
  // a block.
  EXPECT_GE(world.player.y, 6.0);

  // A jump needs ground under the feet.
  World falling = empty_world();
  falling.jump();
  EXPECT_EQ(falling.vertical_velocity, 0.0);
}

TEST(VoxelPhysics, WalkingClimbsOneBlockButNotTwo) {
  struct Case {
    int wall_height;
    bool climbs;
  };
  for (const Case c : {Case{1, true}, Case{2, false}}) {
    World world = flat_world();  // ground top at y = 5, feet at 6
    // A terrace from z = 34 on, one or two blocks above the ground.
    for (std::int32_t z = 34; z < 64; ++z) {
      for (std::int32_t x = 0; x < 64; ++x) {
        for (int k = 0; k < c.wall_height; ++k) world.set(x, 6 + k, z, Block::Planks);
      }
    }
    hold(world, {W});
    for (int i = 0; i < 60; ++i) world.tick(kFrame);
    if (c.climbs) {
      EXPECT_GT(world.player.z, 35.0);
      EXPECT_NEAR(world.player.y, 7.0, 0.02);
    } else {
      // The body reaches kHalfWidth beyond its centre, so the centre stops that far before the
      // wall at z = 34. The lower bound shows that the player did walk up to it.
      EXPECT_LT(world.player.z, 34.0 - World::kHalfWidth + 1e-9);
      EXPECT_GT(world.player.z, 33.5);
      EXPECT_NEAR(world.player.y, 6.0, 1e-3);
    }
  }
}

TEST(VoxelPhysics, NoClimbingInTheAir) {
  World world = empty_world();
  world.player = {32.5, 10.0, 33.5};
  world.set(32, 10, 34, Block::Stone);  // one block at the feet, nothing below
  // A tick of 0.08 at speed 6 would carry the player 0.48, from 33.5 to 33.98, so it is the block
  // that stops him. Stepping up needs ground under the feet, even for a single block.
  hold(world, {W});
  world.tick(0.08);
  EXPECT_LT(world.player.z, 34.0 - World::kHalfWidth + 1e-9);
  EXPECT_LT(world.player.y, 10.0);
}

TEST(VoxelPhysics, PlayerStaysInsideTheAllowedBox) {
  for (const bool flying : {false, true}) {
    World world = empty_world();
    world.flying = flying;
    hold(world, {W, D, Space});
    world.yaw = std::numbers::pi;  // facing -z
    // 32 seconds of diagonal movement cover far more than the 64 blocks of the grid, so the player
    // is sure to reach the corner.
    for (int i = 0; i < 400; ++i) world.tick(0.08);
    EXPECT_GE(world.player.x, 0.3);
    EXPECT_GE(world.player.z, 0.3);
    EXPECT_GE(world.player.y, 1.0);
    EXPECT_LE(world.player.y, 30.0);
    EXPECT_LT(world.player.x, 1.0) << flying;
    EXPECT_LT(world.player.z, 1.0) << flying;
    // Held Space lifts the player only in flight. Otherwise gravity wins and he ends on the lower
    // limit, which holds even with no blocks there.
    if (flying) {
      EXPECT_GT(world.player.y, 29.0);
    } else {
      EXPECT_LT(world.player.y, 1.1);
    }
  }
  const World world = empty_world();
  EXPECT_FALSE(world.free({0.29, 5.0, 5.0}));
  EXPECT_FALSE(world.free({63.71, 5.0, 5.0}));
  EXPECT_FALSE(world.free({5.0, 0.99, 5.0}));
  EXPECT_FALSE(world.free({5.0, 30.01, 5.0}));
  // The limits themselves are allowed, while the four points above lie 0.01 outside one limit
  // each.
  EXPECT_TRUE(world.free({0.3, 30.0, 63.7}));
}

TEST(VoxelPhysics, HeldKeysWalkDiagonallyAtStraightSpeed) {
  for (const auto& keys : {std::initializer_list<render::KeyCode>{W}, std::initializer_list<render::KeyCode>{W, D}}) {
    World world = empty_world();
    world.flying = true;
    world.yaw = 0.0;
    hold(world, keys);
    const Vec3 start = world.player;
    world.tick(0.05);
    // Both key sets must cover 0.3 blocks. Simply adding the two directions would give about 0.42
    // for the diagonal.
    EXPECT_NEAR((world.player - start).length(), 6.0 * 0.05, 1e-12);
  }
}

TEST(VoxelPhysics, OpposedArrowsCancel) {
  World world = flat_world();
  hold(world, {Left, Right, Up, Down});
  world.tick(0.05);
  EXPECT_EQ(world.yaw, 0.0);
  EXPECT_EQ(world.pitch, 0.0);

  // Replaces the whole set, so the opposite arrows are gone: 0.05 seconds now turn by 0.135 and
  // raise the view by 0.1125.
  world.keys.held = {Right, Up};
  world.tick(0.05);
  EXPECT_NEAR(world.yaw, 2.7 * 0.05, 1e-12);
  EXPECT_NEAR(world.pitch, 2.25 * 0.05, 1e-12);
}

TEST(VoxelPhysics, LegacyImpulsesPlayOutOverLaterTicks) {
  World world = empty_world();
  world.flying = true;
  world.add_move(1, 0);
  world.add_move(1, 0);
  world.add_move(1, 0);  // capped at 0.72
  world.add_look(0.09, 0);
  // Queuing alone moves nothing; the impulses wait for the first tick.
  EXPECT_EQ(world.player, (Vec3{32.5, 10.0, 32.5}));

  world.tick(kFrame);
  EXPECT_GT(world.player.z, 32.5);
  EXPECT_GT(world.yaw, 0.0);
  EXPECT_LT(world.yaw, 0.09);
  // Two more seconds are enough to use up both impulses, so their totals can be compared.
  for (int i = 0; i < 120; ++i) world.tick(kFrame);
  EXPECT_NEAR(world.yaw, 0.09, 1e-9);
  // Turning while walking curves the path; its length is the impulse.
  EXPECT_NEAR((world.player - Vec3{32.5, 10.0, 32.5}).length(), 0.72, 2e-3);
}

TEST(VoxelPhysics, PitchIsLimited) {
  World world = flat_world();
  world.turn_by(0.0, 5.0);
  EXPECT_EQ(world.pitch, 1.45);
  // Starts from the upper limit, so 1.45 - 9 overshoots far and is cut to -1.45.
  world.turn_by(0.0, -9.0);
  EXPECT_EQ(world.pitch, -1.45);
}

TEST(VoxelPhysics, TurnByDropsArrowKeysAndLookImpulses) {
  World world = flat_world();
  hold(world, {W, Left, Up});
  world.look_input = {0.1, 0.1};
  world.turn_by(0.2, 0.0);
  // Only the arrows are dropped, so the player keeps walking while the view is turned. A look
  // impulse left in place would go on turning it in later ticks.
  EXPECT_EQ(world.keys.held, (KeySet{W}));
  EXPECT_EQ(world.look_input, LookInput{});
  EXPECT_EQ(world.yaw, 0.2);
}

TEST(VoxelPhysics, FlyingJumpAddsUpwardInput) {
  World world = empty_world();
  world.flying = true;
  for (int i = 0; i < 3; ++i) world.jump();
  // Further jumps do not push the upward input beyond 1.0.
  EXPECT_EQ(world.vertical_input, 1.0);
  world.tick(kFrame);
  EXPECT_GT(world.player.y, 10.0);
  EXPECT_EQ(world.vertical_velocity, 0.0);
}

TEST(VoxelPhysics, FrozenGameIgnoresEveryAction) {
  // Each round uses one cause alone: paused, the open help, or lost focus. Any of them must be
  // enough.
  for (const int frozen_by : {0, 1, 2}) {
    World world = World::generate();
    world.paused = frozen_by == 0;
    world.help = frozen_by == 1;
    world.focused = frozen_by != 2;
    // Taken after the flag is set, so any later difference comes from the actions.
    const World before = world;
    world.add_move(1, 0);
    world.add_look(0.1, 0.1);
    world.turn_by(0.5, 0.5);
    world.jump();
    world.mine();
    world.place();
    world.respawn();
    world.tick(1.0);
    EXPECT_EQ(world.player, before.player);
    EXPECT_EQ(world.yaw, before.yaw);
    EXPECT_EQ(world.elapsed, 0.0);
    EXPECT_EQ(world.move_input, MoveInput{});
    EXPECT_EQ(world.action_flash, 0.0);
    EXPECT_EQ(world.status, before.status);
    EXPECT_TRUE(world.blocks.shares_cells_with(before.blocks));
  }
}

TEST(VoxelPhysics, TickAdvancesTimers) {
  World world = World::generate();
  world.action_flash = 1.0;
  world.tick(0.05);
  EXPECT_DOUBLE_EQ(world.elapsed, 0.05);
  EXPECT_DOUBLE_EQ(world.status_timer, 5.95);
  // The flash fades by 4 per second, so 0.05 seconds take off 0.2.
  EXPECT_DOUBLE_EQ(world.action_flash, 0.8);
  // 16 seconds outlast both timers, which must stop at exactly zero and not run negative.
  for (int i = 0; i < 200; ++i) world.tick(0.08);
  EXPECT_EQ(world.status_timer, 0.0);
  EXPECT_EQ(world.action_flash, 0.0);
}

}  // namespace
}  // namespace vantok::playground::voxel
