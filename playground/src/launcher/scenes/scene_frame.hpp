#pragma once
// What every scene of the previews receives for one frame.

#include <cmath>
#include <cstdint>

#include "launcher/scenes/pixel_buffer.hpp"
#include "launcher/scenes/scene_previews.hpp"

namespace vantok::playground::launcher {

struct SceneFrame {
  PixelView view;
  double time = 0.0;  // finite scene time
  double dt = 0.0;    // time since the card's last pulse
  float t = 0.0f;     // the time in the scenes' single precision
  std::uint64_t variant = 0;  // below the card's variant count
  bool pulsed = false;  // the card was ever pulsed

  std::size_t width() const { return view.width; }
  std::size_t height() const { return view.height; }
  float u(std::size_t x) const { return (static_cast<float>(x) + 0.5f) / static_cast<float>(view.width); }
  float v(std::size_t y) const { return (static_cast<float>(y) + 0.5f) / static_cast<float>(view.height); }
  // Negative zero compares equal to zero, so a pulse at this very instant counts.
  bool pulse_active(double length) const { return pulsed && std::isfinite(dt) && dt >= 0.0 && dt < length; }
  float dtf() const { return static_cast<float>(dt); }
};

// The pixel size the plotter renders its preset at for a preview of width × height.
struct PlotSize {
  std::uint32_t width;
  std::uint32_t height;
};
PlotSize plot_image_size(std::size_t width, std::size_t height);

// Glows along the desk's wave for a preview `width` pixels wide.
std::size_t desk_wave_count(std::size_t width);

// The HUD list's highlighted row at time t.
std::size_t hud_selected_row(float t);

void render_voxel_scene(ScenePreviews& previews, const SceneFrame& frame);
void render_clockwork_scene(ScenePreviews& previews, const SceneFrame& frame);
void render_desk_scene(const SceneFrame& frame);
void render_hud_scene(const SceneFrame& frame);
void render_pet_scene(const SceneFrame& frame);
void render_plotter_scene(const ScenePreviews& previews, const SceneFrame& frame);
void render_jellyfish_scene(ScenePreviews& previews, const SceneFrame& frame);
void render_doctor_scene(const SceneFrame& frame);

}  // namespace vantok::playground::launcher
