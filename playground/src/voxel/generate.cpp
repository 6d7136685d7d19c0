// The sandbox's one world: fixed formulas and fixed places, no randomness, so
// every run, check and preview sees the same world.

#include <array>
#include <cmath>

#include "voxel/world.hpp"

namespace vantok::playground::voxel {
namespace {

struct Column {
  std::int32_t x;
  std::int32_t z;
};

constexpr std::array<Column, 12> kTrees = {{
    {25, 22}, {16, 28}, {13, 39}, {22, 44}, {38, 43}, {49, 19},
    {52, 39}, {8, 18}, {10, 51}, {47, 52}, {32, 52}, {55, 50},
}};

std::int32_t ground_height(std::int32_t x, std::int32_t z) {
  // The waves add up to at most 1.5 + 1.3 + 0.6 = 3.4 either way around 5.5, so heights lie
  // between 2 and 8. At (0, 0) the sum is 5.5 + 1.3 = 6.8, which floors to 6.
  return static_cast<std::int32_t>(std::floor(std::sin(0.13 * x) * 1.5 + 5.5 + std::cos(0.16 * z) * 1.3 +
                                               std::sin(0.24 * (x + z)) * 0.6));
}

// Below 1 inside the lake's ellipse around (33, 29).
double lake_measure(std::int32_t x, std::int32_t z) {
  // The ellipse reaches 8 cells along x and 10 along z. At (41, 29) dx is 1, so the measure is
  // exactly 1 and the column is already outside the lake.
  const double dx = (x - 33) * 0.125;
  const double dz = (z - 29) / 10.0;
  return dx * dx + dz * dz;
}

bool in_cabin_ground(std::int32_t x, std::int32_t z) { return x >= 39 && x <= 49 && z >= 24 && z <= 35; }

void build_terrain(World& world) {
  for (std::int32_t z = 0; z < BlockGrid::kDepth; ++z) {
    for (std::int32_t x = 0; x < BlockGrid::kWidth; ++x) {
      const double t = lake_measure(x, z);
      const std::int32_t h = ground_height(x, z);
      // The lake bed lies at 2, and low ground on the shore is lifted to 4, level with the water's
      // top layer, so the lake does not stand above its bank.
      std::int32_t c = t < 1.0 ? 2 : (t < 1.5 && h < 5) ? 4 : h;
      // Comes last so the cabin ground is level even where the lake's ellipse reaches it. At (39,
      // 29) the measure is 0.5625, but with c = 5 the water loop below would start at 6 and adds
      // nothing.
      if (in_cabin_ground(x, z)) c = 5;

      world.set(x, 0, z, Block::Bedrock);
      for (std::int32_t k = 1; k <= c; ++k) {
        Block block = Block::Stone;
        // The top three layers are soil and the rest is stone: with c = 6, layers 1 to 3 are
        // Stone, 4 and 5 Dirt and 6 Grass. Near the lake the three are Sand instead.
        if (k >= c - 2) block = t < 1.35 ? Block::Sand : (k == c ? Block::Grass : Block::Dirt);
        world.set(x, k, z, block);
      }
      if (t < 1.0) {
        for (std::int32_t k = c + 1; k <= 4; ++k) world.set(x, k, z, Block::Water);
      }
    }
  }
}

// The shell covers x = 40..47 and z = 26..32. Its floor at y = 6 lies directly on the ground that
// build_terrain levelled to 5, and the walls rise from 7 to 10.
void build_cabin(World& world) {
  constexpr std::array<Block, 7> kWestWindowRow = {Block::Wood,   Block::Planks, Block::Planks, Block::Glass,
                                                   Block::Planks, Block::Planks, Block::Wood};
  constexpr Block P = Block::Planks;
  constexpr Block G = Block::Glass;
  constexpr Block A = Block::Air;
  // Front wall z = 26, x = 41..46, rows y = 7..10: windows and the two-wide door.
  constexpr std::array<std::array<Block, 4>, 6> kFront = {{
      {P, G, G, P}, {P, P, P, P}, {A, A, P, P}, {A, A, P, P}, {P, P, P, P}, {P, G, G, P},
  }};

  for (std::int32_t z = 26; z <= 32; ++z) {
    for (std::int32_t x = 40; x <= 47; ++x) world.set(x, 6, z, Block::Planks);
    const bool corner = z == 26 || z == 32;
    for (std::int32_t y = 7; y <= 10; ++y) {
      const bool window_rows = y == 8 || y == 9;
      world.set(40, y, z, window_rows ? kWestWindowRow[z - 26] : (corner ? Block::Wood : Block::Planks));
      world.set(47, y, z, corner ? Block::Wood : Block::Planks);
    }
  }
  for (std::int32_t x = 41; x <= 46; ++x) {
    for (std::int32_t y = 7; y <= 10; ++y) {
      // Each inner array of kFront is one x column read upwards, not a row: x = 43 and 44 start
      // with two Air cells, which leaves the door open at y = 7 and 8.
      world.set(x, y, 26, kFront[x - 41][y - 7]);
      world.set(x, y, 32, Block::Planks);
    }
  }
}

void build_roof_and_chimney(World& world) {
  // Each layer is solid and one cell shorter at both z ends: z = 25..33 at y = 11, down to z =
  // 28..30 at y = 14.
  for (std::int32_t k = 0; k <= 3; ++k) {
    for (std::int32_t z = 25 + k; z <= 33 - k; ++z) {
      for (std::int32_t x = 39; x <= 48; ++x) world.set(x, 11 + k, z, Block::Wood);
    }
  }
  // Set after the roof, because its lower four cells replace roof logs; the two at y = 15 and 16
  // stand above it.
  for (std::int32_t y = 11; y <= 16; ++y) world.set(46, y, 30, Block::Stone);
}

void grow_tree(World& world, Column at) {
  // The trunk stands on the heightmap, not on the levelled column.
  const std::int32_t g = ground_height(at.x, at.z);
  for (std::int32_t y = g + 1; y <= g + 5; ++y) world.set(at.x, y, at.z, Block::Wood);
  for (std::int32_t dy = 3; dy <= 6; ++dy) {
    // The three lower crown layers are 5 x 5 without their corners, 21 cells each, and the top one
    // is 3 x 3.
    const std::int32_t radius = dy == 6 ? 1 : 2;
    for (std::int32_t dz = -radius; dz <= radius; ++dz) {
      for (std::int32_t dx = -radius; dx <= radius; ++dx) {
        if (std::abs(dx) == 2 && std::abs(dz) == 2) continue;
        const std::int32_t x = at.x + dx;
        const std::int32_t y = g + dy;
        const std::int32_t z = at.z + dz;
        // Filling only Air keeps the trunk set above, the cabin and the neighbouring trees intact.
        if (BlockGrid::contains(x, y, z) && world.get(x, y, z) == Block::Air) world.set(x, y, z, Block::Leaves);
      }
    }
  }
}

void build_figure(World& world) {
  std::int32_t gy = 1;
  // Looks down for the first solid cell, passing through water, and puts gy just above it. The
  // ground here is lifted to 4 as lake shore, so gy becomes 5.
  for (std::int32_t y = 27; y >= 1; --y) {
    if (!is_passable(world.get(31, y, 18))) {
      gy = y + 1;
      break;
    }
  }
  for (std::int32_t x = 31; x <= 32; ++x) {
    for (std::int32_t z = 18; z <= 20; ++z) {
      world.set(x, gy + 1, z, Block::Wool);
      if (z != 19) world.set(x, gy, z, Block::Coal);
    }
  }
  world.set(31, gy + 1, 17, Block::Coal);
  world.set(32, gy + 1, 17, Block::Wool);
}

}  // namespace

// The order matters: terrain gives the others their ground, and the trees follow the cabin so that
// their leaves leave it whole.
World World::generate() {
  World world;
  build_terrain(world);
  build_cabin(world);
  build_roof_and_chimney(world);
  for (const Column tree : kTrees) grow_tree(world, tree);
  build_figure(world);

  world.status = "A little world. Make it yours.   [?] controls";
  // The y is the height of the feet. The ground formula gives 6 at (24, 10), and the top of that
  // cell is at 7.0, so a change to the formula may need a new start height.
  world.player = {24.5, 7.0, 10.5};
  world.yaw = 0.5;
  world.pitch = -0.06;
  world.status_timer = 6.0;
  return world;
}

}  // namespace vantok::playground::voxel
