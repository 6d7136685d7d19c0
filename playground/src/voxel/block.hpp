#pragma once
// The block vocabulary: ids stored in the grid, their names and how each kind behaves.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <vantok/render/style.hpp>

namespace vantok::playground::voxel {

enum class Block : std::uint8_t {
  Air = 0,
  Grass = 1,
  Dirt = 2,
  Stone = 3,
  Sand = 4,
  Wood = 5,
  Leaves = 6,
  Planks = 7,
  Glass = 8,
  Water = 9,
  Bedrock = 10,
  Wool = 11,
  Coal = 12,
  Count,  // none: counts the kinds
};

inline constexpr std::size_t kBlockKinds = static_cast<std::size_t>(Block::Count);

// The eight placeable blocks, hotbar slot 0 to 7.
inline constexpr std::array<Block, 8> kHotbar = {
    Block::Grass, Block::Dirt, Block::Stone, Block::Wood,
    Block::Planks, Block::Leaves, Block::Sand, Block::Glass,
};

// The variant name, also the debug text.
std::string_view block_name(Block block);
// The name in status texts and the aim line, e.g. "Oak planks".
std::string_view display_name(Block block);
// The short name under a hotbar slot, e.g. "Plank".
std::string_view hotbar_label(Block block);
render::Rgb swatch_color(Block block);

// Air and water: the player walks through them and a block may be placed into them.
constexpr bool is_passable(Block block) { return block == Block::Air || block == Block::Water; }

}  // namespace vantok::playground::voxel
