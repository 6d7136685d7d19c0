#pragma once
// Live animated previews of the experience cards: one small picture per
// kind and variant at a scene time, drawn into an RGB pixel buffer.

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "clockwork/raster.hpp"
#include "function_plotter/plot/plot.hpp"
#include "jellyfish/sea.hpp"
#include "launcher/card_state.hpp"
#include "launcher/scenes/pixel_buffer.hpp"
#include "voxel/world.hpp"

namespace vantok::playground::launcher {

struct PlotPreset {
  std::shared_ptr<const function_plotter::Plot> plot;
  function_plotter::PlotBounds bounds;  // for x in −10..10
  bool is_3d = false;
  bool bloom = false;
};

// The plotter card's plots parsed, in order; a text that does not parse stops
// the program.
std::vector<PlotPreset> build_plot_presets();

// Where the voxel flyover looked from in its last frame.
struct PreviewCamera {
  double eye_x = 0.0;  // feet position
  double eye_y = 0.0;
  double eye_z = 0.0;
  double yaw = 0.0;
  double pitch = 0.0;
  double time = 0.0;
  bool night = false;
};

// Read-only data and reused scratch of the scenes; built once per launcher.
struct ScenePreviews {
  jellyfish::SeaRaster sea;
  std::vector<PlotPreset> presets;
  voxel::World world;
  PreviewCamera camera;
  clockwork::MachineRaster machine_raster;

  // The presets parsed and the preview world generated.
  static ScenePreviews create();
};

// One frame of kind's preview at `time` into `pixels`, resized to width ×
// height RGB triples; the scene receives the variant the card's counter
// stands for. Never fails: sizes of zero draw nothing, a non-finite
// time counts as 0.
void render_scene_preview(ScenePreviews& previews, ExperienceKind kind, std::size_t width, std::size_t height,
                          double time, const CardState& card, PixelBuffer& pixels);

}  // namespace vantok::playground::launcher
