/*
 * Renders the launcher's card previews at chosen sizes, times and card states, then checks their
 * pixels against formulas recomputed here or against a second render. The pictures go through
 * render into one shared ScenePreviews object, which also keeps working state such as the sea
 * size, the machine raster and the camera. Tests that read this state must do so right after their
 * own render, because a later render can overwrite it. Smaller helpers, such as the plot size,
 * fog, pet pose and sprite drawing, are called directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "doctor/patterns.hpp"
#include "launcher/catalog.hpp"
#include "launcher/scenes/draw_helpers.hpp"
#include "launcher/scenes/pet_scene.hpp"
#include "launcher/scenes/scene_frame.hpp"
#include "launcher/scenes/scene_previews.hpp"
#include "launcher/scenes/voxel_scene.hpp"
#include "voxel/texture.hpp"
#include "wavelorn_pet/animation/frame_image.hpp"

namespace vantok::playground::launcher {
namespace {

using Rgb3 = std::array<std::uint8_t, 3>;

// Built on first use and then shared by the tests of this process, so its buffers carry over from
// one render to the next.
ScenePreviews& shared_previews() {
  static ScenePreviews previews = ScenePreviews::create();
  return previews;
}

constexpr CardState kNeverPulsed{};

// The last field is 1 to mark the card as pulsed; with 0 there the pulse time is ignored, however
// recent it is.
CardState pulsed_at(double time, std::uint64_t variant = 0) { return CardState{variant, time, 1}; }

struct Picture {
  std::size_t width;
  std::size_t height;
  PixelBuffer bytes;
  Rgb3 at(std::size_t x, std::size_t y) const {
    const std::uint8_t* p = &bytes[(y * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

Picture render(ExperienceKind kind, std::size_t w, std::size_t h, double t, const CardState& card) {
  Picture picture{w, h, {}};
  render_scene_preview(shared_previews(), kind, w, h, t, card, picture.bytes);
  return picture;
}

// Every card of the table.
constexpr std::array<ExperienceKind, kKindCount> kKinds = [] {
  std::array<ExperienceKind, kKindCount> kinds{};
  for (std::uint8_t kind = 0; kind < kKindCount; ++kind) kinds[kind] = static_cast<ExperienceKind>(kind);
  return kinds;
}();

// One byte of slack per channel absorbs the difference between the double arithmetic here and the
// rounding or truncation in the scenes.
void expect_near(Rgb3 got, std::array<double, 3> want, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1.0) << what << " channel " << k;
}

// 0..1 light to a byte as the scenes store it.
double unit(double c) { return std::round(std::clamp(c, 0.0, 1.0) * 255.0); }

TEST(LauncherScenePreviews, PresetsParseWithTheirKinds) {
  const auto& presets = shared_previews().presets;
  ASSERT_EQ(presets.size(), 4u);
  const bool is_3d[]{true, true, true, false};
  // The first three presets are 3D and the last is flat; bloom belongs to index 2 alone.
  for (std::size_t i = 0; i < presets.size(); ++i) {
    EXPECT_EQ(presets[i].is_3d, is_3d[i]) << i;
    EXPECT_EQ(presets[i].bloom, i == 2) << i;
  }
}

TEST(LauncherScenePreviews, EveryKindAndVariantFillsEverySize) {
  // Covers zero width, zero height, sizes too small for details, odd sides, and both wide and
  // nearly square pictures.
  const std::pair<std::size_t, std::size_t> sizes[]{{0, 10}, {10, 0}, {1, 1}, {2, 3}, {7, 5}, {13, 9}, {62, 48}, {158, 40}};
  for (ExperienceKind kind : kKinds) {
    for (std::uint64_t variant = 0; variant < 4; ++variant) {
      for (auto [w, h] : sizes) {
        for (const CardState& card : {CardState{variant, -100.0, 0}, pulsed_at(2.5, variant)}) {
          // Starts with five stale bytes, so the size check proves that the renderer resizes the
          // buffer itself, down to empty when a side is 0.
          PixelBuffer pixels(5, 7);
          render_scene_preview(shared_previews(), kind, w, h, 3.0, card, pixels);
          EXPECT_EQ(pixels.size(), w * h * 3) << static_cast<int>(kind) << " " << w << "×" << h;
        }
      }
    }
  }
}

TEST(LauncherScenePreviews, NonFiniteTimeCountsAsZero) {
  for (ExperienceKind kind : kKinds) {
    const Picture zero = render(kind, 30, 20, 0.0, kNeverPulsed);
    for (double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
      // Comparing whole pictures means that NaN or infinity must not reach even one pixel, in any
      // kind of card.
      EXPECT_EQ(render(kind, 30, 20, t, kNeverPulsed).bytes, zero.bytes) << static_cast<int>(kind);
    }
  }
}

TEST(LauncherScenePreviews, PulseAtThisInstantIsActiveAndANeverPulsedCardIsQuiet) {
  // At t = −99.5 a card with pulse_time −100 is half a second into a pulse,
  // but only if it was ever pulsed.
  const CardState far_past{0, -1.0e9, 0};
  for (ExperienceKind kind : kKinds) {
    const Picture quiet = render(kind, 40, 30, -99.5, far_past);
    // Neither card was ever pulsed, so their different pulse times must not show. The next line
    // changes the count to 1 and must alter the picture.
    EXPECT_EQ(render(kind, 40, 30, -99.5, kNeverPulsed).bytes, quiet.bytes) << static_cast<int>(kind);
    EXPECT_NE(render(kind, 40, 30, -99.5, CardState{0, -100.0, 1}).bytes, quiet.bytes) << static_cast<int>(kind);
  }
  // dt = 0 and dt = −0.0 are active; a pulse in the future is not.
  const Picture calm = render(ExperienceKind::Desk, 40, 30, 5.0, far_past);
  // A pulse starting exactly now already counts. Half a second ahead, dt = 5.0 − 5.5 is negative
  // and the card stays calm.
  EXPECT_NE(render(ExperienceKind::Desk, 40, 30, 5.0, pulsed_at(5.0)).bytes, calm.bytes);
  EXPECT_EQ(render(ExperienceKind::Desk, 40, 30, 5.0, pulsed_at(5.5)).bytes, calm.bytes);
}

TEST(LauncherScenePreviews, VariantsWrapPerKind) {
  // Variants are taken modulo the number each kind has: 7 and 3 differ by 4, as do 5 and 1 for the
  // four plot presets, while the voxel pair 4 and 1 differs by 3.
  EXPECT_EQ(render(ExperienceKind::Doctor, 40, 30, 1.0, CardState{7, -100.0, 0}).bytes,
            render(ExperienceKind::Doctor, 40, 30, 1.0, CardState{3, -100.0, 0}).bytes);
  EXPECT_EQ(render(ExperienceKind::Plotter, 40, 30, 1.0, CardState{5, -100.0, 0}).bytes,
            render(ExperienceKind::Plotter, 40, 30, 1.0, CardState{1, -100.0, 0}).bytes);
  EXPECT_EQ(render(ExperienceKind::Voxel, 40, 30, 1.0, CardState{4, -100.0, 0}).bytes,
            render(ExperienceKind::Voxel, 40, 30, 1.0, CardState{1, -100.0, 0}).bytes);
}

TEST(LauncherScenePreviews, JellyfishSupersamplesSmallPreviewsOnly) {
  struct Case {
    std::size_t w, h, sea_w, sea_h;
  };
  // Small previews are computed at twice each side and larger ones at their own size. The switch
  // lies between 200 × 120, which still doubles to 400 × 240, and 200 × 130, which does not.
  for (const Case c : {Case{100, 60, 200, 120}, Case{200, 130, 200, 130}, Case{200, 120, 400, 240}}) {
    // The picture is dropped; the call is made for the sea size it leaves in the shared object.
    render(ExperienceKind::Jellyfish, c.w, c.h, 1.0, kNeverPulsed);
    EXPECT_EQ(shared_previews().sea.width, c.sea_w) << c.w << "×" << c.h;
    EXPECT_EQ(shared_previews().sea.height, c.sea_h) << c.w << "×" << c.h;
  }
}

TEST(LauncherScenePreviews, PlotImageSize) {
  struct Case {
    std::size_t w, h;
    std::uint32_t pw, ph;
  };
  // Both sides double until the width reaches 158, then the height follows the aspect ratio: 120 ×
  // 40 gives 40 · 158 / 120 = 52.7, rounded to 53, and 400 × 10 gives 3.95, rounded to 4. An empty
  // preview still yields 1 × 1.
  for (const Case c : {Case{50, 30, 100, 60}, Case{120, 40, 158, 53}, Case{0, 0, 1, 1}, Case{79, 39, 158, 78},
                       Case{400, 10, 158, 4}}) {
    const PlotSize size = plot_image_size(c.w, c.h);
    EXPECT_EQ(size.width, c.pw) << c.w << "×" << c.h;
    EXPECT_EQ(size.height, c.ph) << c.w << "×" << c.h;
  }
}

TEST(LauncherScenePreviews, DoctorQuadrantsFollowThePattern) {
  constexpr std::size_t w = 40, h = 30;
  constexpr int pattern = 2;
  constexpr float t = 1.25f;
  // Variant 6 wraps to 6 mod 4 = 2, the pattern recomputed below.
  const Picture picture = render(ExperienceKind::Doctor, w, h, t, CardState{6, -100.0, 0});
  const auto colour = [](float u, float v) { return doctor::unpack_rgb(doctor::calibration_pattern_color(pattern, u, v, t)); };
  // Halves: mid row 15 and mid column 20; the right half's width counts from
  // the divider (hw = 40 − 20), so its local column is x − 20.
  const auto pu = [](std::size_t rx, double hw) { return static_cast<float>((rx + 0.5) / hw * 2.0 - 1.0); };
  {  // top left, odd (rx + ry): darkened
    // The four quadrants show one pattern in different treatments. Here 3 + 4 is odd, so red and
    // green drop to a third and blue to a half, but never below 16.
    const render::Rgb c = colour(pu(3, 20), pu(4, 15));
    expect_near(picture.at(3, 4), {c.r / 3.0, c.g / 3.0, std::max(c.b / 2, 16) * 1.0}, "top left odd");
  }
  {  // top left, even: lifted
    const render::Rgb c = colour(pu(4, 20), pu(4, 15));
    expect_near(picture.at(4, 4), {std::min(c.r + 20, 255) * 1.0, std::min(c.g + 10, 255) * 1.0, std::min(c.b + 30, 255) * 1.0},
                "top left even");
  }
  {  // top right: plain
    const render::Rgb c = colour(pu(5, 20), pu(7, 15));
    expect_near(picture.at(25, 7), {1.0 * c.r, 1.0 * c.g, 1.0 * c.b}, "top right");
  }
  {  // bottom left: 2 × 2 block centres
    // Local pixel (7, 5) belongs to the block of columns 6–7 and rows 4–5, whose centre is the
    // corner point (7.0, 5.0). That is why no half pixel is added.
    const render::Rgb c = colour(static_cast<float>(7.0 / 20 * 2 - 1), static_cast<float>(5.0 / 15 * 2 - 1));
    expect_near(picture.at(7, 15 + 5), {1.0 * c.r, 1.0 * c.g, 1.0 * c.b}, "bottom left");
  }
  {  // bottom right: × 1.12, truncated
    // Column 29 is local column 29 − 20 = 9 and row 17 is local row 17 − 15 = 2.
    const render::Rgb c = colour(pu(9, 20), pu(2, 15));
    expect_near(picture.at(29, 17), {std::floor(std::min(c.r * 1.12, 255.0)), std::floor(std::min(c.g * 1.12, 255.0)),
                                     std::floor(std::min(c.b * 1.12, 255.0))},
                "bottom right");
  }
}

TEST(LauncherScenePreviews, DoctorDividersKeepTheirColourUnderTheScanLine) {
  constexpr std::size_t w = 40, h = 30;
  // sweep = 0.7 / 1.4 = 0.5: the line crosses column 20, the divider column.
  const Picture picture = render(ExperienceKind::Doctor, w, h, 10.7, pulsed_at(10.0));
  // The dividers must keep one exact colour along their whole length, even where the scan line
  // passes over column 20.
  for (std::size_t x = 0; x < w; ++x) EXPECT_EQ(picture.at(x, 15), (Rgb3{56, 72, 108})) << x;
  for (std::size_t y = 0; y < h; ++y) EXPECT_EQ(picture.at(20, y), (Rgb3{56, 72, 108})) << y;
  const Picture calm = render(ExperienceKind::Doctor, w, h, 10.7, kNeverPulsed);
  EXPECT_NE(picture.at(19, 3), calm.at(19, 3));  // the line lights its neighbours
  EXPECT_EQ(picture.at(2, 3), calm.at(2, 3));    // and nothing far away
}

TEST(LauncherScenePreviews, ClockworkRepeatsColumnsPastTheRasterWidth) {
  const Picture wide = render(ExperienceKind::Clockwork, 288, 40, 2.0, kNeverPulsed);
  EXPECT_EQ(shared_previews().machine_raster.width, 144u);
  for (std::size_t y = 0; y < 40; ++y) {
    // The raster stops at 144 columns, half of 288, so each of its columns fills two neighbouring
    // pixels.
    for (std::size_t x = 0; x < 288; x += 2) ASSERT_EQ(wide.at(x, y), wide.at(x + 1, y)) << x << "," << y;
  }
  const Picture narrow = render(ExperienceKind::Clockwork, 100, 40, 2.0, kNeverPulsed);
  // A reference into the shared object, taken after the narrow render; another Clockwork render
  // would change what it shows.
  const auto& raster = shared_previews().machine_raster;
  ASSERT_EQ(raster.width, 100u);
  // At 100 columns the raster is not stretched, so each pixel is its raster colour converted with
  // unit_byte.
  for (std::size_t i = 0; i < 100 * 40; ++i) {
    const clockwork::RgbF c = raster.colour[i];
    ASSERT_EQ(narrow.at(i % 100, i / 100), (Rgb3{unit_byte(c.r), unit_byte(c.g), unit_byte(c.b)})) << i;
  }
}

TEST(LauncherVoxelFlyover, StarsOnlyAtNightHighInTheSky) {
  // A direction whose star cell fires, found on a fine sweep.
  std::optional<voxel::Vec3> star;
  // Noise above 0.998 is rare, hence the long search. The sweep covers 200000 · 0.000031 = 6.2
  // radians, nearly a full turn, and moves only about 0.015 cells per step, so it doesn't jump
  // over cells.
  for (int i = 0; i < 200000 && !star; ++i) {
    const double yaw = i * 0.000031;
    const voxel::Vec3 d = voxel::Vec3{std::sin(yaw) * 0.9, 0.3, std::cos(yaw) * 0.9}.normalized();
    if (voxel::hash_noise(voxel::hash_triple(static_cast<std::int32_t>(500 * d.x), static_cast<std::int32_t>(500 * d.y),
                                             static_cast<std::int32_t>(500 * d.z))) > 0.998)
      star = d;
  }
  ASSERT_TRUE(star);
  const voxel::Vec3 eye{30, 16, 30};
  // The same direction is tried by night and by day: the exact star colour must appear only with
  // the night flag set.
  EXPECT_EQ(voxel::sky_color(*star, eye, 0.0, true), (voxel::Rgbf{205, 219, 236}));
  EXPECT_NE(voxel::sky_color(*star, eye, 0.0, false), (voxel::Rgbf{205, 219, 236}));
  // Low in the sky there are no stars at all.
  for (int i = 0; i < 20000; ++i) {
    const double yaw = i * 0.0003;
    // After normalizing, the height is about 0.1, against 0.32 in the search above.
    const voxel::Vec3 d = voxel::Vec3{std::sin(yaw), 0.1, std::cos(yaw)}.normalized();
    ASSERT_NE(voxel::sky_color(d, eye, 0.0, true), (voxel::Rgbf{205, 219, 236})) << i;
  }
}

TEST(LauncherVoxelFlyover, FogByDistance) {
  const voxel::Rgbf texel{200, 100, 0};
  const voxel::Rgbf sky{0, 100, 250};
  EXPECT_EQ(flyover_fog(texel, sky, 20.0), texel);
  EXPECT_EQ(flyover_fog(texel, sky, 5.0), texel);
  // At distance 52 the texel keeps a fifth and the sky gives four fifths: red 200 · 0.2 = 40, blue
  // 250 · 0.8 = 200. Distance 90 gives the same, so distant blocks never vanish fully into the
  // sky.
  const voxel::Rgbf far = flyover_fog(texel, sky, 52.0);
  EXPECT_NEAR(far.r, 40.0, 1e-9);
  EXPECT_NEAR(far.b, 200.0, 1e-9);
  EXPECT_EQ(flyover_fog(texel, sky, 90.0), far);
}

TEST(LauncherVoxelFlyover, PulseLiftsTheEyeAndTheCameraIsRecorded) {
  render(ExperienceKind::Voxel, 20, 16, 7.9, CardState{1, -100.0, 0});
  // A copy, because the pulsed render below overwrites the shared camera.
  const PreviewCamera calm = shared_previews().camera;
  EXPECT_TRUE(calm.night);
  EXPECT_EQ(calm.time, 7.9);
  EXPECT_DOUBLE_EQ(calm.pitch, -0.24);
  render(ExperienceKind::Voxel, 20, 16, 7.9, pulsed_at(7.0, 1));
  // Both renders use time 7.9, so the orbit is equal and the 2.8 comes from the pulse alone, 0.9
  // seconds after its start.
  EXPECT_NEAR(shared_previews().camera.eye_y - calm.eye_y, 2.8, 1e-9);
  // The camera faces the orbit centre.
  EXPECT_NEAR(std::atan2(30.5 - calm.eye_x, 30.5 - calm.eye_z), calm.yaw, 1e-12);
}

TEST(LauncherVoxelFlyover, CrosshairFromEightPixels) {
  // The crosshair blends the centre twice toward (248, 250, 235); compare
  // each preview's centre with its neighbour two columns off the cross.
  const auto centre_lift = [](std::size_t w, std::size_t h) {
    const Picture p = render(ExperienceKind::Voxel, w, h, 3.0, kNeverPulsed);
    return p.at(w / 2, h / 2);
  };
  // Even over black the two blends leave 0.8775 · 248 ≈ 217 in red, so 200 is reached whatever the
  // scene shows there.
  const Rgb3 at8 = centre_lift(8, 8);
  EXPECT_GE(at8[0], 200);  // 0.35² of anything plus the mark's 0.8775 share
  // Without a crosshair the 7-wide preview's centre is the scene itself:
  // recompute its ray here.
  const Picture seven = render(ExperienceKind::Voxel, 7, 8, 3.0, kNeverPulsed);
  const PreviewCamera cam = shared_previews().camera;
  // The view axes follow from yaw and pitch alone: yaw 0 looks along +z, and a negative pitch
  // looks down. The right axis stays level, so the picture has no roll.
  const voxel::Vec3 forward{std::cos(cam.pitch) * std::sin(cam.yaw), std::sin(cam.pitch), std::cos(cam.pitch) * std::cos(cam.yaw)};
  const voxel::Vec3 right{std::cos(cam.yaw), 0.0, -std::sin(cam.yaw)};
  const voxel::Vec3 up{-std::sin(cam.yaw) * std::sin(cam.pitch), std::cos(cam.pitch), -std::cos(cam.yaw) * std::sin(cam.pitch)};
  const double f = 0.62 * 7;
  // Column 3 has its centre at 3.5, exactly the middle of 7, so the sideways part is 0. Row 4 of 8
  // has its centre half a pixel below the middle, hence −0.5.
  const voxel::Vec3 d = (forward + right * ((3 + 0.5 - 3.5) / f) + up * ((4.0 - 4 - 0.5) / f)).normalized();
  // The recorded camera height leaves out the 1.62 of eye height, which must be added before
  // casting the ray.
  const voxel::Vec3 eye{cam.eye_x, cam.eye_y + 1.62, cam.eye_z};
  // The sky is computed first because it serves twice: as the result when the ray hits nothing
  // within 54, and as the fog colour when it hits a block.
  voxel::Rgbf c = voxel::sky_color(d, eye, 3.0, false);
  if (const auto hit = shared_previews().world.raycast(eye, d, 54.0, true)) {
    c = flyover_fog(voxel::block_texel_color(*hit, 3.0, false), c, hit->distance);
  }
  const render::Rgb want = voxel::to_rgb8(c);
  EXPECT_EQ(seven.at(3, 4), (Rgb3{want.r, want.g, want.b}));
}

TEST(LauncherDeskPreview, WaveGlowCountAndBackground) {
  // 40 gives its half, 20, but 20 gives 16 instead of 10, so small previews keep a minimum.
  EXPECT_EQ(desk_wave_count(40), 20u);
  EXPECT_EQ(desk_wave_count(20), 16u);
  // The top-right corner is clear of windows, ring, wave and dock.
  constexpr std::size_t w = 60, h = 40;
  const double t = 2.0;
  const Picture picture = render(ExperienceKind::Desk, w, h, t, CardState{1, -100.0, 0});
  const std::size_t x = 57, y = 1;
  const double u = (x + 0.5) / w, v = (y + 0.5) / h;
  const double top[3]{0.08, 0.06, 0.14}, bottom[3]{0.14, 0.1, 0.22};
  const double left[3]{0.75, 0.64, 0.96}, right[3]{0.95, 0.68, 0.6};
  // Drops the sign along with the whole part, so −0.25 and 0.25 both give 0.25.
  const auto frac = [](double z) { return std::abs(z - std::trunc(z)); };
  // A narrow peak: 1 where the fraction is 0.5, falling to 0 at 1/14 ≈ 0.07 on either side. These
  // peaks form the grid lines.
  const auto g = [&](double z) { return std::max(0.0, 1.0 - 14.0 * std::abs(frac(z) - 0.5)); };
  const double a = 8 * u + 0.35 * std::sin(5 * v + 0.9 * t);
  const double b = 6 * v + 0.3 * std::cos(4.5 * u - 0.7 * t);
  const double grid = 0.26 * std::min(g(a) + g(b), 1.0);
  const double phase = frac(0.28 * t);
  // A diagonal band sweeps across the picture. At t = 2 the phase is 0.56, which puts its middle
  // at 1.6 · 0.56 − 0.3 = 0.596.
  const double band = 0.28 * std::exp(-std::pow((0.75 * u + 0.55 * v - (1.6 * phase - 0.3)) / 0.085, 2));
  std::array<double, 3> want{};
  for (int k = 0; k < 3; ++k) {
    // Grid and band are added as tinted light over a vertical gradient; unit then clamps the sum
    // before it becomes a byte.
    want[k] = unit(top[k] + (bottom[k] - top[k]) * v + (left[k] + (right[k] - left[k]) * u) * (grid + 0.45 * band));
  }
  expect_near(picture.at(x, y), want, "desk background");
}

TEST(LauncherDeskPreview, DockIconsFollowVariantAndPulse) {
  constexpr std::size_t w = 100, h = 100;
  // Icon centres: x = 0.32..0.62 + 0.03, y = 0.89.
  const auto icons = [&](const CardState& card) {
    const Picture p = render(ExperienceKind::Desk, w, h, 1.0, card);
    std::array<Rgb3, 4> out{};
    // The sampled columns are 35, 45, 55 and 65, one inside each icon.
    for (int k = 0; k < 4; ++k) out[k] = p.at(static_cast<std::size_t>((0.355 + 0.1 * k) * w), 89);
    return out;
  };
  // The grid under the dock shows through 15 % of 18 %: a byte or two.
  const auto same = [](Rgb3 a, Rgb3 b) {
    for (int k = 0; k < 3; ++k) {
      if (std::abs(a[k] - b[k]) > 2) return false;
    }
    return true;
  };
  // Variant 1 highlights icon 1, so icons 0, 2 and 3 look alike.
  const auto calm = icons(CardState{1, -100.0, 0});
  EXPECT_TRUE(same(calm[0], calm[2]));
  EXPECT_TRUE(same(calm[0], calm[3]));
  EXPECT_FALSE(same(calm[1], calm[0]));
  // Half a second into a pulse, icon 3 takes the highlighted look too, while icon 0 stays plain.
  const auto pulse = icons(CardState{1, 0.5, 1});
  EXPECT_TRUE(same(pulse[3], pulse[1]));
  EXPECT_FALSE(same(pulse[3], pulse[0]));
}

TEST(LauncherHudPreview, HighlightedRowAdvancesAndWraps) {
  // Later times move down the rows and return to the first: 3.4 is on row 3, 4.5 back on row 0. A
  // negative time also gives row 0.
  EXPECT_EQ(hud_selected_row(0.0f), 0u);
  EXPECT_EQ(hud_selected_row(1.2f), 1u);
  EXPECT_EQ(hud_selected_row(3.4f), 3u);
  EXPECT_EQ(hud_selected_row(4.5f), 0u);
  EXPECT_EQ(hud_selected_row(-3.0f), 0u);
}

TEST(LauncherHudPreview, PanelBodyOverTheBackground) {
  constexpr std::size_t w = 100, h = 80;
  const double t = 0.0;  // top = 0.09
  const Picture picture = render(ExperienceKind::Hud, w, h, t, CardState{0, -100.0, 0});
  // Panel body right of every bar, below the tabs: x 0.9, y 0.09 + 0.5.
  const std::size_t x = 90, y = 47;
  const double u = (x + 0.5) / w, v = (y + 0.5) / h;
  // A soft glow centred at (0.74, 0.36) brightens the background under the panel.
  const double e = std::exp(-(4.5 * (u - 0.74) * (u - 0.74) + 4 * (v - 0.36) * (v - 0.36)));
  const double bg[3]{unit(0.032 + 0.035 * e), unit(0.044 + 0.075 * e), unit(0.078 + 0.105 * e)};
  const double body[3]{18, 25, 42};
  std::array<double, 3> want{};
  // The background is rounded to a byte before the panel is blended over it. In blue, 39 below and
  // 42 in the body give 0.22 · 39 + 0.78 · 42 = 41.3, so 41.
  for (int k = 0; k < 3; ++k) want[k] = std::round(0.22 * bg[k] + 0.78 * body[k]);
  expect_near(picture.at(x, y), want, "hud panel body");
}

TEST(LauncherPetPreview, Choreography) {
  const float w = 100, h = 60, room = 0.34f * (100 - 38);
  const PetPose patrol_mid = pet_choreography(0, 3.0f, w, h, room);
  EXPECT_TRUE(patrol_mid.mirrored);
  EXPECT_NEAR(patrol_mid.x, 0.52f * w, 1e-3f);
  EXPECT_FALSE(pet_choreography(0, 0.0f, w, h, room).mirrored);
  // Clip time counts from the start of the current phase, not from the start of the routine: time
  // 14 is 1 second into the rest.
  const PetPose rest = pet_choreography(0, 14.0f, w, h, room);
  EXPECT_EQ(rest.clip, 0u);
  EXPECT_NEAR(rest.clip_time, 1.0f, 1e-5f);
  EXPECT_EQ(preview_clip_frame(rest.clip, rest.clip_time), 19u);
  struct Tick {
    float tau;
    std::size_t frame;
  };
  // The samples sit on both sides of each change: frame 41 comes in between 4.75 and 4.85 and
  // leaves between 5.15 and 5.25. A negative time shows frame 19.
  for (const Tick c : {Tick{0.0f, 19}, Tick{4.75f, 19}, Tick{4.85f, 41}, Tick{5.15f, 41}, Tick{5.25f, 19}, Tick{6.35f, 19},
                       Tick{6.45f, 19}, Tick{-3.0f, 19}}) {
    EXPECT_EQ(preview_clip_frame(0, c.tau), c.frame) << c.tau;
  }
  EXPECT_EQ(pet_choreography(2, 40.0f, w, h, room).clip, 5u);
  EXPECT_EQ(pet_bubble_count(1), 18u);
  // Variant 4 wraps to 1 and so gets the same 18 bubbles.
  EXPECT_EQ(pet_bubble_count(4), 18u);
  EXPECT_EQ(pet_bubble_count(0), 13u);
  EXPECT_EQ(pet_bubble_count(2), 13u);
}

TEST(LauncherPetPreview, PulseLeapsWithTheCheerClipAndLowPreviewsKeepTheSprite) {
  // Every variant switches to clip 3 at τ = dt on the leap path; mirroring stays.
  for (std::uint64_t variant : {0u, 1u, 2u}) {
    const PetPose calm = pet_pose(variant, 3.0f, std::nullopt, 100, 60);
    const PetPose leap = pet_pose(variant, 3.0f, 0.575f, 100, 60);
    EXPECT_EQ(leap.clip, 3u) << variant;
    EXPECT_FLOAT_EQ(leap.clip_time, 0.575f);
    // 0.575 is half of 1.15, where the leap peaks at 60 · 0.45 = 27 pixels.
    EXPECT_NEAR(leap.leap_y, 60 * (0.6f - 0.15f), 1e-3f) << "top of the leap at dt = 1.15 / 2";
    EXPECT_EQ(leap.mirrored, calm.mirrored);
    // The pulse also sways the pet sideways, here by 2 · sin(1.4375) ≈ 1.98 pixels.
    EXPECT_NEAR(leap.x - calm.x, 0.02f * 100 * std::sin(2.5f * 0.575f), 1e-3f);
  }
  // A preview lower than the sprite keeps y at 0.5 S + 0.5 (S = 6 here).
  EXPECT_EQ(pet_sprite_size(40, 4), 6.0f);
  // The bottom limit would ask for 4 − 0.46 · 6 = 1.24, so in a preview this low the top limit of
  // 3.5 wins.
  EXPECT_FLOAT_EQ(pet_pose(2, 1.0f, std::nullopt, 40, 4).y, 3.5f);
  // At the bottom the sprite stops 0.46 S above the edge.
  const PetPose low_leap = pet_pose(0, 0.0f, 0.0f, 100, 60);
  EXPECT_LE(low_leap.y, 60 - 0.46f * pet_sprite_size(100, 60));
}

TEST(LauncherPetPreview, SpriteBlendsByStraightAlpha) {
  // At 320 pixels each preview pixel takes exactly one texel.
  constexpr std::size_t edge = 320;
  constexpr std::size_t frame = 19;
  // The frame is 320 × 320 with four bytes per texel, alpha last.
  const std::vector<std::uint8_t>& image = wavelorn_pet::frame_image(frame);
  for (bool mirrored : {false, true}) {
    PixelBuffer bytes(edge * edge * 3, 77);
    draw_pet_sprite(PixelView{bytes, edge, edge}, frame, 160.0f, 160.0f, edge, mirrored);
    std::size_t opaque = 0, clear = 0;
    for (std::size_t y = 0; y < edge; ++y) {
      for (std::size_t x = 0; x < edge; ++x) {
        // Mirroring reads the row backwards: preview column 0 takes texel column 319.
        const std::size_t sx = mirrored ? edge - 1 - x : x;
        const std::uint8_t* texel = &image[(y * edge + sx) * 4];
        const std::uint8_t* p = &bytes[(y * edge + x) * 3];
        // Only the two ends are compared: alpha 0 must leave the 77 untouched and alpha 255 must
        // replace it entirely. Partly transparent texels are passed over.
        if (texel[3] == 0) {
          ++clear;
          ASSERT_EQ((Rgb3{p[0], p[1], p[2]}), (Rgb3{77, 77, 77})) << x << "," << y;
        } else if (texel[3] == 255) {
          ++opaque;
          ASSERT_EQ((Rgb3{p[0], p[1], p[2]}), (Rgb3{texel[0], texel[1], texel[2]})) << x << "," << y;
        }
      }
    }
    // Without these counts, an image lacking opaque or clear texels would pass with nothing
    // compared.
    EXPECT_GT(opaque, 1000u);
    EXPECT_GT(clear, 1000u);
  }
}

TEST(LauncherPetPreview, LowPreviewKeepsTheSpriteAndPulsesSplash) {
  // Lower than the sprite's minimum of 6 pixels: still drawn, clipped.
  const Picture low = render(ExperienceKind::Pet, 40, 4, 1.0, kNeverPulsed);
  EXPECT_EQ(low.bytes.size(), 40u * 4 * 3);
  // Both pictures use time 20.6, so the pulse begun 0.6 seconds earlier is their only difference.
  const Picture calm = render(ExperienceKind::Pet, 60, 40, 20.6, kNeverPulsed);
  const Picture splash = render(ExperienceKind::Pet, 60, 40, 20.6, pulsed_at(20.0));
  EXPECT_NE(calm.bytes, splash.bytes);
}

}  // namespace
}  // namespace vantok::playground::launcher
