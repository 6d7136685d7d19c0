// Raster output: Sixel encoding of a 512x512 image beside libsixel's encoder
// in-process on the same pixels (bytes beside time), a cached Sixel tile, and
// Kitty planning of unchanged rasters, which must write nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kitty_frame.hpp"
#include "recording_reporter.hpp"
#include "vantok/render/kitty_presenter.hpp"
#include "vantok/render/sixel.hpp"

#ifdef VANTOK_BENCH_LIBSIXEL
#include "libsixel_peer.hpp"
#endif

using namespace vantok::render;

namespace {

constexpr std::uint16_t kCellWidth = 8, kCellHeight = 16;
constexpr std::uint32_t kSide = 512;

// A smooth gradient with rings: many colours, runs of every length.
Raster test_image() {
  std::vector<Rgb> pixels;
  pixels.reserve(kSide * kSide);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const std::uint32_t dx = x - kSide / 2, dy = y - kSide / 2;
      const std::uint32_t ring = ((dx * dx + dy * dy) / 900) % 2;
      pixels.push_back({static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y / 2),
                        static_cast<std::uint8_t>(ring ? 220 : 40)});
    }
  }
  return *Raster::from_pixels(kSide, kSide, {0, 0, 0}, std::move(pixels));
}

RasterFragment cell_of(const Raster& raster, std::uint16_t columns, std::uint16_t rows, std::uint16_t c,
                       std::uint16_t r) {
  return {raster, columns, rows, c, r, RasterFit::Stretch, RasterAlign::Start, RasterAlign::Start, {}};
}

// The whole image as the Sixel presenter sends it: one tile per cell, at
// 8 x 16 pixels per cell, nothing cached.
void BM_SixelEncode512(benchmark::State& state) {
  const Raster image = test_image();
  const std::uint16_t columns = kSide / kCellWidth, rows = kSide / kCellHeight;
  std::size_t bytes = 0;
  for (auto _ : state) {
    SixelTileCache cache;
    bytes = 0;
    for (std::uint16_t r = 0; r < rows; ++r) {
      for (std::uint16_t c = 0; c < columns; ++c) {
        auto tile = encode_sixel_tile(cache, cell_of(image, columns, rows, c, r), kCellWidth, kCellHeight, 0,
                                      std::nullopt);
        bytes += (*tile)->size();
      }
    }
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SixelEncode512)->Unit(benchmark::kMillisecond);

void BM_SixelCachedTile(benchmark::State& state) {
  const Raster image = test_image();
  SixelTileCache cache;
  const RasterFragment fragment = cell_of(image, 64, 32, 10, 10);
  (void)encode_sixel_tile(cache, fragment, kCellWidth, kCellHeight, 0, std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(encode_sixel_tile(cache, fragment, kCellWidth, kCellHeight, 0, std::nullopt));
}
BENCHMARK(BM_SixelCachedTile);

#ifdef VANTOK_BENCH_LIBSIXEL
// libsixel's encoder in-process on the same pixels, with the same fixed
// palette and no dithering: the whole image in one call.
void libsixel_encode(benchmark::State& state, vantok::bench::LibsixelPeer& peer) {
  const Raster image = test_image();
  const std::span<const std::uint8_t> pixels(reinterpret_cast<const std::uint8_t*>(image.pixels().data()),
                                             std::size_t{kSide} * kSide * 3);
  for (auto _ : state) {
    if (!peer.encode(pixels, kSide, kSide)) {
      state.SkipWithError("sixel_encode failed");
      break;
    }
    benchmark::DoNotOptimize(peer.bytes().data());
  }
  state.counters["bytes"] = static_cast<double>(peer.bytes().size());
}
void BM_LibsixelEncode512(benchmark::State& state) {
  vantok::bench::LibsixelPeer peer(SIXEL_PIXELFORMAT_RGB888, std::nullopt);
  libsixel_encode(state, peer);
}
BENCHMARK(BM_LibsixelEncode512)->Unit(benchmark::kMillisecond);
// The same with libsixel's built-in xterm 256-colour palette: its faster path.
void BM_LibsixelEncode512Xterm256(benchmark::State& state) {
  vantok::bench::LibsixelPeer peer(SIXEL_PIXELFORMAT_RGB888, vantok::bench::LibsixelPeer::Xterm256{});
  libsixel_encode(state, peer);
}
BENCHMARK(BM_LibsixelEncode512Xterm256)->Unit(benchmark::kMillisecond);
#endif

// N rasters that neither change nor move: a frame costs planning only.
void BM_KittyPlanUnchanged(benchmark::State& state) {
  const auto n = static_cast<std::uint16_t>(state.range(0));
  Buffer buffer(200, 60);
  std::vector<Raster> rasters;
  for (std::uint16_t i = 0; i < n; ++i) rasters.push_back(*Raster::create(32, 32, {static_cast<std::uint8_t>(i), 0, 0}));
  const auto draw = [&] {
    for (std::uint16_t i = 0; i < n; ++i) {
      const std::uint16_t x = static_cast<std::uint16_t>(i % 50 * 4), y = static_cast<std::uint16_t>(i / 50 * 2);
      for (std::uint16_t r = 0; r < 2; ++r) {
        for (std::uint16_t c = 0; c < 4; ++c) (void)buffer.set_raster(x + c, y + r, cell_of(rasters[i], 4, 2, c, r));
      }
    }
  };
  KittyPresenter presenter;
  draw();
  if (!vantok::bench::kitty_frame(presenter, buffer, {kCellWidth, kCellHeight})) {
    state.SkipWithError("the first Kitty frame could not be planned");
    return;
  }
  buffer.swap_frames();
  draw();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto plan = presenter.prepare(buffer, {kCellWidth, kCellHeight}, 0, 0, false, 1);
    bytes = plan->output.size();
    benchmark::DoNotOptimize(plan);
  }
  if (bytes != 0) state.SkipWithError("an unchanged frame wrote Kitty output");
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_KittyPlanUnchanged)->Arg(1)->Arg(10)->Arg(100)->Arg(600);

// Prints our Sixel encode beside libsixel's after the table, time and bytes.
void print_sixel_ratio(const vantok::bench::RecordingReporter& reporter) {
  const auto* ours = reporter.find("BM_SixelEncode512");
  if (ours == nullptr) return;
  for (const char* peer : {"BM_LibsixelEncode512", "BM_LibsixelEncode512Xterm256"}) {
    const auto* theirs = reporter.find(peer);
    if (theirs == nullptr) continue;
    std::printf("Sixel encode of the same 512x512 image: ours %.2f ms %.0f bytes, %s %.2f ms %.0f bytes; "
                "ours / theirs: time %.2f, bytes %.2f\n",
                ours->wall_us / 1e3, ours->bytes, peer + 3, theirs->wall_us / 1e3, theirs->bytes,
                ours->wall_us / theirs->wall_us, ours->bytes / theirs->bytes);
  }
}

}  // namespace

int main(int argc, char** argv) { return vantok::bench::run_then(argc, argv, print_sixel_ratio); }
