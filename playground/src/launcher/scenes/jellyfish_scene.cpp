// The jellyfish card: the deep sea supersampled, graded per variant, with a
// wobbling ring and a flash on a pulse.

#include <algorithm>
#include <array>
#include <cmath>

#include "launcher/catalog.hpp"
#include "launcher/scenes/scene_frame.hpp"

namespace vantok::playground::launcher {
namespace {

// Turns a rendered sea into the card's pixels: render_sea fills the shared raster first, then each
// preview pixel is sampled from it, graded by the variant's function, lit by the pulse and clamped
// to a byte. The supersampled flag sets the raster size and also the way it is read, so both uses
// must agree: when it is true the raster is twice as wide and high and four samples are averaged,
// otherwise one sample is read directly.
ColorF sea_colour(const jellyfish::SeaRaster& sea, std::size_t x, std::size_t y, bool supersampled) {
  if (!supersampled) return sea.pixels[y * sea.width + x];
  ColorF sum{};
  for (std::size_t dy = 0; dy < 2; ++dy) {
    for (std::size_t dx = 0; dx < 2; ++dx) {
      const ColorF& s = sea.pixels[(2 * y + dy) * sea.width + 2 * x + dx];
      for (int k = 0; k < 3; ++k) sum[k] += s[k];
    }
  }
  for (float& c : sum) c *= 0.25f;
  return sum;
}

ColorF abyssal_cyan(ColorF c) { return {1.04f * c[0], 1.03f * c[1], 1.05f * c[2]}; }

// Negative weights can push a channel below zero, hence the floors: pure green would give red
// -0.12 and becomes 0. Values above 1 are left for unit_byte to clamp.
ColorF biolum_violet(ColorF c) {
  const float r = c[0], g = c[1], b = c[2];
  return {std::max(1.05f * r - 0.12f * g + 0.36f * b, 0.0f), std::max(0.62f * r + 0.36f * g + 0.05f * b, 0.0f),
          std::max(-0.28f * r + 0.62f * g + 0.78f * b, 0.0f)};
}

// Green gathers light from all three channels, while blue adds nothing to red. White becomes
// (0.62, 1.74, 1.28) here, and the excess is cut later by unit_byte.
ColorF emerald_deep(ColorF c) {
  const float r = c[0], g = c[1], b = c[2];
  return {std::max(0.5f * r + 0.12f * g, 0.0f), std::max(0.74f * r + 0.88f * g + 0.12f * b, 0.0f),
          std::max(0.18f * r + 0.34f * g + 0.76f * b, 0.0f)};
}

// What a variant shows: the sea's colour grade and the pulse ring's colour.
struct SeaVariant {
  ColorF (*grade)(ColorF c);
  ColorF ring;
};

constexpr std::array kSeaVariants{
    SeaVariant{abyssal_cyan, {0.24f, 0.92f, 1.0f}},
    SeaVariant{biolum_violet, {0.96f, 0.74f, 1.0f}},
    SeaVariant{emerald_deep, {0.35f, 1.0f, 0.76f}},
};
static_assert(kSeaVariants.size() == card_variant_count(ExperienceKind::Jellyfish),
              "each variant of the jellyfish card needs a grade and a ring colour in kSeaVariants of the jellyfish scene");

}  // namespace

void render_jellyfish_scene(ScenePreviews& previews, const SceneFrame& frame) {
  const bool pulse = frame.pulse_active(1.8);
  const float dt = frame.dtf();
  // A pulse pushes the sea's clock ahead, starting at 0 and easing towards 0.55 s; after 1 s the
  // lead is about 0.505 s.
  const double advance = pulse ? 0.55 * (1.0 - std::exp(-2.5 * frame.dt)) : 0.0;
  const std::size_t w = frame.width();
  const std::size_t h = frame.height();
  // Four samples per pixel are spent on small previews alone: 200 × 120 is exactly 24000 and still
  // gets a 400 × 240 raster.
  const bool supersampled = w * h <= 24000;
  const std::size_t s = supersampled ? 1 : 0;
  jellyfish::render_sea(previews.sea, w << s, h << s, frame.time + advance);

  const SeaVariant& shown = kSeaVariants[frame.variant];
  const ColorF ring_colour = shown.ring;
  const float a = std::clamp(dt / 1.8f, 0.0f, 1.0f);
  // The ring grows from radius 0.04 to 0.82, quickly at first because the exponent is below 1.
  const float r0 = 0.04f + 0.78f * std::pow(a, 0.74f);
  // The ring fades in over the first 1/9 s and reaches zero at 1.8 s, where the pulse window
  // closes.
  const float fade = std::min(9.0f * dt, 1.0f) * (1.0f - a) * (1.0f - a);
  const float flash = 0.24f * std::exp(-2.8f * dt);
  const float aspect = std::max(static_cast<float>(w) / static_cast<float>(h), 0.5f);

  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      ColorF c = shown.grade(sea_colour(previews.sea, x, y, supersampled));
      if (pulse) {
        const float px = (frame.u(x) - 0.5f) * aspect * 0.62f;
        const float py = frame.v(y) - 0.44f;
        const float r = std::hypot(px, py);
        const float theta = std::atan2(py, px);
        // A whole multiple of theta makes the wave meet itself where atan2 jumps from pi to -pi; a
        // fractional one would leave a visible seam. The same holds for the shimmer.
        const float wobble = 0.016f * std::sin(5.0f * theta + 4.2f * dt);
        const float outer = (r - (r0 + wobble)) / 0.044f;
        // The inner ring sits at about two thirds of the outer radius and takes the wobble with
        // the opposite sign, so the two bulge against each other.
        const float inner = (r - (0.66f * r0 - 0.7f * wobble)) / 0.036f;
        const float shimmer = std::sin(11.0f * theta - 6.5f * dt);
        const float ring = (std::exp(-outer * outer) + 0.52f * std::exp(-inner * inner)) * fade *
                           (0.72f + 0.28f * shimmer * shimmer);
        const float lum = 0.3f * c[0] + 0.55f * c[1] + 0.15f * c[2];
        // The flash scales with the pixel's own colour and brightness, so dark water stays dark
        // while white starts at 1.24. The ring is added outright and shows on dark water too.
        for (int k = 0; k < 3; ++k) c[k] = c[k] + c[k] * lum * flash + 0.72f * ring * ring_colour[k];
      }
      std::uint8_t* p = frame.view.at(x, y);
      for (int k = 0; k < 3; ++k) p[k] = unit_byte(c[k]);
    }
  }
}

}  // namespace vantok::playground::launcher
