// The pet card: the pet drawn from its own sprite frames over caustic water
// and a mock shell, with a halo and bubbles; a pulse makes it leap and splash.

#include "launcher/scenes/pet_scene.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "launcher/catalog.hpp"
#include "launcher/scenes/draw_helpers.hpp"
#include "launcher/scenes/scene_frame.hpp"
#include "common/pcg_hash.hpp"
#include "common/saturate.hpp"
#include "wavelorn_pet/animation/frame_image.hpp"

namespace vantok::playground::launcher {
namespace {

// Composes the pet preview from back to front: water, shell, splash, halo, sprite, then bubbles
// and droplets in front. A pose links the steps: the variant's choreography gives a position and a
// clip, pet_pose applies the leap and limits the height, and preview_clip_frame turns clip and
// clip time into a sprite frame. Poses are in pixels, while glows take fractions of the preview,
// so positions are divided by width and height on the way. Pose and bubbles are worked out from
// the variant, the time and the pulse's age, with no position carried over from the previous
// frame.
struct ClipStep {
  std::uint32_t end_tick;
  std::size_t frame;
};

// The total is in ticks and equals the last step's end_tick. The span does not own its steps, so
// they must outlive the clip, as the static arrays below do.
struct Clip {
  std::uint32_t total;
  std::span<const ClipStep> steps;
};

// End ticks are exclusive and must ascend, because the lookup takes the first one above the tick.
// Here frame 19 covers ticks 0 to 47, frame 41 covers 48 to 51, and 19 returns until 63.
constexpr ClipStep kRest[]{{48, 19}, {52, 41}, {64, 19}};
constexpr ClipStep kEatWave[]{{8, 48}, {16, 42}, {24, 49}, {32, 50}, {40, 49}, {48, 50}, {56, 42}, {64, 48}};
constexpr ClipStep kBob[]{{4, 60}, {8, 61}, {12, 62}, {16, 63}};
constexpr ClipStep kCheer[]{{4, 39}, {8, 36}, {24, 37}, {28, 40}, {32, 39}};
constexpr ClipStep kLookUp[]{{16, 51}, {32, 52}, {48, 53}, {64, 54}};
constexpr ClipStep kNap[]{{16, 44}, {32, 45}, {48, 46}, {64, 47}};

// The choreographies refer to clips by position in this table, so reordering it changes what they
// show.
constexpr std::array<Clip, 6> PREVIEW_CLIPS{{
    {64, kRest}, {64, kEatWave}, {16, kBob}, {32, kCheer}, {64, kLookUp}, {64, kNap},
}};

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::uint32_t kEdge = wavelorn_pet::kFrameEdge;

// fmod keeps the sign of its first argument, so a negative result is moved up by m: -1 with m = 18
// gives 17.
float non_negative_mod(float a, float m) {
  const float r = std::fmod(a, m);
  return r < 0.0f ? r + m : r;
}

float frac01(float z) {
  const float r = std::fmod(z, 1.0f);
  return r < 0.0f ? r + 1.0f : r;
}

void draw_water(const SceneFrame& frame) {
  const float t = frame.t;
  for (std::size_t y = 0; y < frame.height(); ++y) {
    const float v = frame.v(y);
    for (std::size_t x = 0; x < frame.width(); ++x) {
      const float u = frame.u(x);
      const float a = std::sin(13.5f * u + 4.2f * v + 1.15f * t);
      const float b = std::cos(21.0f * u - 5.8f * v - 0.88f * t + 1.2f);
      // The product of the waves is mapped to 0..1, and the fourth power thins it into bright
      // lines: 0.5 drops to 0.0625. The fractional power needs v to be at most 1, or its base
      // turns negative and yields NaN.
      const float caustic = std::pow(0.5f + 0.5f * a * b, 4.0f) * std::pow(1.0f - v, 1.45f);
      // Cutting at zero must come before the even power below, which would otherwise turn the
      // negative half of the wave into rays as well.
      const float c = std::max(0.0f, std::sin(8.0f * u - 2.4f * v + 0.8f * std::sin(0.4f * t)));
      const float ray = 0.65f * std::pow(c, 6.0f) * (1.0f - v);
      const float sand_edge = std::clamp((v - 0.8f) / 0.2f, 0.0f, 1.0f);
      const float sand = sand_edge * sand_edge;
      const float side = std::clamp(1.0f - 1.15f * (u - 0.5f) * (u - 0.5f), 0.45f, 1.0f);
      std::uint8_t* p = frame.view.at(x, y);
      p[0] = unit_byte(side * (0.022f + 0.045f * caustic + 0.015f * ray + 0.012f * sand));
      p[1] = unit_byte(side * (0.056f + 0.046f * (1.0f - v) + 0.165f * caustic + 0.065f * ray + 0.032f * sand));
      p[2] = unit_byte(side * (0.118f + 0.072f * (1.0f - v) + 0.22f * caustic + 0.115f * ray + 0.064f * sand));
    }
  }
}

void draw_splash(const SceneFrame& frame, float x, float y) {
  const float dt = frame.dtf();
  const float w = static_cast<float>(frame.width());
  const float h = static_cast<float>(frame.height());
  const float b = std::clamp(0.5f * dt, 0.0f, 1.0f);
  const float size = 0.06f + 0.4f * std::pow(b, 0.72f);
  const float rx = std::max(size, 0.01f);
  const float ry = std::max(0.3f * size, 0.01f);
  const float fade = std::min(10.0f * dt, 1.0f) * (1.0f - b) * (1.0f - b);
  const float uc = x / w;
  // The splash lies 0.22 of the height below the leap, but no lower than 0.92, so it stays in the
  // preview.
  const float vc = std::min(y / h + 0.22f, 0.92f);
  for (std::size_t py = 0; py < frame.height(); ++py) {
    const float ny = (frame.v(py) - vc) / ry;
    // Beyond 2.2 vertical radii the ring's term is below e^-29, so the whole row can be skipped.
    // The negated test skips NaN too.
    if (!(std::abs(ny) <= 2.2f)) continue;
    for (std::size_t px = 0; px < frame.width(); ++px) {
      // The scaled distance is 1 on the ellipse's rim, so d is zero there and grows to either side
      // in units of the ring's thickness.
      const float d = (std::hypot((frame.u(px) - uc) / rx, ny) - 1.0f) / 0.22f;
      const float ring = fade * std::exp(-d * d);
      if (!(ring > 0.01f)) continue;
      std::uint8_t* p = frame.view.at(px, py);
      p[0] = channel_byte(p[0] + 95.0f * ring);
      p[1] = channel_byte(p[1] + 225.0f * ring);
      p[2] = channel_byte(p[2] + 255.0f * ring);
    }
  }
}

// The source range [from, to) of sprite pixel i of s along one axis and its sample count.
struct SourceRange {
  float from;
  float to;
  int samples;
  // Samples sit at the middle of equal slices: a range from 10 to 12 with two samples reads texels
  // 10 and 11. The upper limit keeps rounding at the far edge from stepping outside the sprite.
  std::uint32_t sample(int k) const {
    const float at = from + (static_cast<float>(k) + 0.5f) / static_cast<float>(samples) * (to - from);
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(at), kEdge - 1);
  }
};

SourceRange source_range(std::int64_t i, std::int64_t s, bool mirrored) {
  const float edge = static_cast<float>(kEdge);
  const float fi = static_cast<float>(i);
  const float fs = static_cast<float>(s);
  float from = std::min(edge * fi / fs, edge);
  float to = std::min(edge * (fi + 1.0f) / fs, edge);
  // Mirroring reads the axis from its far end, so pixel 0 gets the last slice. Using i + 1 for the
  // start keeps from below to.
  if (mirrored) {
    from = std::clamp(edge * (1.0f - (fi + 1.0f) / fs), 0.0f, edge);
    to = std::clamp(edge * (1.0f - fi / fs), 0.0f, edge);
  }
  // An enlarged sprite takes one sample per axis, and a strongly reduced one is capped at four,
  // which bounds the work at 16 texels per pixel.
  const int samples = std::clamp(static_cast<int>(std::ceil(to - from)), 1, 4);
  return {from, to, samples};
}

}  // namespace

