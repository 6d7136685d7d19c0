// Cell core throughput: writing text through a chunk and diffing frames.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "vantok/render/chunk.hpp"

using namespace vantok::render;

namespace {

// All the measurements here work on a buffer of 200 x 60 cells. The text ones write one line to
// each of the 60 rows per iteration, through this shared helper. The diff ones draw a frame, swap,
// and draw again, because a diff needs an earlier frame to compare with.
void set_string(benchmark::State& state, const std::string& line) {
  Buffer buffer(200, 60);
  Chunk chunk(buffer);
  const Style style = Style{}.fg(Color::Cyan);
  for (auto _ : state) {
    for (std::uint16_t y = 0; y < 60; ++y) benchmark::DoNotOptimize(chunk.set_string(0, y, line, style));
  }
  // Throughput counts the UTF-8 bytes of the input, not cells: 60 x 200 = 12000 bytes per
  // iteration for the ASCII line.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 60 * line.size()));
}

void BM_SetStringAscii(benchmark::State& state) {
  std::string line;
  while (line.size() < 200) line += "The quick brown fox jumps over the lazy dog. ";
  // The phrase has 45 characters, so five copies make 225, cut here to exactly one row.
  set_string(state, line.substr(0, 200));
}
BENCHMARK(BM_SetStringAscii);

void BM_SetStringCjkEmoji(benchmark::State& state) {
  std::string line;
  for (int i = 0; i < 25; ++i) line += "\u4E16\u754C e\u0301 \U0001F600\U0001F44D\U0001F3FD ";
  set_string(state, line);
}
BENCHMARK(BM_SetStringCjkEmoji);

// Diff of a 200x60 frame with a share of the cells changed (in percent).
void BM_Diff(benchmark::State& state) {
  const auto percent = static_cast<std::size_t>(state.range(0));
  Buffer buffer(200, 60);
  Chunk chunk(buffer);
  // The fixed seed picks the same cells on every run, which keeps results comparable.
  std::mt19937 rng(7);
  std::vector<bool> changed(200 * 60);
  // The remainder is 0 to 99, so 100 marks every cell and 1 marks about one in a hundred.
  for (std::size_t i = 0; i < changed.size(); ++i) changed[i] = rng() % 100 < percent;
  auto draw = [&](bool second) {
    for (std::uint16_t y = 0; y < 60; ++y) {
      for (std::uint16_t x = 0; x < 200; ++x) {
        const bool alt = second && changed[std::size_t{y} * 200 + x];
        (void)chunk.set(x, y, Stylized::from_char(alt ? U'#' : U'.', Style{}.fg(alt ? Color::Red : Color::Grey)));
      }
    }
  };
  draw(false);
  // Makes the first drawing the earlier frame. The timed loop never swaps, so each iteration diffs
  // the same pair.
  buffer.swap_frames();
  draw(true);
  std::size_t count = 0;
  for (auto _ : state) {
    count = 0;
    auto diff = buffer.diff();
    for (auto c : *diff) {
      benchmark::DoNotOptimize(c);
      ++count;
    }
  }
  state.counters["changed"] = static_cast<double>(count);
}
BENCHMARK(BM_Diff)->Arg(1)->Arg(100);

// One unchanged 200x60 frame: draw every cell, walk the diff, swap.
void BM_UnchangedFrame(benchmark::State& state) {
  Buffer buffer(200, 60);
  const Style style = Style{}.fg(Color::Grey);
  auto draw = [&] {
    Chunk chunk(buffer);
    for (std::uint16_t y = 0; y < 60; ++y) {
      for (std::uint16_t x = 0; x < 200; ++x) (void)chunk.set(x, y, Stylized::from_char(U'.', style));
    }
  };
  draw();
  buffer.swap_frames();
  for (auto _ : state) {
    draw();
    std::size_t n = 0;
    auto diff = buffer.diff();
    // Summing gives the walk a result to keep, so the compiler cannot drop it.
    for (auto c : *diff) n += c.pos.x;
    benchmark::DoNotOptimize(n);
    buffer.swap_frames();
  }
}
BENCHMARK(BM_UnchangedFrame);

}  // namespace

BENCHMARK_MAIN();
