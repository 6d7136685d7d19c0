// The overlay's screen model against an independent VT screen on the same
// bytes, at 80 x 24 and 200 x 50: a shell session's mix of coloured listings,
// plain text, wide characters, full-screen redraws and scrolling regions.
// The goal is a ratio (ours / theirs bytes per second) of at least 1 at both
// sizes, with no drop at the larger area. Also the output scanner's rate.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include <fmt/format.h>

#include "vantok/overlay/output_scanner.hpp"
#include "vantok/overlay/screen_mirror.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace {

using vantok::overlay::OutputScanner;
using vantok::overlay::ScreenMirror;

// About 8 MB of output.
const std::string& session_bytes() {
  static const std::string bytes = [] {
    std::mt19937 rng(1);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::string out;
    while (out.size() < (8u << 20)) {
      switch (pick(10)) {
        case 0:
        case 1:
        case 2:  // a coloured listing
          for (int i = 0; i < 20; ++i) {
            out += fmt::format("\x1b[0{}m{}\x1b[0m  {:>8}  file_{:04}.txt\r\n", pick(2) ? ";1;34" : ";32",
                               "drwxr-xr-x", pick(100000), pick(10000));
          }
          break;
        case 3:
        case 4:
        case 5:  // plain text, long lines that wrap
          for (int i = 0; i < 20; ++i) {
            out += "The quick brown fox jumps over the lazy dog while the build log scrolls past; ";
            if (pick(3) == 0) out += "error: expected ';' before '}' token\r\n";
          }
          out += "\r\n";
          break;
        case 6:  // wide characters and a combining mark
          for (int i = 0; i < 10; ++i) out += "\u4E00\u4E8C\u4E09 caf\u00E9 e\u0301 \u3042\u3044\u3046\r\n";
          break;
        case 7:  // a full-screen program's redraw
          out += "\x1b[?1049h\x1b[H\x1b[2J";
          for (int y = 1; y <= 24; ++y) out += fmt::format("\x1b[{};1H\x1b[7m {:<30}\x1b[m row {}", y, "status", y);
          out += "\x1b[?1049l";
          break;
        case 8:  // a scrolling region
          out += "\x1b[2;20r\x1b[20;1H";
          for (int i = 0; i < 30; ++i) out += fmt::format("progress {}%\n", i);
          out += "\x1b[r";
          break;
        default:  // a prompt
          out += "\x1b]133;A\x07\x1b[1;32muser@host\x1b[m:\x1b[1;34m~/src\x1b[m$ ls -l\r\n\x1b]133;C\x07";
          break;
      }
    }
    return out;
  }();
  return bytes;
}

// About 8 MB of a cat of numbered lines, as the terminal gets them (CR LF).
const std::string& cat_bytes() {
  static const std::string bytes = [] {
    std::string out;
    for (int i = 0; out.size() < (8u << 20); ++i) {
      out += fmt::format("line {}: the quick brown fox jumps over the lazy dog\r\n", i);
    }
    return out;
  }();
  return bytes;
}

constexpr std::size_t kChunk = 4096;

template <class Feed>
void feed_in_chunks(benchmark::State& state, Feed&& feed, const std::string& bytes = session_bytes()) {
  for (auto _ : state) {
    for (std::size_t i = 0; i < bytes.size(); i += kChunk) feed(std::string_view(bytes).substr(i, kChunk));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_OurScreenModel(benchmark::State& state) {
  auto mirror = ScreenMirror::create(static_cast<std::uint16_t>(state.range(0)),
                                     static_cast<std::uint16_t>(state.range(1)), false);
  feed_in_chunks(state, [&](std::string_view chunk) { mirror->feed(chunk); });
}

// A cat scrolling through the scrollback mirror (its scrollback full) and
// through the restore mirror at 200 x 50, as the overlay feeds both.
void BM_CatIntoMirror(benchmark::State& state) {
  auto mirror = state.range(0) ? ScreenMirror::create(50, 200, false) : ScreenMirror::new_restore(50, 200, 1, 1);
  feed_in_chunks(state, [&](std::string_view chunk) { mirror->feed(chunk); }, cat_bytes());
}

void BM_IndependentVtScreen(benchmark::State& state) {
  vantok::test_support::VtScreen vt(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  feed_in_chunks(state, [&](std::string_view chunk) { vt.feed(chunk); });
}

void BM_OutputScanner(benchmark::State& state) {
  OutputScanner scanner;
  feed_in_chunks(state, [&](std::string_view chunk) { benchmark::DoNotOptimize(scanner.scan(chunk)); });
}

BENCHMARK(BM_OurScreenModel)->Args({24, 80})->Args({50, 200})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatIntoMirror)->ArgName("scrollback")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndependentVtScreen)->Args({24, 80})->Args({50, 200})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutputScanner)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
