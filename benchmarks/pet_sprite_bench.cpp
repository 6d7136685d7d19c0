// The pet's per-frame image work: composing the 192 x 192 sprite (a plain
// frame, a bite frame under the swallow shader, eating with the fish in
// hand) and decoding one embedded frame, against the 1/30 s frame period.
#include <benchmark/benchmark.h>

#include <chrono>

#include "wavelorn_pet/animation/frame_image.hpp"
#include "wavelorn_pet/animation/sprite.hpp"
#include "vantok/render/clock.hpp"

using namespace vantok::playground::wavelorn_pet;

namespace {

// Runs the body and reports percent_of_frame: one run's wall time as a
// percentage of the 1/30 s frame period.
template <class Body>
void measure(benchmark::State& state, Body body) {
  const auto start = vantok::render::SystemClock{}.now();
  for (auto _ : state) body();
  const std::chrono::duration<double> elapsed = vantok::render::SystemClock{}.now() - start;
  state.counters["percent_of_frame"] = elapsed.count() / static_cast<double>(state.iterations()) * 30.0 * 100.0;
}

void compose(benchmark::State& state, std::size_t frame, std::optional<FishInHand> fish,
             std::optional<GulpEnvelope> swallow) {
  frame_image(frame);  // decoded once, as in a session
  measure(state, [&] { benchmark::DoNotOptimize(compose_sprite(frame, 192, false, fish, swallow)); });
}

void BM_ComposePlain(benchmark::State& state) { compose(state, 19, std::nullopt, std::nullopt); }
void BM_ComposeBiteSub40(benchmark::State& state) { compose(state, 31, std::nullopt, gulp_envelope(40)); }
void BM_ComposeEatTreatWithFish(benchmark::State& state) { compose(state, 48, fish_in_hand(0), std::nullopt); }

void BM_DecodeFrame(benchmark::State& state) {
  measure(state, [] { benchmark::DoNotOptimize(decode_frame(31)); });
}

}  // namespace

BENCHMARK(BM_ComposePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeBiteSub40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComposeEatTreatWithFish)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
