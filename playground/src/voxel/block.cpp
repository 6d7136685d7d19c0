/*
 * Keeps one table row of texts and swatch colour per block kind and answers the lookups from it.
 * They all go through info(), which turns the enum value into a row number.
 */
#include "voxel/block.hpp"

namespace vantok::playground::voxel {
namespace {

struct BlockInfo {
  std::string_view name;
  std::string_view display;
  std::string_view label;
  render::Rgb swatch;
};

// Rows stand in enum order, because the enum value is the index: Planks is 7 and so the eighth
// row.
constexpr auto kInfo = std::to_array<BlockInfo>({
    {"Air", "Air", "Air", {135, 192, 238}},
    {"Grass", "Grass", "Grass", {92, 151, 50}},
    {"Dirt", "Dirt", "Dirt", {132, 91, 58}},
    {"Stone", "Stone", "Stone", {134, 137, 133}},
    {"Sand", "Sand", "Sand", {222, 210, 146}},
    {"Wood", "Oak log", "Log", {107, 79, 41}},
    {"Leaves", "Oak leaves", "Leaf", {53, 115, 38}},
    {"Planks", "Oak planks", "Plank", {179, 141, 82}},
    {"Glass", "Glass", "Glass", {170, 215, 221}},
    {"Water", "Water", "Water", {47, 116, 197}},
    {"Bedrock", "Bedrock", "Bedrock", {55, 57, 56}},
    {"Wool", "Wool", "Wool", {225, 226, 211}},
    {"Coal", "Coal", "Coal", {61, 55, 48}},
});
// Compares the number of rows only, not their order.
static_assert(kInfo.size() == kBlockKinds, "each block kind needs a row in kInfo");

// The remainder keeps the index inside the table: Block::Count, 13, gives row 0, Air.
const BlockInfo& info(Block block) { return kInfo[static_cast<std::size_t>(block) % kBlockKinds]; }

}  // namespace

std::string_view block_name(Block block) { return info(block).name; }
std::string_view display_name(Block block) { return info(block).display; }
std::string_view hotbar_label(Block block) { return info(block).label; }
render::Rgb swatch_color(Block block) { return info(block).swatch; }

}  // namespace vantok::playground::voxel