void draw_pet_sprite(PixelView view, std::size_t frame_index, float x, float y, std::int64_t s, bool mirrored) {
  const std::vector<std::uint8_t>& image = wavelorn_pet::frame_image(frame_index);
  // The corner is rounded to whole pixels and kept signed, since a sprite that overlaps the left
  // or top border has a negative corner.
  const std::int64_t left = saturate_cast<std::int64_t>(std::round(x)) - s / 2;
  const std::int64_t top = saturate_cast<std::int64_t>(std::round(y)) - s / 2;
  const auto w = static_cast<std::int64_t>(view.width);
  const auto h = static_cast<std::int64_t>(view.height);
  // Clipping starts at the first visible row: with top = -5 the loop begins at sprite row 5 and
  // writes to preview row 0.
  for (std::int64_t sr = std::max<std::int64_t>(0, -top); sr < s && top + sr < h; ++sr) {
    const SourceRange rows = source_range(sr, s, false);
    for (std::int64_t sc = std::max<std::int64_t>(0, -left); sc < s && left + sc < w; ++sc) {
      const SourceRange columns = source_range(sc, s, mirrored);
      float sum_a = 0.0f;
      float sum_c[3]{};
      for (int ky = 0; ky < rows.samples; ++ky) {
        const std::size_t row = std::size_t{rows.sample(ky)} * kEdge;
        for (int kx = 0; kx < columns.samples; ++kx) {
          const std::uint8_t* texel = &image[(row + columns.sample(kx)) * 4];
          const float a = static_cast<float>(texel[3]) / 255.0f;
          if (!(a > 0.0f)) continue;
          sum_a += a;
          // Colour is weighted by alpha, so the hidden colour of transparent texels cannot bleed
          // into the outline.
          for (int k = 0; k < 3; ++k) sum_c[k] += a * texel[k];
        }
      }
      if (sum_a <= 0.00001f) continue;
      const float coverage = std::min(sum_a / static_cast<float>(rows.samples * columns.samples), 1.0f);
      if (coverage <= 0.015f) continue;
      std::uint8_t* p = view.at(static_cast<std::size_t>(left + sc), static_cast<std::size_t>(top + sr));
      // Dividing by the summed alpha restores the plain colour before blending. One opaque texel
      // of 200 and one transparent texel give colour 200 at coverage 0.5, so half the background
      // remains.
      for (int k = 0; k < 3; ++k) p[k] = channel_byte(sum_c[k] / sum_a * coverage + p[k] * (1.0f - coverage));
    }
  }
}

