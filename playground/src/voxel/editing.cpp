// Mining and placing at the crosshair.

#include <string>

#include "voxel/world.hpp"

namespace vantok::playground::voxel {
namespace {

constexpr double kHalfWidth = World::kHalfWidth;
constexpr double kPlacingHeight = 1.8;

std::string with_name(std::string_view verb, Block block) {
  std::string text(verb);
  text += ' ';
  text += display_name(block);
  return text;
}

// Whether the unit cube of `cell` overlaps the player's box with its feet at `feet`.
bool overlaps_player(Vec3 feet, CellPos cell) {
  // The comparisons are strict, so touching is not overlapping. With feet at y = 7.0 the box ends
  // at 8.8: the cell at y = 6 stays free because 6 + 1 > 7.0 fails, y = 7 and y = 8 are taken, and
  // y = 9 is free again.
  return feet.x + kHalfWidth > cell.x && feet.x - kHalfWidth < cell.x + 1 && cell.y + 1 > feet.y &&
         feet.y + kPlacingHeight > cell.y && feet.z + kHalfWidth > cell.z && feet.z - kHalfWidth < cell.z + 1;
}

}  // namespace

void World::mine() {
  if (frozen()) return;
  // The flash starts even when nothing is hit, while place() starts it only once a block is set.
  action_flash = 1.0;
  // Editing reaches through water to the block behind it.
  const auto hit = raycast(eye(), view_direction(), kReach, false);
  if (!hit) {
    set_status("Aim at a block within 6 blocks.");
  } else if (hit->block == Block::Bedrock) {
    set_status("Bedrock is unbreakable.");
  } else {
    set(hit->cell.x, hit->cell.y, hit->cell.z, Block::Air);
    ++mined;
    set_status(with_name("Mined", hit->block));
  }
}

void World::place() {
  if (frozen()) return;
  const auto hit = raycast(eye(), view_direction(), kReach, false);
  if (!hit) {
    set_status("Aim at a nearby face to place a block.");
    return;
  }
  // The normal leads from the hit cell to the neighbour at that face: cell (10, 5, 10) with normal
  // (0, 1, 0) gives (10, 6, 10).
  const CellPos target = hit->cell + hit->normal;
  // BlockGrid ignores writes outside its range, so without this check a block could be counted as
  // placed but not stored.
  if (!BlockGrid::contains(target.x, target.y, target.z)) {
    set_status("Edge of this little world.");
  } else if (!is_passable(get(target.x, target.y, target.z)) || overlaps_player(player, target)) {
    set_status("Leave some room for yourself.");
  } else {
    // The remainder keeps any slot number inside the eight entries: 9 gives slot 1, Dirt.
    const Block block = kHotbar[selected_slot % kHotbar.size()];
    set(target.x, target.y, target.z, block);
    ++placed;
    action_flash = 1.0;
    set_status(with_name("Placed", block));
  }
}

}  // namespace vantok::playground::voxel
