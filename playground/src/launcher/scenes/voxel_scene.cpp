// The voxel card: a camera circling the preview world, one ray per pixel,
// under the game's own day or night sky; a pulse lifts the camera and adds a
// green glow.

#include "launcher/scenes/voxel_scene.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "launcher/catalog.hpp"
#include "launcher/scenes/draw_helpers.hpp"
#include "launcher/scenes/scene_frame.hpp"
#include "voxel/texture.hpp"

namespace vantok::playground::launcher {
namespace {

using voxel::Rgbf;
using voxel::Vec3;

// A variant's flight and sky.
struct Orbit {
  double base_height;
  double radius;
  double centre_x;
  double centre_z;
  double pitch;
  bool night = false;
};

// Indexed by the frame's variant, so the order here is the variant order.
constexpr std::array kOrbits{
    Orbit{14.2, 10.5, 30.0, 29.0, -0.2},
    Orbit{15.5, 11.5, 30.5, 30.5, -0.24, true},
    Orbit{20.5, 14.5, 31.0, 31.0, -0.44},
};
static_assert(kOrbits.size() == card_variant_count(ExperienceKind::Voxel),
              "each variant of the voxel card needs an orbit in kOrbits of the voxel scene");

constexpr double kReach = 54.0;

}  // namespace

// No fog up to distance 20, then linearly more, capped at 0.8 so a hit keeps at least a fifth of
// its own colour. At distance 40 the mix is half and half; from 52 on the cap holds.
Rgbf flyover_fog(Rgbf texel, Rgbf sky, double distance) {
  const double m = std::clamp((distance - 20.0) / 40.0, 0.0, 0.8);
  return texel * (1.0 - m) + sky * m;
}

void render_voxel_scene(ScenePreviews& previews, const SceneFrame& frame) {
  const std::uint64_t variant = frame.variant;
  const Orbit& orbit = kOrbits[variant];
  const bool night = orbit.night;
  const bool pulse = frame.pulse_active(1.8);
  const double t = frame.time;
  // Half a sine wave over the pulse: 0 at the start, 2.8 at 0.9 s and 0 again at 1.8 s, so the
  // camera does not jump when the pulse begins or ends.
  const double lift = pulse ? 2.8 * std::sin(std::numbers::pi * frame.dt / 1.8) : 0.0;
  const double x = orbit.centre_x + orbit.radius * std::cos(0.24 * t);
  const double z = orbit.centre_z + orbit.radius * std::sin(0.24 * t);
  const double y = orbit.base_height + 0.8 * std::sin(0.65 * t) + lift;
  // Yaw 0 looks along +z, which is why the x difference is the first argument of atan2; the camera
  // thus faces the orbit's centre.
  const double yaw = std::atan2(orbit.centre_x - x, orbit.centre_z - z);
  const double pitch = orbit.pitch;
  previews.camera = PreviewCamera{x, y, z, yaw, pitch, t, night};

  const Vec3 eye{x, y + 1.62, z};
  const Vec3 forward{std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
  const Vec3 right{std::cos(yaw), 0.0, -std::sin(yaw)};
  const Vec3 up{-std::sin(yaw) * std::sin(pitch), std::cos(pitch), -std::cos(yaw) * std::sin(pitch)};
  const double w = static_cast<double>(frame.width());
  const double h = static_cast<double>(frame.height());
  // Both axes divide by this width-based focal length, so pixels stay square and a taller preview
  // simply sees more above and below.
  const double focal = 0.62 * w;
  for (std::size_t py = 0; py < frame.height(); ++py) {
    const double sy = (h / 2.0 - static_cast<double>(py) - 0.5) / focal;
    for (std::size_t px = 0; px < frame.width(); ++px) {
      const double sx = (static_cast<double>(px) + 0.5 - w / 2.0) / focal;
      const Vec3 d = (forward + right * sx + up * sy).normalized();
      // The sky serves twice: as the pixel when the ray hits nothing, and as the colour the fog
      // fades towards.
      Rgbf colour = voxel::sky_color(d, eye, t, night);
      if (const auto hit = previews.world.raycast(eye, d, kReach, true)) {
        colour = flyover_fog(voxel::block_texel_color(*hit, t, night), colour, hit->distance);
      }
      const render::Rgb stored = voxel::to_rgb8(colour);
      std::uint8_t* p = frame.view.at(px, py);
      p[0] = stored.r;
      p[1] = stored.g;
      p[2] = stored.b;
    }
  }

  if (frame.width() >= 8 && frame.height() >= 8) {
    const std::size_t cx = frame.width() / 2;
    const std::size_t cy = frame.height() / 2;
    const auto mark = [&](std::size_t mx, std::size_t my) {
      std::uint8_t* p = frame.view.at(mx, my);
      constexpr float kMark[3]{248, 250, 235};
      for (int k = 0; k < 3; ++k) p[k] = channel_byte(0.35f * p[k] + 0.65f * kMark[k]);
    };
    // The two strokes cross at the centre, which is blended twice and so keeps only about 12% of
    // the scene (0.35 × 0.35).
    for (int k = -1; k <= 1; ++k) {
      mark(std::min<std::size_t>(cx + k, frame.width() - 1), cy);
      mark(cx, std::min<std::size_t>(cy + k, frame.height() - 1));
    }
  }
  if (pulse) {
    // Squared below: halfway, at 0.9 s, the fade is 0.5 and the glow's strength is down to 0.1625.
    const float fade = 1.0f - frame.dtf() / 1.8f;
    add_glow(frame.view, 0.5f, 0.5f, 0.18f, pack_rgb(160, 248, 175), 0.65f * fade * fade);
  }
}

}  // namespace vantok::playground::launcher
