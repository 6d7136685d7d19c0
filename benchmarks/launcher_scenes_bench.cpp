// The launcher's card previews at the preview sizes of a 100 × 30 screen
// (62 × 48 pixels) and a 200 × 26 screen (158 × 40), and one transition
// frame (two scenes and the wipe). Each iteration advances the scene clock
// by one frame of 1/30 s; the counters give the mean and the 95th
// percentile per frame and that percentile as a share of the frame period.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "launcher/fx/effects.hpp"
#include "launcher/scenes/scene_previews.hpp"

namespace {

using namespace vantok::playground::launcher;
using Clock = std::chrono::steady_clock;

constexpr double kFramePeriod = 1.0 / 30.0;

ScenePreviews& previews() {
  static ScenePreviews shared = ScenePreviews::create();
  return shared;
}

template <class Frame>
void timed_frames(benchmark::State& state, Frame frame) {
  std::vector<double> seconds;
  double t = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    frame(t);
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    t += kFramePeriod;
  }
  std::sort(seconds.begin(), seconds.end());
  double sum = 0.0;
  for (double s : seconds) sum += s;
  const double p95 = seconds[std::min(seconds.size() - 1, seconds.size() * 95 / 100)];
  state.counters["mean_us"] = sum / static_cast<double>(seconds.size()) * 1e6;
  state.counters["p95_us"] = p95 * 1e6;
  state.counters["p95_of_frame"] = p95 / kFramePeriod;
}

void BM_ScenePreview(benchmark::State& state) {
  const auto kind = static_cast<ExperienceKind>(state.range(0));
  const auto variant = static_cast<std::uint64_t>(state.range(1));
  const auto width = static_cast<std::size_t>(state.range(2));
  const auto height = static_cast<std::size_t>(state.range(3));
  // A pulse every 3 s keeps the pulse effects in the measurement.
  PixelBuffer pixels;
  timed_frames(state, [&](double t) {
    const CardState card{variant, std::floor(t / 3.0) * 3.0, 1};
    render_scene_preview(previews(), kind, width, height, t, card, pixels);
    benchmark::DoNotOptimize(pixels.data());
  });
}

void scene_arguments(benchmark::internal::Benchmark* b) {
  constexpr int kVariants[8]{3, 3, 3, 3, 3, 4, 3, 4};
  for (auto [w, h] : {std::pair{62, 48}, std::pair{158, 40}}) {
    for (int kind = 0; kind < 8; ++kind) {
      for (int variant = 0; variant < kVariants[kind]; ++variant) b->Args({kind, variant, w, h});
    }
  }
  b->ArgNames({"kind", "variant", "w", "h"});
}
BENCHMARK(BM_ScenePreview)->Apply(scene_arguments)->Unit(benchmark::kMicrosecond);

void BM_SceneTransition(benchmark::State& state) {
  const auto width = static_cast<std::size_t>(state.range(0));
  const auto height = static_cast<std::size_t>(state.range(1));
  PixelBuffer from, to, out;
  timed_frames(state, [&](double t) {
    // Voxel to plotter: the two dearest scenes.
    render_scene_preview(previews(), ExperienceKind::Voxel, width, height, t, CardState{}, from);
    render_scene_preview(previews(), ExperienceKind::Plotter, width, height, t, CardState{2, -100.0, 0}, to);
    blend_transition(from, to, width, height, 0.5f, pack_rgb(120, 220, 255), out);
    benchmark::DoNotOptimize(out.data());
  });
}
BENCHMARK(BM_SceneTransition)->Args({62, 48})->Args({158, 40})->ArgNames({"w", "h"})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
