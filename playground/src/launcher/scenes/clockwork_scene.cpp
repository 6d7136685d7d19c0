// The clockwork card: the machine frozen on its creature's pose, seen from a
// slowly orbiting camera, scattered and glowing on a pulse.

#include <algorithm>
#include <array>
#include <cmath>

#include "launcher/catalog.hpp"
#include "launcher/scenes/draw_helpers.hpp"
#include "launcher/scenes/scene_frame.hpp"

namespace vantok::playground::launcher {
namespace {

// The camera's distance by variant: each variant shows the machine's form of its number.
constexpr std::array kDistances{9.4f, 9.6f, 9.0f};
// The variant serves both as index into kDistances and as the machine's form, so the card's
// variant count is checked against both.
static_assert(kDistances.size() == card_variant_count(ExperienceKind::Clockwork) &&
                  kDistances.size() <= clockwork::kFormCount,
              "each variant of the clockwork card needs a form of the machine and a distance in kDistances of the "
              "clockwork scene");

}  // namespace

void render_clockwork_scene(ScenePreviews& previews, const SceneFrame& frame) {
  const bool pulse = frame.pulse_active(2.0);
  const float dt = frame.dtf();
  const float t = frame.t;
  // Zero at the start of the pulse, about 1.09 at dt = 0.41, and back to zero near 0.83. The
  // absolute value then makes the parts fly out again, less far each time.
  const float scatter = pulse ? 1.9f * std::abs(std::sin(3.8f * dt)) * std::exp(-1.35f * dt) : 0.0f;
  const std::size_t form = frame.variant;
  const clockwork::OrbitCamera camera{
      .yaw = 0.55f + 0.65f * std::sin(0.34f * t) + 0.14f * t,
      .pitch = 0.36f + 0.08f * std::cos(0.25f * t),
      .distance = kDistances[form],
  };
  // The raster is capped at 144 × 72 however large the frame is, which bounds the cost. The loop
  // below stretches it by picking the nearest lower sample.
  const std::size_t rw = std::min<std::size_t>(frame.width(), 144);
  const std::size_t rh = std::min<std::size_t>(frame.height(), 72);
  {
    const clockwork::Machine machine = clockwork::Machine::with_scatter(form, 4.5 + frame.time, scatter);
    clockwork::rasterize_machine(previews.machine_raster, rw, rh, machine, camera);
  }
  const std::vector<clockwork::RgbF>& raster = previews.machine_raster.colour;
  const float tint = scatter > 0.01f ? scatter : 0.0f;
  for (std::size_t y = 0; y < frame.height(); ++y) {
    const std::size_t ry = rh * y / frame.height();
    for (std::size_t x = 0; x < frame.width(); ++x) {
      // The integer division stays below rw: with 200 columns and rw = 144, x = 199 reads column
      // 143.
      const clockwork::RgbF c = raster[ry * rw + rw * x / frame.width()];
      std::uint8_t* p = frame.view.at(x, y);
      p[0] = unit_byte(c.r + 0.14f * tint);
      p[1] = unit_byte(c.g + 0.08f * tint);
      p[2] = unit_byte(c.b + 0.03f * tint);
    }
  }
  if (pulse) {
    // Squared for a quick fall: the glow's strength goes from 0.55 to about 0.14 at dt = 1.
    const float fade = 1.0f - 0.5f * dt;
    add_glow(frame.view, 0.5f, 0.5f, 0.26f, pack_rgb(255, 206, 118), 0.55f * fade * fade);
  }
}

}  // namespace vantok::playground::launcher
