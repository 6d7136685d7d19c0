// The desk card: two floating windows over an animated grid with a light
// band, a ring of dots, a wave and a dock; the palette follows the variant.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "launcher/catalog.hpp"
#include "launcher/scenes/draw_helpers.hpp"
#include "launcher/scenes/scene_frame.hpp"

namespace vantok::playground::launcher {
namespace {

// Not the desk's own palette: the preview paints its gradients and windows
// in float channels of colours of its own.
struct DeskSceneColours {
  ColorF top;     // 0..1
  ColorF bottom;  // 0..1
  ColorF left;    // 0..1
  ColorF right;   // 0..1
  // From here on channels run 0..255, as blend_rect and draw_window take them. The four above go
  // through unit_byte instead, so values of the two groups must not be swapped.
  ColorF body;
  ColorF border;
  ColorF tint1;
  ColorF tint2;
};

// By variant.
constexpr std::array kPalettes{
    DeskSceneColours{{0.04f, 0.06f, 0.11f}, {0.07f, 0.1f, 0.18f}, {0.42f, 0.9f, 0.8f}, {0.68f, 0.56f, 0.98f},
     {20, 28, 46}, {112, 224, 206}, {107.1f, 229.5f, 204}, {173.4f, 142.8f, 249.9f}},
    DeskSceneColours{{0.08f, 0.06f, 0.14f}, {0.14f, 0.1f, 0.22f}, {0.75f, 0.64f, 0.96f}, {0.95f, 0.68f, 0.6f},
     {38, 32, 56}, {175, 145, 232}, {191.25f, 163.2f, 244.8f}, {242.25f, 173.4f, 153}},
    DeskSceneColours{{0.86f, 0.84f, 0.8f}, {0.76f, 0.74f, 0.7f}, {0.18f, 0.52f, 0.48f}, {0.44f, 0.36f, 0.68f},
     {244, 240, 233}, {98, 110, 134}, {45.9f, 132.6f, 122.4f}, {112.2f, 91.8f, 173.4f}},
};
static_assert(kPalettes.size() == card_variant_count(ExperienceKind::Desk),
              "each variant of the desk card needs a palette in kPalettes of the desk scene");

// The dock: an icon for each variant, lit for the current one, and a last
// one lit by a pulse.
constexpr std::array kIcons{0.32f, 0.42f, 0.52f, 0.62f};
static_assert(kIcons.size() == kPalettes.size() + 1, "the desk scene's dock needs an icon in kIcons for each variant");

// The fraction without its sign: both 2.3 and -2.3 give 0.3.
float frac_abs(float z) { return std::abs(z - std::trunc(z)); }

// Brightness of a grid line centred where the fraction of z is 0.5. It falls to zero 1/14 to
// either side: z = 3.47 gives 1 - 14 · 0.03 = 0.58.
float grid_line(float z) { return std::max(0.0f, 1.0f - 14.0f * std::abs(frac_abs(z) - 0.5f)); }

// A 0..255 channel limited and truncated to a whole number.
float whole(float c) { return std::trunc(std::clamp(c, 0.0f, 255.0f)); }

// whole clamps first, so each cast gets a value a byte can hold.
PackedColor truncated(ColorF c) {
  return pack_rgb(static_cast<std::uint8_t>(whole(c[0])), static_cast<std::uint8_t>(whole(c[1])),
                  static_cast<std::uint8_t>(whole(c[2])));
}

void draw_background(const SceneFrame& frame, const DeskSceneColours& palette, bool pulse) {
  const float t = frame.t;
  const float dt = frame.dtf();
  // Position of the light band in its sweep, 0 to 1 and round again. A pulse restarts it from 0
  // and sweeps once per 1.4 of dt, against about 3.6 of t when idle.
  const float phase = pulse ? frac_abs(dt / 1.4f) : frac_abs(0.28f * t);
  // A pulse lifts the band to 0.8 at first, decaying towards the idle 0.28.
  const float strength = pulse ? 0.28f + 0.52f * std::exp(-1.8f * dt) : 0.28f;
  for (std::size_t y = 0; y < frame.height(); ++y) {
    const float v = frame.v(y);
    for (std::size_t x = 0; x < frame.width(); ++x) {
      const float u = frame.u(x);
      // a and b count grid lines across and down, about 8 by 6. The sine and cosine terms bend the
      // lines and let them drift.
      const float a = 8.0f * u + 0.35f * std::sin(5.0f * v + 0.9f * t);
      const float b = 6.0f * v + 0.3f * std::cos(4.5f * u - 0.7f * t);
      const float grid = 0.26f * std::min(grid_line(a) + grid_line(b), 1.0f);
      // Distance from the band's centre line in units of its width. 0.75u + 0.55v runs from 0 to
      // 1.3 over the picture and the centre from -0.3 to 1.3, so the band enters from beyond the
      // top left corner and leaves at the bottom right.
      const float d = (0.75f * u + 0.55f * v - (1.6f * phase - 0.3f)) / 0.085f;
      const float band = strength * std::exp(-d * d);
      std::uint8_t* p = frame.view.at(x, y);
      for (int k = 0; k < 3; ++k) {
        const float base = palette.top[k] + (palette.bottom[k] - palette.top[k]) * v;
        const float line = palette.left[k] + (palette.right[k] - palette.left[k]) * u;
        // The left-to-right gradient is added as light, scaled by grid and band, to the
        // top-to-bottom one.
        p[k] = unit_byte(base + line * (grid + 0.45f * band));
      }
    }
  }
}

}  // namespace

// One glow for every two pixels of width, and at least 16 so that a narrow wave does not fall
// apart: 100 pixels give 50, 20 give 16.
std::size_t desk_wave_count(std::size_t width) { return std::max<std::size_t>(width / 2, 16); }

// Everything blends over what is already there, so the order of the calls is the stacking: grid,
// first window, ring, second window, wave, dock. The variant must be a valid index into kPalettes.
void render_desk_scene(const SceneFrame& frame) {
  const std::uint64_t variant = frame.variant;
  const DeskSceneColours& palette = kPalettes[variant];
  const bool pulse = frame.pulse_active(2.0);
  const float t = frame.t;
  draw_background(frame, palette, pulse);

  const float x1 = 0.09f + 0.035f * std::sin(0.9f * t);
  const float y1 = 0.14f + 0.03f * std::cos(1.15f * t);
  draw_window(frame.view, x1, y1, 0.44f, 0.56f, palette.body, palette.border, palette.tint1);

  const ColorF dot{whole(palette.tint1[0]), whole(palette.tint1[1]), whole(palette.tint1[2])};
  for (int i = 0; i < 24; ++i) {
    const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 24.0f + 1.1f * t;
    // The centre uses the same sway as x1 and y1, so the ring rides along with the first window.
    // 0.31 is that window's left edge, 0.09, plus half its width of 0.44.
    const float dx = 0.31f + 0.035f * std::sin(0.9f * t) + 0.13f * std::cos(a);
    const float dy = 0.44f + 0.03f * std::cos(1.15f * t) + 0.16f * std::sin(a);
    // The test is negated so that a NaN is skipped as well, before the conversion to an unsigned
    // index.
    if (!(dx >= 0.0f && dx < 1.0f && dy >= 0.0f && dy < 1.0f)) continue;
    const auto px = static_cast<std::size_t>(dx * static_cast<float>(frame.width()));
    const auto py = static_cast<std::size_t>(dy * static_cast<float>(frame.height()));
    // The product is a float and can round up to the full width or height even for a fraction
    // below 1.
    if (px >= frame.width() || py >= frame.height()) continue;
    std::uint8_t* p = frame.view.at(px, py);
    for (int k = 0; k < 3; ++k) p[k] = channel_byte(p[k] + 0.85f * dot[k]);
  }

  // The opposite signs move this window against the first one. Drawn after the ring, it covers the
  // dots it overlaps.
  const float x2 = 0.46f - 0.028f * std::sin(0.9f * t);
  const float y2 = 0.24f - 0.027f * std::cos(1.15f * t);
  draw_window(frame.view, x2, y2, 0.45f, 0.52f, palette.body, palette.border, palette.tint2);

  const std::size_t n = desk_wave_count(frame.width());
  const PackedColor wave = truncated(palette.tint2);
  for (std::size_t i = 0; i < n; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(n);
    // Overlapping glows form the line. It starts 0.04 inside the window and spans 0.37 of the 0.45
    // width. The two sines swing it by at most 0.11 about y2 + 0.3, within the window's height of
    // 0.52.
    add_glow(frame.view, x2 + 0.04f + 0.37f * f,
             y2 + 0.3f + 0.08f * std::sin(10.0f * f - 3.2f * t) + 0.03f * std::cos(21.0f * f + 1.9f * t), 0.022f, wave,
             0.72f);
  }

  blend_rect(frame.view, 0.28f, 0.84f, 0.44f, 0.1f, palette.body, 0.82f);
  for (std::size_t k = 0; k < kIcons.size(); ++k) {
    // The first icons stand for the variants by index. The one after them has no variant and
    // follows the pulse.
    const bool active = k < kPalettes.size() ? variant == k : pulse;
    blend_rect(frame.view, kIcons[k], 0.86f, 0.065f, 0.06f, active ? palette.tint1 : palette.border, 0.85f);
  }
}

}  // namespace vantok::playground::launcher
