#pragma once
// The 64 x 32 x 64 block grid, shared copy-on-write between copies of a world.

#include <array>
#include <cstdint>
#include <memory>

#include "voxel/block.hpp"

namespace vantok::playground::voxel {

class BlockGrid {
 public:
  static constexpr std::int32_t kWidth = 64;   // x
  static constexpr std::int32_t kHeight = 32;  // y
  static constexpr std::int32_t kDepth = 64;   // z
  static constexpr std::size_t kCells = std::size_t{kWidth} * kHeight * kDepth;
  using Cells = std::array<std::uint8_t, kCells>;

  // All Air.
  BlockGrid();

  // Negative coordinates wrap to huge unsigned values, so one comparison per
  // range rejects both ends.
  static constexpr bool contains(std::int32_t x, std::int32_t y, std::int32_t z) {
    return static_cast<std::uint32_t>(y) < static_cast<std::uint32_t>(kHeight) &&
           (static_cast<std::uint32_t>(x) | static_cast<std::uint32_t>(z)) < static_cast<std::uint32_t>(kWidth);
  }
  // A horizontal layer is contiguous; rows of constant z hold 64 consecutive x.
  static constexpr std::size_t index(std::int32_t x, std::int32_t y, std::int32_t z) {
    return (static_cast<std::size_t>(y) << 12) | (static_cast<std::size_t>(z) << 6) | static_cast<std::size_t>(x);
  }

  // Air outside the grid.
  Block get(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return contains(x, y, z) ? static_cast<Block>((*cells_)[index(x, y, z)]) : Block::Air;
  }
  // Ignored outside the grid; copies the cells first when another world shares them.
  void set(std::int32_t x, std::int32_t y, std::int32_t z, Block block);

  const Cells& cells() const { return *cells_; }
  // No layer above this one holds a block (-1 for an empty grid); rays that
  // rise above it cannot hit anything. Mining does not lower it.
  std::int32_t top_layer() const { return top_layer_; }
  bool shares_cells_with(const BlockGrid& other) const { return cells_ == other.cells_; }

  friend bool operator==(const BlockGrid& a, const BlockGrid& b) {
    return a.cells_ == b.cells_ || *a.cells_ == *b.cells_;
  }

 private:
  std::shared_ptr<Cells> cells_;
  std::int32_t top_layer_ = -1;
};

}  // namespace vantok::playground::voxel
