// The pet on screen at 200 x 60 cells of 8 x 16 pixels: one `Pet::update`
// under Kitty and Sixel, swimming and resting (time and bytes per frame,
// against the 1/30 s frame period), loading the reply pack, and the Sixel
// encoder against img2sixel on the same 192 x 192 sprite.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "wavelorn_pet/animation/sprite.hpp"
#include "wavelorn_pet/pet/pet.hpp"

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
  const auto start = std::chrono::steady_clock::now();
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
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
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
  std::string out;
  for (auto _ : state) {
    out.clear();
    encode_sixel(out, 1, 1, 192, sprite(), 0, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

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

}  // namespace

BENCHMARK(BM_UpdateKittySwimming);
BENCHMARK(BM_UpdateKittyResting);
BENCHMARK(BM_UpdateSixelSwimming);
BENCHMARK(BM_UpdateSixelResting);
BENCHMARK(BM_PackLoad);
BENCHMARK(BM_EncodeSixel192);
BENCHMARK(BM_Img2Sixel192)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
