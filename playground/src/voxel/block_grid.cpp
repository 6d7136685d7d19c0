/*
 * Writes cells of the shared block grid and tracks its highest filled layer.
 */
#include "voxel/block_grid.hpp"

namespace vantok::playground::voxel {

BlockGrid::BlockGrid() : cells_(std::make_shared<Cells>()) {}

void BlockGrid::set(std::int32_t x, std::int32_t y, std::int32_t z, Block block) {
  // Checked first, so an ignored write does not copy 131072 cells.
  if (!contains(x, y, z)) return;
  if (cells_.use_count() > 1) cells_ = std::make_shared<Cells>(*cells_);
  (*cells_)[index(x, y, z)] = static_cast<std::uint8_t>(block);
  if (block != Block::Air && y > top_layer_) top_layer_ = y;
}

}  // namespace vantok::playground::voxel
