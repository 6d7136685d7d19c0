// The voxel picture's hot path: one ray, texel, sky and fog per pixel of a
// 144 x 44 screen (144 x 74 pixels), from the spawn; and the bytes the
// renderer writes per frame of the sandbox.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "frame_copy.hpp"
#include "vantok/render/render_builder.hpp"
#include "voxel/app.hpp"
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


// One frame tick and its terminal output per iteration; `bytes_per_frame`
// is what the renderer wrote on average. Idle, the clouds drift and the
// water moves; walking, the whole picture changes.
void frame_bytes(benchmark::State& state, World world) {
  const vantok::tui::ManualClock clock;
  VoxelRuntime runtime = headless_voxel(std::move(world), clock, 144, 44);
  std::string bytes;
  auto renderer = vantok::render::RenderBuilder().size(144, 44).build_render(
      FrameCopy{}, vantok::render::TerminalWriter(bytes));
  std::size_t written = 0;
  std::size_t frames = 0;
  for (auto _ : state) {
    clock.advance(kFrameTick);
    if (!runtime.step()) state.SkipWithError("step failed");
    renderer.content().frame = &runtime.frame();
    if (!renderer.render()) state.SkipWithError("render failed");
    // The first frame fills the whole screen; the rest are differences.
    if (frames++ > 0) written += bytes.size();
    bytes.clear();
  }
  state.counters["bytes_per_frame"] = frames > 1 ? static_cast<double>(written) / static_cast<double>(frames - 1) : 0;
}

void BM_VoxelFrameBytesIdle(benchmark::State& state) { frame_bytes(state, World::generate()); }
BENCHMARK(BM_VoxelFrameBytesIdle)->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_VoxelFrameBytesWalking(benchmark::State& state) {
  World world = World::generate();
  world.keys.independent = true;
  world.keys.held.insert(vantok::render::KeyCode::character(U'w'));
  frame_bytes(state, std::move(world));
}
BENCHMARK(BM_VoxelFrameBytesWalking)->Iterations(100)->Unit(benchmark::kMillisecond);

// The paused game at its frame ticks: renders and bytes per second, drawn
// only when the runtime drew a frame (as the event loop does). The goal is
// none of either.
void BM_VoxelPaused(benchmark::State& state) {
  const vantok::tui::ManualClock clock;
  World world = World::generate();
  world.paused = true;
  VoxelRuntime runtime = headless_voxel(std::move(world), clock, 144, 44);
  std::string bytes;
  auto renderer = vantok::render::RenderBuilder().size(144, 44).build_render(
      FrameCopy{}, vantok::render::TerminalWriter(bytes));
  if (!runtime.step()) state.SkipWithError("step failed");
  renderer.content().frame = &runtime.frame();
  if (!renderer.render()) state.SkipWithError("render failed");
  bytes.clear();
  std::size_t renders = 0, ticks = 0;
  for (auto _ : state) {
    ++ticks;
    clock.advance(kFrameTick);
    auto stepped = runtime.step();
    if (!stepped) state.SkipWithError("step failed");
    if (!stepped || !stepped->drawn) continue;
    ++renders;
    if (!renderer.render()) state.SkipWithError("render failed");
  }
  const double seconds = std::chrono::duration<double>(kFrameTick * static_cast<long>(ticks)).count();
  state.counters["renders_per_second"] = static_cast<double>(renders) / seconds;
  state.counters["bytes_per_second"] = static_cast<double>(bytes.size()) / seconds;
}
BENCHMARK(BM_VoxelPaused)->Iterations(600);

BENCHMARK_MAIN();