namespace {

// The helpers take any counter and read it as the pet card does.
std::uint64_t pet_variant(std::uint64_t counter) {
  return catalog_entry(static_cast<std::uint8_t>(ExperienceKind::Pet)).variant_of(counter);
}

// Eighteen seconds are split into five acts, ending at 6, 9.5, 13, 15.6 and 18. Each act subtracts
// its start from m, so its clip begins at its first frame.
PetPose ocean_patrol(float t, float w, float h, float room) {
  const float m = non_negative_mod(t, 18.0f);
  if (m < 6.0f) {
    // One full sine period fits the act, so the swim starts and ends in the centre. The cosine is
    // the sign of the horizontal speed: negative means moving left, which mirrors the sprite.
    const float phase = 2.0f * kPi * m / 6.0f;
    return {0.52f * w + room * std::sin(phase), 0.56f * h + 0.05f * h * std::sin(2.2f * t), 2, m,
            std::cos(phase) < 0.0f};
  }
  if (m < 9.5f) return {0.52f * w + 0.18f * room * std::sin(0.9f * t), 0.56f * h + 0.035f * h * std::sin(1.8f * t), 1, m - 6.0f, false};
  if (m < 13.0f) return {0.52f * w + 0.15f * room * std::sin(0.7f * t), 0.55f * h + 0.03f * h * std::sin(1.6f * t), 4, m - 9.5f, false};
  if (m < 15.6f) return {0.52f * w, 0.57f * h + 0.025f * h * std::sin(1.5f * t), 0, m - 13.0f, false};
  // Half a sine period lifts the pet from 0.59 to 0.46 of the height at mid-act and sets it down
  // again by the end.
  const float hop = std::sin(kPi * std::clamp((m - 15.6f) / 2.4f, 0.0f, 1.0f));
  return {0.52f * w, h * (0.59f - 0.13f * hop), 3, m - 15.6f, false};
}

// A 4.8 s loop hops for 2.6 s and then plays clip 1 while floating. The sideways sway follows t
// rather than m, so x runs on smoothly across both changes.
PetPose playful_hop(float t, float w, float h, float room) {
  const float m = non_negative_mod(t, 4.8f);
  const float x = 0.52f * w + 0.35f * room * std::sin(1.2f * t);
  if (m < 2.6f) {
    const float hop = std::sin(kPi * std::clamp(m / 2.6f, 0.0f, 1.0f));
    return {x, h * (0.6f - 0.14f * hop), 3, m, std::cos(1.2f * t) < 0.0f};
  }
  return {x, 0.58f * h + 0.035f * h * std::sin(2.4f * t), 1, m - 2.6f, false};
}

PetPose cozy_nap(float t, float w, float h, float room) {
  // There are no acts here, so t itself serves as clip time and preview_clip_frame does the
  // looping.
  return {0.54f * w + 0.2f * room * std::sin(0.45f * t), 0.59f * h + 0.04f * h * std::sin(1.05f * t), 5, t, false};
}

// What a variant shows: how many bubbles rise and how the whale moves.
struct PetVariant {
  std::size_t bubbles;
  PetPose (*choreography)(float t, float w, float h, float room);
};

constexpr std::array kPetVariants{
    PetVariant{13, ocean_patrol},
    PetVariant{18, playful_hop},
    PetVariant{13, cozy_nap},
};
static_assert(kPetVariants.size() == card_variant_count(ExperienceKind::Pet),
              "each variant of the pet card needs a row in kPetVariants of the pet scene");

void draw_bubbles(const SceneFrame& frame, std::uint64_t variant) {
  const float t = frame.t;
  const std::size_t n = pet_bubble_count(variant);
  for (std::uint32_t i = 0; i < n; ++i) {
    // The seed depends on the index alone, so a bubble keeps its column, speed and size from frame
    // to frame. Unsigned arithmetic wraps by definition, and the different offsets give separate
    // draws.
    const std::uint32_t s = 1075806120u + 747796405u * i;
    const float fi = static_cast<float>(i);
    const float bx = frac01(pcg_hash01(s - 806140798u) + 0.03f * std::sin(1.3f * fi + 1.5f * t));
    const float speed = 0.09f + 0.11f * pcg_hash01(s + 1034178018u);
    // Subtracting the travelled distance moves the bubble up, and frac01 brings one that leaves at
    // the top back in at the bottom.
    const float by = frac01(pcg_hash01(s - 1150866804u) - speed * t);
    const float radius = 0.016f + 0.014f * pcg_hash01(s);
    const float shimmer = std::sin(fi + 2.2f * t);
    const float rise = 1.0f - by;
    // Intensity falls to zero at the top edge, so a bubble is gone before it wraps. Halfway up the
    // last factor is still 0.9375.
    const float intensity = 0.35f * (1.0f + shimmer * shimmer) * (1.0f - rise * rise * rise * rise);
    add_glow(frame.view, bx, by, radius, pack_rgb(130, 238, 255), intensity);
  }
}

void draw_droplets(const SceneFrame& frame, float x, float y) {
  const float dt = frame.dtf();
  const float u = x / static_cast<float>(frame.width());
  const float v = y / static_cast<float>(frame.height());
  const float fade = 1.0f - 0.5f * dt;
  for (std::uint32_t j = 0; j < 12; ++j) {
    const std::uint32_t q = 1345409778u + 747796405u * j;
    // The spread factor grows from 0.4 to 2.2 over two seconds, so the droplets fan out from the
    // pet as they fly.
    const float dx = u + (pcg_hash01(q) - 0.5f) * 0.32f * (0.4f + 0.9f * dt) +
                     0.015f * std::sin(static_cast<float>(j) + 6.0f * dt);
    // The clamp applies to the starting height alone; the climb is subtracted afterwards, so
    // droplets may leave through the top.
    const float dy = std::clamp(v - 0.06f, 0.05f, 0.92f) - (0.18f + 0.28f * pcg_hash01(q - 152914872u)) * dt;
    const float radius = 0.024f + 0.012f * pcg_hash01(q + 997951932u);
    add_glow(frame.view, dx, dy, radius, pack_rgb(175, 248, 255), 0.92f * fade * fade);
  }
}

}  // namespace

