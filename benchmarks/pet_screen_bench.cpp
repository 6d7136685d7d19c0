// The pet on screen at 200 x 60 cells of 8 x 16 pixels: one `Pet::update`
// under Kitty and Sixel, swimming and resting (time and bytes per frame,
// against the 1/30 s frame period), loading the reply pack, and render's Sixel
// encoder on the same 192 x 192 sprite beside libsixel's encoder in-process
// (bytes beside time) and beside img2sixel run as a process.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "recording_reporter.hpp"
#include "vantok/render/clock.hpp"
#include "vantok/render/sixel_picture.hpp"
#include "wavelorn_pet/animation/sprite.hpp"
#include "wavelorn_pet/pet/pet.hpp"

#ifdef VANTOK_BENCH_LIBSIXEL
#include "libsixel_peer.hpp"
#endif

using namespace vantok::playground::wavelorn_pet;

namespace {

constexpr std::uint16_t kCols = 200, kRows = 60, kCellW = 8, kCellH = 16;

const Pack& pack() {
  static const Pack loaded = *Pack::load(false, std::nullopt);
  return loaded;
}

Pet make_pet(bool kitty, FeatureSet features) {
  static const auto font = std::make_shared<const GlyphFont>(*GlyphFont::load(std::string(kGlyphFontPath)));
  if (!kitty) return Pet::create(pack(), std::move(features), false);
  return Pet::create(pack(), std::move(features), false, *PetKittyImages::create(), font);
}

void update(benchmark::State& state, bool kitty, bool swimming) {
  Pet pet = make_pet(kitty, swimming ? FeatureSet{PetFeature::Roam, PetFeature::Mouse} : FeatureSet{});
  std::string out;
  std::uint64_t frame = 0;
  std::size_t bytes = 0;
  const vantok::tui::Instant t0{};
  const auto start = vantok::render::SystemClock{}.now();
  for (auto _ : state) {
    if (swimming && pet.animation.chase_state == PetAnimation::kIdle) {
      // Back and forth across the screen.
      pet.animation.chase_state = PetAnimation::kActive;
      pet.animation.chase_col = pet.animation.x > kCols / 2 ? 2 : kCols - 2;
      pet.animation.chase_row = kRows / 2;
    }
    out.clear();
    benchmark::DoNotOptimize(pet.update(frame, kCols, kRows, kCellW, kCellH, t0 + std::chrono::milliseconds(frame * 33), out));
    bytes += out.size();
    ++frame;
  }
  const std::chrono::duration<double> elapsed = vantok::render::SystemClock{}.now() - start;
  const auto n = static_cast<double>(state.iterations());
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / n;
  state.counters["percent_of_frame"] = elapsed.count() / n * 30.0 * 100.0;
}

void BM_UpdateKittySwimming(benchmark::State& s) { update(s, true, true); }
void BM_UpdateKittyResting(benchmark::State& s) { update(s, true, false); }
void BM_UpdateSixelSwimming(benchmark::State& s) { update(s, false, true); }
void BM_UpdateSixelResting(benchmark::State& s) { update(s, false, false); }

void BM_PackLoad(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Pack::load(false, std::nullopt));
}

const std::vector<std::uint8_t>& sprite() {
  static const auto pixels = compose_sprite(19, 192, false, std::nullopt, std::nullopt);
  return pixels;
}

void BM_EncodeSixel192(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto sixel = vantok::render::encode_sixel_rgba(192, sprite(), {});
    if (!sixel) {
      state.SkipWithError("encode_sixel_rgba failed");
      break;
    }
    bytes = sixel->size();
    benchmark::DoNotOptimize(sixel->data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

#ifdef VANTOK_BENCH_LIBSIXEL
// libsixel on the same RGBA pixels with the same 3-3-2 palette and no
// dithering. It draws every pixel by its colour, so the transparent ones
// (zero) are left out as its key colour, black, which no opaque pixel of the
// sprite comes near (the run stops if one did). The faint edge pixels (alpha
// below one half, not zero) it draws where ours leaves them out:
// `extra_pixels`.
void BM_LibsixelEncode192(benchmark::State& state) {
  const std::vector<std::uint8_t>& pixels = sprite();
  std::size_t extra = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    const bool shown = pixels[i + 3] >= 128;
    const bool black = pixels[i] < 18 && pixels[i + 1] < 18 && pixels[i + 2] < 43;
    if (shown && black) {
      state.SkipWithError("an opaque pixel of the sprite would be libsixel's key colour");
      return;
    }
    if (!shown && !black) ++extra;
  }
  vantok::bench::LibsixelPeer peer(SIXEL_PIXELFORMAT_RGBA8888, 0);
  for (auto _ : state) {
    if (!peer.encode(pixels, 192, 192)) {
      state.SkipWithError("sixel_encode failed");
      break;
    }
    benchmark::DoNotOptimize(peer.bytes().data());
  }
  state.counters["bytes"] = static_cast<double>(peer.bytes().size());
  state.counters["extra_pixels"] = static_cast<double>(extra);
}
#endif

// The same sprite as a PPM file (transparent pixels black), converted by
// img2sixel per run (its process start included, as a user would run it).
void BM_Img2Sixel192(benchmark::State& state) {
  char path[] = "/tmp/pet_sprite_XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("mkstemp failed");
    return;
  }
  ::close(fd);
  {
    std::ofstream ppm(path, std::ios::binary);
    ppm << "P6\n192 192\n255\n";
    for (std::size_t i = 0; i < sprite().size(); i += 4) {
      const bool shown = sprite()[i + 3] >= 128;
      for (std::size_t k = 0; k < 3; ++k) ppm.put(static_cast<char>(shown ? sprite()[i + k] : 0));
    }
  }
  const std::string command = std::string("img2sixel ") + path + " > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("img2sixel failed");
      break;
    }
  }
  std::remove(path);
}

// Prints the Sixel encoders side by side after the table, time and bytes.
void print_sixel_ratios(const vantok::bench::RecordingReporter& reporter) {
  const auto* ours = reporter.find("BM_EncodeSixel192");
  if (ours == nullptr) return;
  std::printf("encode_sixel_rgba 192x192: %.1f us, %.0f bytes\n", ours->wall_us, ours->bytes);
  if (const auto* peer = reporter.find("BM_LibsixelEncode192")) {
    std::printf("libsixel sixel_encode in-process: %.1f us, %.0f bytes; ours / libsixel: time %.3f, bytes %.2f\n",
                peer->wall_us, peer->bytes, ours->wall_us / peer->wall_us, ours->bytes / peer->bytes);
  }
  if (const auto* process = reporter.find("BM_Img2Sixel192")) {
    std::printf("img2sixel as a process: %.1f us; ours / img2sixel: time %.4f\n", process->wall_us,
                ours->wall_us / process->wall_us);
  }
}

}  // namespace

BENCHMARK(BM_UpdateKittySwimming);
BENCHMARK(BM_UpdateKittyResting);
BENCHMARK(BM_UpdateSixelSwimming);
BENCHMARK(BM_UpdateSixelResting);
BENCHMARK(BM_PackLoad);
BENCHMARK(BM_EncodeSixel192)->Unit(benchmark::kMicrosecond);
#ifdef VANTOK_BENCH_LIBSIXEL
BENCHMARK(BM_LibsixelEncode192)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_Img2Sixel192)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return vantok::bench::run_then(argc, argv, print_sixel_ratios); }
