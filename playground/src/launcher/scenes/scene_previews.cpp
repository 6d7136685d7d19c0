/*
 * Prepares what the experience cards' previews share and draws one preview at a time.
 * ScenePreviews::create parses the plot presets and generates the world ahead of any drawing.
 * render_scene_preview then sizes the pixel buffer, packs view, clock, variant and pulse into a
 * SceneFrame and passes it with the shared data to the preview function of the kind's catalogue
 * entry.
 */
#include "launcher/scenes/scene_previews.hpp"

#include <cmath>

#include "launcher/catalog.hpp"
#include "launcher/scenes/scene_frame.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::playground::launcher {

std::vector<PlotPreset> build_plot_presets() {
  const Card& card = catalog_entry(static_cast<std::uint8_t>(ExperienceKind::Plotter));
  std::vector<PlotPreset> presets;
  presets.reserve(card.plot_count());
  for (std::size_t i = 0; i < card.plot_count(); ++i) {
    auto plot = function_plotter::Plot::parse(card.plots[i].expression);
    if (!plot) vantok::panic("builtin launcher plot preset must parse");
    const function_plotter::PlotBounds bounds = (*plot)->bounds(-10.0, 10.0);
    const bool is_3d = (*plot)->is_spatial();
    presets.push_back(PlotPreset{std::move(*plot), bounds, is_3d, card.plots[i].bloom});
  }
  return presets;
}

ScenePreviews ScenePreviews::create() {
  ScenePreviews previews;
  previews.presets = build_plot_presets();
  previews.world = voxel::World::generate();
  return previews;
}

void render_scene_preview(ScenePreviews& previews, ExperienceKind kind, std::size_t width, std::size_t height,
                          double time, const CardState& card, PixelBuffer& pixels) {
  // Done before dt is formed, so a bad time gives a dt counted from 0 instead of a NaN.
  if (!std::isfinite(time)) time = 0.0;
  pixels.resize(width * height * 3);
  if (width == 0 || height == 0) return;
  // The kind is checked before it serves as a catalogue index; a preview of size zero has already
  // returned above.
  if (static_cast<std::uint8_t>(kind) >= kKindCount) {
    vantok::panic("scene preview of an unknown experience kind {}", static_cast<int>(kind));
  }
  const Card& entry = catalog_entry(static_cast<std::uint8_t>(kind));
  const SceneFrame frame{
      .view = PixelView{pixels, width, height},
      .time = time,
      .dt = time - card.pulse_time,
      .t = static_cast<float>(time),
      .variant = entry.variant_of(card.variant),
      .pulsed = card.pulses != 0 || card.pulse_time > 0.0,
  };
  entry.preview(previews, frame);
}

}  // namespace vantok::playground::launcher
