/*
 * Compares the voxel view's colour functions with fixed numbers: the hash noise, block faces, the
 * sky, the fog and the final conversion to 8-bit channels. Colours stay in floating point until
 * to_rgb8, so expect_color compares each channel within 1e-9. Hits are built by hand with hit_at
 * and sky rays with direction, which keeps these tests independent of the world and the raycast.
 * Besides the fixed values, several tests check a relation, such as an edge against its own texel
 * or a cloudy ray against the bare gradient.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "voxel/texture.hpp"

namespace vantok::playground::voxel {
namespace {

void expect_color(Rgbf actual, Rgbf expected, const char* what) {
  EXPECT_NEAR(actual.r, expected.r, 1e-9) << what;
  EXPECT_NEAR(actual.g, expected.g, 1e-9) << what;
  EXPECT_NEAR(actual.b, expected.b, 1e-9) << what;
}

// The caller must keep point, cell and normal consistent: the top of cell y = 6 has its point at y
// = 7.0 and the normal (0, 1, 0). The distance is the same for each hit, so no expected colour
// here covers a change in it.
RayHit hit_at(Block block, Vec3 point, CellPos cell, CellPos normal) {
  return {.point = point, .distance = 1.0, .cell = cell, .normal = normal, .block = block};
}

TEST(VoxelTexture, HashNoiseAtFixedValues) {
  EXPECT_EQ(hash_noise(0), 0.0);
  EXPECT_DOUBLE_EQ(hash_noise(1), 0.2966587879454388);
  EXPECT_DOUBLE_EQ(hash_noise(12345), 0.9169602109857277);
  EXPECT_DOUBLE_EQ(hash_noise(0xDEADBEEF), 0.9304154175171665);
  // With all arguments 1 the result is the bare multipliers xored together. The next check pins
  // the wrap of negative cells: -374761393 becomes 3920205903 as an unsigned 32-bit value.
  EXPECT_EQ(hash_triple(1, 1, 1), 374761393u ^ 668265263u ^ 2147483647u);
  EXPECT_EQ(hash_triple(-1, 0, 0), static_cast<std::uint32_t>(-374761393));
}

// Expected colours come from an independent evaluation of the texture rules.
TEST(VoxelTexture, FaceColoursAtFixedPoints) {
  struct Case {
    const char* what;
    RayHit hit;
    double time;
    bool night;
    Rgbf expected;
  };
  // Several neighbouring cases sit on the same face and differ only in the point, so they pin both
  // sides of a boundary: y = 6.9 is still grass fringe while y = 6.2 is already the soil below.
  // The night grass is the day colour times 0.4, for example 81.108 * 0.4 = 32.443 in red.
  const Case cases[] = {
      {"grass top", hit_at(Block::Grass, {24.3, 7.0, 10.6}, {24, 6, 10}, {0, 1, 0}), 0, false,
       {81.10818292066179, 133.12321327195576, 44.080534196011847}},
      {"grass top at night", hit_at(Block::Grass, {24.3, 7.0, 10.6}, {24, 6, 10}, {0, 1, 0}), 0, true,
       {32.443273168264724, 53.249285308782312, 17.632213678404739}},
      {"grass fringe", hit_at(Block::Grass, {24.0, 6.9, 10.6}, {24, 6, 10}, {-1, 0, 0}), 0, false,
       {70.839691066672771, 116.26949294638682, 38.49983210145259}},
      {"grass side below the fringe", hit_at(Block::Grass, {24.0, 6.2, 10.6}, {24, 6, 10}, {-1, 0, 0}), 0, false,
       {98.209901200765245, 67.705310676285137, 43.152835376093819}},
      {"stone crack", hit_at(Block::Stone, {5.3, 3.52, 9.0}, {5, 3, 9}, {0, 0, -1}), 0, false,
       {88.040602207088313, 90.011660465455961, 87.383582787632434}},
      {"stone", hit_at(Block::Stone, {5.3, 3.58, 9.0}, {5, 3, 9}, {0, 0, -1}), 0, false,
       {123.69496003956026, 126.46425018969965, 122.77186332284711}},
      {"log ring", hit_at(Block::Wood, {40.5, 11.0, 26.05}, {40, 10, 26}, {0, 1, 0}), 0, false,
       {147.38764484520789, 121.68049748848559, 74.550727334494681}},
      {"log core", hit_at(Block::Wood, {40.5, 11.0, 26.5}, {40, 10, 26}, {0, 1, 0}), 0, false,
       {177.38846852156064, 146.44861936082333, 89.725562566138237}},
      {"bark on the outline", hit_at(Block::Wood, {40.01, 8.5, 26.0}, {40, 8, 26}, {0, 0, -1}), 0, false,
       {47.196598683342572, 34.846086878355727, 18.0846780001593}},
      {"plank seam", hit_at(Block::Planks, {41.3, 7.26, 26.0}, {41, 7, 26}, {0, 0, -1}), 0, false,
       {111.14405769157477, 87.549229801743252, 50.915154920162742}},
      {"plank", hit_at(Block::Planks, {41.0, 7.4, 26.3}, {41, 7, 26}, {-1, 0, 0}), 0, false,
       {139.92359827407631, 110.21914724382547, 64.099078538962331}},
      {"glass glint", hit_at(Block::Glass, {40.0, 8.5, 29.5}, {40, 8, 29}, {-1, 0, 0}), 0, false,
       {108.33198995694555, 136.07554836055357, 141.36003567552652}},
      {"glass pane", hit_at(Block::Glass, {40.0, 8.7, 29.3}, {40, 8, 29}, {-1, 0, 0}), 0, false,
       {56.213567138145763, 82.041422309726244, 85.839636305546904}},
      {"water", hit_at(Block::Water, {33.3, 5.0, 29.7}, {33, 4, 29}, {0, 1, 0}), 2.5, false,
       {65.172944262979399, 130.49508649547167, 203.05764808765977}},
      {"water from inside, night", hit_at(Block::Water, {33.3, 5.0, 29.7}, {33, 4, 29}, {0, 0, 0}), 2.5, true,
       {18.832373974230528, 37.707860193731491, 58.675537991410167}},
  };
  for (const Case& c : cases) expect_color(block_texel_color(c.hit, c.time, c.night), c.expected, c.what);
}

TEST(VoxelTexture, BlockEdgesAreDarker) {
  for (const double u : {0.005, 0.995}) {
    const double inner = u < 0.5 ? 0.02 : 0.98;  // the same texel, off the outline
    // The factor can be tested alone only because both points share a texel and so the same noise;
    // a point in another texel would differ by more than the outline's 0.84.
    const Rgbf edge = block_texel_color(hit_at(Block::Dirt, {12 + u, 4.0, 7.5}, {12, 3, 7}, {0, 1, 0}), 0, false);
    const Rgbf beside = block_texel_color(hit_at(Block::Dirt, {12 + inner, 4.0, 7.5}, {12, 3, 7}, {0, 1, 0}), 0, false);
    expect_color(edge, beside * 0.84, "outline");
  }
}

TEST(VoxelTexture, WaterHasNoTexelNoise) {
  // Two different texels of one water cell at one time differ only by the wave formula.
  const Rgbf a = block_texel_color(hit_at(Block::Water, {33.2, 5.0, 29.2}, {33, 4, 29}, {0, 1, 0}), 1.0, false);
  // The wave runs on world x and z and on the time, here 1.0. The product of the sines lies within
  // -1 and 1, so the share w of the lighter colour stays between 0.10 and 0.34.
  const double w = 0.22 + 0.12 * std::sin(1.3 + 3 * 33.2) * std::sin(4 * 29.2 - 1.0);
  expect_color(a, Rgbf{47, 116, 197} * (1 - w) + Rgbf{131, 183, 225} * w, "water");
}

// Gives a unit vector from grid steps: i turns the yaw by 0.031 radians, with 0 looking along +z,
// and j raises the pitch by 0.019, negative j looking down.
Vec3 direction(int i, int j) {
  const double yaw = i * 0.031;
  const double pitch = j * 0.019;
  return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

TEST(VoxelSky, GradientEnds) {
  // At height 30 the eye is above the cloud layer, so an upward ray shows the gradient without
  // clouds mixed in.
  const Vec3 above_clouds{10, 30, 10};
  for (const bool night : {false, true}) {
    expect_color(sky_color({0, 1, 0}, above_clouds, 0, night), night ? Rgbf{13, 21, 47} : Rgbf{97, 166, 232}, "zenith");
    expect_color(sky_color({1, 0, 0}, above_clouds, 0, night), night ? Rgbf{41, 52, 85} : Rgbf{184, 215, 241}, "horizon");
    // Downward rays keep the horizon colour; the gradient does not continue below y = 0.
    expect_color(sky_color(Vec3{0.6, -0.8, 0}, {10, 8, 10}, 0, night), night ? Rgbf{41, 52, 85} : Rgbf{184, 215, 241},
                 "below the horizon");
  }
}

TEST(VoxelSky, DiskCloudsAndStarsAtFixedDirections) {
  const Vec3 eye{24.5, 8.62, 10.5};
  struct Case {
    const char* what;
    int i, j;
    Rgbf night, day;
  };
  // A star keeps its exact colour even where the day column shows a cloud, while the moon and sun
  // disk is mixed with the cloud in front of it. The last case's day colour equals the zenith
  // colour, so the gradient is already at its end at a y of about 0.986.
  const Case cases[] = {
      {"plain", 0, 1, {40.3616384097067, 51.293242525032419, 84.133652127459087},
       {182.01651934444581, 213.88286721698671, 240.79481234597716}},
      {"cloud", 0, 5, {46.268959393715221, 56.129919328756131, 86.172159177184938},
       {194.46783811618656, 220.09567893900163, 237.58287980512273}},
      {"star by night, cloud by day", 9, 41, {205, 219, 236},
       {228.93019705122506, 237.9041934590976, 232.14052741681616}},
      {"moon and sun", 13, 12, {219, 226, 221}, {255, 246, 188}},
      {"disk behind a cloud", 13, 15, {104.04306398359338, 111.79441650657643, 129.3349921960679},
       {245.23241720122036, 245.24864747701693, 221.05951101125419}},
      {"star by night", 15, 74, {205, 219, 236}, {97, 166, 232}},
  };
  for (const Case& c : cases) {
    expect_color(sky_color(direction(c.i, c.j), eye, 3.0, true), c.night, c.what);
    expect_color(sky_color(direction(c.i, c.j), eye, 3.0, false), c.day, c.what);
  }
}

TEST(VoxelSky, NoCloudsFromAtOrAboveTheirLayer) {
  const Vec3 cloudy = direction(0, 5);
  const Rgbf gradient = sky_color(cloudy, {24.5, 30.0, 10.5}, 3.0, false);
  // The layer is at height 24 and the limit is inclusive: an eye exactly there sees no clouds, as
  // from 30.
  expect_color(sky_color(cloudy, {24.5, 24.0, 10.5}, 3.0, false), gradient, "eye at cloud height");
  EXPECT_NE(sky_color(cloudy, {24.5, 8.62, 10.5}, 3.0, false), gradient);
}

TEST(VoxelSky, StarsOnlyHighInTheNightSky) {
  const Rgbf star{205, 219, 236};
  int stars = 0;
  for (int i = 0; i < 200; ++i) {
    for (int j = -20; j < 80; ++j) {
      const Vec3 d = direction(i, j);
      // Stars are recognised by exact equality, which works because their colour is not blended
      // with the sky behind.
      const bool is_star = sky_color(d, {24.5, 30.0, 10.5}, 0, true) == star;
      stars += is_star;
      if (is_star) {
        // With these steps the first pitch that can hold a star is j = 7, where y is about 0.133;
        // j = 6 gives only 0.114.
        EXPECT_GT(d.y, 0.12);
      }
      EXPECT_NE(sky_color(d, {24.5, 30.0, 10.5}, 0, false), star);
    }
  }
  // Without this the loop would also pass if no star were ever drawn.
  EXPECT_GT(stars, 0);
}

TEST(VoxelColor, EightBitChannelsAreClampedAndTruncated) {
  const double nan = std::nan("");
  EXPECT_EQ(to_rgb8({-5.0, 0.99, 254.99}), (render::Rgb{0, 0, 254}));
  // NaN must come out as 0. Converting NaN or an out-of-range double straight to an integer type
  // is undefined, so the clamp has to come before the cast.
  EXPECT_EQ(to_rgb8({255.0, 300.0, nan}), (render::Rgb{255, 255, 0}));
}

TEST(VoxelFog, BlendsWithDistance) {
  const Rgbf surface{100, 50, 0};
  const Rgbf sky{200, 250, 100};
  expect_color(fog_blend(surface, sky, 5.0), surface, "near");
  expect_color(fog_blend(surface, sky, 22.0), surface, "fog start");
  // The values fit a sky share of (distance - 22) / 44, which is 0.5 here. At 58 it would be about
  // 0.82 but is capped at 0.8, giving 100 + 100 * 0.8 = 180 in red, and it stays there beyond.
  expect_color(fog_blend(surface, sky, 44.0), {150, 150, 50}, "half way");
  expect_color(fog_blend(surface, sky, 58.0), {180, 210, 80}, "limit");
  expect_color(fog_blend(surface, sky, 500.0), {180, 210, 80}, "beyond");
}

}  // namespace
}  // namespace vantok::playground::voxel
