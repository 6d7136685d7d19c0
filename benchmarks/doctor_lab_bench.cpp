// The doctor's lab at its frame rate: what a paused lab costs per second in
// frames and bytes (the goal is nothing), and what one frame forced while
// paused (a key that changes nothing) sends through the Kitty and the Sixel
// presenters (the goal is nothing too: the raster is unchanged); and what
// the lab animating costs on a Sixel and on a Kitty terminal.
#include <benchmark/benchmark.h>

#include <chrono>

#include "doctor/lab.hpp"
#include "kitty_frame.hpp"
#include "vantok/render/clock.hpp"
#include "vantok/render/kitty_presenter.hpp"
#include "vantok/render/sixel_presenter.hpp"

using namespace vantok::playground::doctor;
using namespace vantok::render;

namespace {

constexpr double kLabFps = 30.0;
constexpr CellPixels kCell{10, 20};
// A Sixel terminal with every behaviour the inline lab needs verified.
const RasterCapabilities kSixelTerminal{kCell, true, true, true, true};

TerminalProfile lab_profile() {
  TerminalProfile p;
  p.term = "xterm-kitty";
  p.terminal_name = "Bench";
  p.truecolor = true;
  return p;
}

// The bytes one frame of `buffer` sends through the presenter, which then
// counts it as shown.
std::size_t kitty_frame(KittyPresenter& presenter, const Buffer& buffer) {
  return vantok::bench::kitty_frame(presenter, buffer, kCell).value_or(0);
}

std::size_t sixel_frame(SixelPresenter& presenter, const Buffer& buffer) {
  auto plan = presenter.prepare(buffer, 0, 0, true, false, false);
  if (!plan) return 0;
  std::size_t bytes = 0;
  for (const SixelTile& tile : plan->tiles) bytes += tile.bytes->size();
  presenter.accept(std::move(*plan));
  return bytes;
}

// One lab tick per iteration, paused after the first frame; `forced`
// draws every tick as if a key had been pressed.
template <class Frame>
void paused_lab(benchmark::State& state, RasterSupport support, Frame frame, bool forced) {
  DoctorLab lab(lab_profile(), support);
  Buffer buffer(144, 28);
  const auto draw = [&] {
    buffer.swap_frames();
    Chunk chunk(buffer);
    (void)lab.draw(chunk);
    return frame(buffer);
  };
  (void)lab.update(SystemClock().now());
  draw();
  lab.toggle_pause();
  std::size_t renders = 0, bytes = 0, ticks = 0;
  for (auto _ : state) {
    ++ticks;
    const bool asked = lab.update(SystemClock().now()).value_or(true);
    if (!asked && !forced) continue;
    ++renders;
    bytes += draw();
  }
  const double seconds = static_cast<double>(ticks) / kLabFps;
  state.counters["renders_per_second"] = static_cast<double>(renders) / seconds;
  state.counters["bytes_per_second"] = static_cast<double>(bytes) / seconds;
}

void BM_PausedLabKitty(benchmark::State& state) {
  KittyPresenter presenter;
  paused_lab(state, RasterSupport::kitty(kCell), [&](const Buffer& b) { return kitty_frame(presenter, b); }, false);
}
BENCHMARK(BM_PausedLabKitty)->Iterations(300);

void BM_PausedLabSixel(benchmark::State& state) {
  SixelPresenter presenter(kSixelTerminal, false);
  paused_lab(state, RasterSupport::sixel(kCell), [&](const Buffer& b) { return sixel_frame(presenter, b); }, false);
}
BENCHMARK(BM_PausedLabSixel)->Iterations(300);

void BM_PausedLabForcedFramesKitty(benchmark::State& state) {
  KittyPresenter presenter;
  paused_lab(state, RasterSupport::kitty(kCell), [&](const Buffer& b) { return kitty_frame(presenter, b); }, true);
}
BENCHMARK(BM_PausedLabForcedFramesKitty)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_PausedLabForcedFramesSixel(benchmark::State& state) {
  SixelPresenter presenter(kSixelTerminal, false);
  paused_lab(state, RasterSupport::sixel(kCell), [&](const Buffer& b) { return sixel_frame(presenter, b); }, true);
}
BENCHMARK(BM_PausedLabForcedFramesSixel)->Iterations(30)->Unit(benchmark::kMillisecond);

// The lab animating on a Sixel terminal at 160 × 50 (a 160 × 24 viewport),
// one frame of its 30 per iteration: the loop wakes for the frame, and again
// 2 ms later when the terminal answers the frame's fence. Counters per
// second: frames drawn, Sixel tiles and bytes, and the share of a core the
// lab's updates, drawing and tile encoding took.
void BM_AnimatingLabSixel(benchmark::State& state) {
  SixelPresenter presenter(kSixelTerminal, false);
  DoctorLab lab(lab_profile(), RasterSupport::sixel(kCell));
  Buffer buffer(160, DoctorLab::VIEWPORT_ROWS);
  std::size_t renders = 0, tiles = 0, bytes = 0, frames = 0;
  auto now = Instant{} + std::chrono::hours(1);
  const auto wake = [&](Instant at) {
    if (!lab.update(at).value_or(false)) return;
    ++renders;
    buffer.swap_frames();
    Chunk chunk(buffer);
    (void)lab.draw(chunk);
    const std::uint64_t before = presenter.tiles_written();
    bytes += sixel_frame(presenter, buffer);
    tiles += presenter.tiles_written() - before;
  };
  wake(now);
  renders = tiles = bytes = 0;
  const auto start = vantok::render::SystemClock{}.now();
  for (auto _ : state) {
    ++frames;
    now += std::chrono::microseconds(1'000'000 / 30);
    wake(now);
    wake(now + std::chrono::milliseconds(2));
  }
  const double busy = std::chrono::duration<double>(vantok::render::SystemClock{}.now() - start).count();
  const double seconds = static_cast<double>(frames) / kLabFps;
  state.counters["renders_per_second"] = static_cast<double>(renders) / seconds;
  state.counters["tiles_per_second"] = static_cast<double>(tiles) / seconds;
  state.counters["bytes_per_second"] = static_cast<double>(bytes) / seconds;
  state.counters["core_percent"] = 100.0 * busy / seconds;
}
BENCHMARK(BM_AnimatingLabSixel)->Iterations(90)->Unit(benchmark::kMillisecond);

// The same lab on a Kitty terminal, one frame per iteration: its turning
// picture goes out packed each frame. Counters per second: frames drawn,
// bytes, and the share of a core the updates, drawing and packing took.
void BM_AnimatingLabKitty(benchmark::State& state) {
  KittyPresenter presenter;
  DoctorLab lab(lab_profile(), RasterSupport::kitty(kCell));
  Buffer buffer(160, DoctorLab::VIEWPORT_ROWS);
  std::size_t renders = 0, bytes = 0, frames = 0;
  auto now = Instant{} + std::chrono::hours(1);
  const auto wake = [&](Instant at) {
    if (!lab.update(at).value_or(false)) return;
    ++renders;
    buffer.swap_frames();
    Chunk chunk(buffer);
    (void)lab.draw(chunk);
    bytes += kitty_frame(presenter, buffer);
  };
  wake(now);
  renders = bytes = 0;
  const auto start = vantok::render::SystemClock{}.now();
  for (auto _ : state) {
    ++frames;
    now += std::chrono::microseconds(1'000'000 / 30);
    wake(now);
  }
  const double busy = std::chrono::duration<double>(vantok::render::SystemClock{}.now() - start).count();
  const double seconds = static_cast<double>(frames) / kLabFps;
  state.counters["renders_per_second"] = static_cast<double>(renders) / seconds;
  state.counters["bytes_per_second"] = static_cast<double>(bytes) / seconds;
  state.counters["core_percent"] = 100.0 * busy / seconds;
}
BENCHMARK(BM_AnimatingLabKitty)->Iterations(90)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