std::size_t preview_clip_frame(std::size_t clip, float tau) {
  const Clip& c = PREVIEW_CLIPS[clip];
  // Clip time runs at ten ticks a second, with negative times held at the start. With clip 0, 5 s
  // is tick 50 and shows frame 41, while 7 s is tick 70, wraps to 6 and shows frame 19.
  const std::uint64_t tick = saturate_cast<std::uint64_t>(std::trunc(std::max(tau, 0.0f) * 10.0f)) % c.total;
  for (const ClipStep& step : c.steps) {
    if (step.end_tick > tick) return step.frame;
  }
  return c.steps.back().frame;
}

std::size_t pet_bubble_count(std::uint64_t variant) { return kPetVariants[pet_variant(variant)].bubbles; }

PetPose pet_choreography(std::uint64_t variant, float t, float w, float h, float room) {
  return kPetVariants[pet_variant(variant)].choreography(t, w, h, room);
}

// The smaller limit wins, with a floor of 6 pixels: a 160 × 80 preview gives 62.4, cut to 62.
// Whole numbers let the renderer convert the size to an integer without loss.
float pet_sprite_size(float w, float h) { return std::trunc(std::max(std::min(0.78f * h, 0.64f * w), 6.0f)); }

PetPose pet_pose(std::uint64_t variant, float t, std::optional<float> pulse_dt, float w, float h) {
  const float sprite = pet_sprite_size(w, h);
  // The room shrinks as the sprite fills the width, and the floor stops it from going negative in
  // a preview narrower than the sprite. At 160 wide with a 62 pixel sprite it is about 33.
  PetPose pose = pet_choreography(variant, t, w, h, std::max(0.0f, 0.34f * (w - sprite)));
  if (pulse_dt) {
    const float dt = *pulse_dt;
    pose.clip = 3;
    pose.clip_time = dt;
    // The leap replaces the choreography's height, peaks after 0.575 s and lands at 1.15 s; the
    // limit then holds the sine at its end. Facing is kept, and x is merely nudged.
    pose.y = h * (0.6f - 0.15f * std::sin(kPi * std::min(dt / 1.15f, 1.0f)));
    pose.x += 0.02f * w * std::sin(2.5f * dt);
  }
  // This must be stored before y is limited, or the splash would follow the corrected height.
  pose.leap_y = pose.y;
  const float lower = 0.5f * sprite + 0.5f;
  // In a very low preview the upper bound could fall below the lower one; raising it keeps the
  // bounds in order, and y settles on the lower.
  const float upper = std::max(h - 0.46f * sprite, lower);
  pose.y = std::min(std::max(pose.y, lower), upper);
  return pose;
}

void render_pet_scene(const SceneFrame& frame) {
  const float w = static_cast<float>(frame.width());
  const float h = static_cast<float>(frame.height());
  const float t = frame.t;
  const float dt = frame.dtf();
  draw_water(frame);
  draw_shell_backdrop(frame.view, t);

  const bool pulse = frame.pulse_active(2.0);
  const float sprite = pet_sprite_size(w, h);
  const PetPose pose = pet_pose(frame.variant, t, pulse ? std::optional<float>(dt) : std::nullopt, w, h);
  if (pulse) draw_splash(frame, pose.x, pose.leap_y);
  add_glow(frame.view, pose.x / w, pose.y / h, 0.28f, pack_rgb(52, 165, 245), 0.24f);
  draw_pet_sprite(frame.view, preview_clip_frame(pose.clip, pose.clip_time), pose.x, pose.y,
                  static_cast<std::int64_t>(sprite), pose.mirrored);
  draw_bubbles(frame, frame.variant);
  if (pulse) draw_droplets(frame, pose.x, pose.y);
}

}  // namespace vantok::playground::launcher
