#pragma once
// The voxel view: the first-person picture of the world, ray-cast per pixel
// and drawn in half-block cells, with the tool, crosshair, title, aim and
// position lines, hearts, hotbar, status and key-help lines. It holds a
// snapshot of the world and only reads it; its mouse handling posts messages.

#include <cstdint>
#include <vector>

#include <vantok/render/chunk.hpp>
#include <vantok/tui/widget.hpp>

#include "voxel/rgbf.hpp"
#include "voxel/world.hpp"

namespace vantok::playground::voxel {

// The first-person picture: width x height pixels, row-major, top row first,
// each computed in f64 and kept as the screen shows it (clamped to 0..255 and
// truncated), which keeps a frame's picture small.
struct Picture {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<render::Rgb> pixels;

  render::Rgb at(std::uint16_t column, std::uint16_t row) const { return pixels[std::size_t{row} * width + column]; }
};

// The scene seen from the player's eye (pixels are about square: two per
// cell row), with the held tool drawn over its lower right.
Picture render_picture(const World& world, std::uint16_t width, std::uint16_t height);

// The hotbar's slot width and first column for a view `width` cells wide.
struct HotbarGeometry {
  std::uint16_t slot_width;
  std::uint16_t start;
};
HotbarGeometry hotbar_geometry(std::uint16_t width);

// Draws the whole view into `chunk` (picture, HUD and texts).
void draw_voxel_view(const World& world, render::Chunk& chunk);

class VoxelView final : public tui::WidgetOf<VoxelView> {
 public:
  explicit VoxelView(World world) : world_(std::move(world)) {}

  const World& world() const { return world_; }

  void render(tui::Chunk& chunk, const tui::RenderCtx& ctx) const override;
  void handle_event(const tui::Event& event, tui::EventCtx& ctx) const override;
  std::optional<std::string_view> key() const override { return "voxel-world"; }

 private:
  World world_;
};

}  // namespace vantok::playground::voxel
