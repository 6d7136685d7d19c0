// The voxel picture's hot path: one ray, texel, sky and fog per pixel of a
// 144 x 44 screen (144 x 74 pixels), from the spawn.
#include <benchmark/benchmark.h>

#include <cmath>

#include "voxel/texture.hpp"
#include "voxel/world.hpp"

using namespace vantok::playground::voxel;

namespace {

constexpr int kPictureWidth = 144;
constexpr int kPictureHeight = 74;
constexpr double kViewReach = 58.0;

void picture(benchmark::State& state, const World& world) {
  const Vec3 eye = world.eye();
  const Vec3 forward = world.view_direction();
  const Vec3 right{std::cos(world.yaw), 0.0, -std::sin(world.yaw)};
  const Vec3 up{-std::sin(world.yaw) * std::sin(world.pitch), std::cos(world.pitch),
                -std::cos(world.yaw) * std::sin(world.pitch)};
  const double focal = 0.62 * kPictureWidth;
  for (auto _ : state) {
    for (int r = 0; r < kPictureHeight; ++r) {
      for (int c = 0; c < kPictureWidth; ++c) {
        const double a = (c + 0.5 - kPictureWidth / 2.0) / focal;
        const double b = (kPictureHeight / 2.0 - r - 0.5) / focal;
        const Vec3 direction = (forward + right * a + up * b).normalized();
        const Rgbf sky = sky_color(direction, eye, world.elapsed, world.night);
        const auto hit = world.raycast(eye, direction, kViewReach, true);
        benchmark::DoNotOptimize(hit ? fog_blend(block_texel_color(*hit, world.elapsed, world.night), sky, hit->distance)
                                     : sky);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kPictureWidth * kPictureHeight);
}

void BM_VoxelPictureAtSpawn(benchmark::State& state) { picture(state, World::generate()); }
BENCHMARK(BM_VoxelPictureAtSpawn)->Unit(benchmark::kMillisecond);

// Looking along the lake towards the cabin: long shallow rays.
void BM_VoxelPictureAcrossTheLake(benchmark::State& state) {
  World world = World::generate();
  world.player = {33.5, 5.0, 12.5};
  world.yaw = 0.3;
  world.pitch = -0.02;
  picture(state, world);
}
BENCHMARK(BM_VoxelPictureAcrossTheLake)->Unit(benchmark::kMillisecond);

void BM_VoxelGenerate(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(World::generate());
}
BENCHMARK(BM_VoxelGenerate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
