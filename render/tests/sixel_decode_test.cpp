// Our Sixel tiles decoded by an independent decoder (sixel2png from the
// Debian package libsixel-bin) must show the pixels we meant.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <png.h>

#include "raster_fixtures.hpp"
#include "vantok/render/sixel.hpp"

namespace vantok::render {
namespace {

namespace fs = std::filesystem;
using testing::fragment_of;

// Pixels are stored row by row from the top, three bytes each with no padding, which the index
// arithmetic of the comparison relies on.
struct Decoded {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

bool have_decoder() { return std::system("command -v sixel2png >/dev/null 2>&1") == 0; }

// Hands the bytes to the external decoder through files and reads its PNG back. Any step that
// fails gives nullopt. The process id keeps parallel runs apart, and the name keeps the cases
// apart.
std::optional<Decoded> decode(const std::vector<std::uint8_t>& sixel, const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("vantok-sixel-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path in = dir / (name + ".six"), out = dir / (name + ".png");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // command reads it.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(sixel.data()), sixel.size());
  const std::string command = "sixel2png -i '" + in.string() + "' -o '" + out.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, out.c_str())) return std::nullopt;
  // Must be set before the buffer is sized, since PNG_IMAGE_SIZE depends on the format.
  image.format = PNG_FORMAT_RGB;
  Decoded decoded{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr)) return std::nullopt;
  fs::remove_all(dir);
  return decoded;
}

// The colour the fixed palette shows for `c`, as a decoder turns percentages
// back into bytes.
Rgb palette_colour(Rgb c) {
  // The index packs red in the top three bits, green in the next three and blue in the lowest two.
  const unsigned i = sixel_palette_index(c);
  const auto byte = [](unsigned percent) { return static_cast<std::uint8_t>((percent * 255 + 50) / 100); };
  // Rounds l / 7 to a whole percentage: level 3 gives 607 / 14 = 43, which byte() turns into 110.
  const auto level7 = [](unsigned l) { return (l * 200 + 7) / 14; };
  const auto level3 = [](unsigned l) { return (l * 200 + 3) / 6; };
  return {byte(level7(i >> 5)), byte(level7((i >> 2) & 7)), byte(level3(i & 3))};
}

// Red climbs from left to right without reaching 255: at width 37 the last column has 36 * 255 /
// 37 = 248. Green flips every three rows, and blue changes once at half the width.
Raster pattern(std::uint32_t w, std::uint32_t h) {
  std::vector<Rgb> pixels;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // Stripes, a gradient and solid blocks: runs of every length.
      pixels.push_back({static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>((y / 3) % 2 ? 255 : 0),
                        static_cast<std::uint8_t>(x < w / 2 ? 40 : 200)});
    }
  }
  return *Raster::from_pixels(w, h, {}, pixels);
}

TEST(SixelDecode, IndependentDecoderSeesOurPixels) {
  if (!have_decoder()) GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
  struct Case {
    const char* name;
    RasterFragment fragment;
    std::uint16_t w, h;
  } cases[] = {
      {"red", testing::solid_cell({255, 0, 0}), 10, 20},
      {"pattern", fragment_of(pattern(37, 29)), 37, 29},
      {"scaled", fragment_of(pattern(9, 5), 2, 1, 1, 0), 16, 31},
  };
  for (const Case& c : cases) {
    // A fresh cache for each case, so no tile can come from an earlier one.
    SixelTileCache cache;
    auto tile = encode_sixel_tile(cache, c.fragment, c.w, c.h, 0, Rgb{0, 0, 0});
    ASSERT_TRUE(tile) << c.name;
    auto decoded = decode(**tile, c.name);
    ASSERT_TRUE(decoded) << c.name;
    // The size must match before pixels are compared, because the index below uses the expected
    // width.
    ASSERT_EQ(decoded->width, c.w) << c.name;
    ASSERT_EQ(decoded->height, c.h) << c.name;
    int mismatches = 0;
    for (std::uint32_t y = 0; y < c.h; ++y) {
      for (std::uint32_t x = 0; x < c.w; ++x) {
        // The encoder can only send palette colours, so the sampled colour is mapped to its
        // palette entry first.
        const Rgb want = palette_colour(*c.fragment.sample(x, y, c.w, c.h));
        const std::uint8_t* got = &decoded->rgb[(std::size_t{y} * c.w + x) * 3];
        // Allows a difference of 3 per channel for rounding between percentages and bytes.
        const bool close = std::abs(got[0] - want.r) <= 3 && std::abs(got[1] - want.g) <= 3 &&
                           std::abs(got[2] - want.b) <= 3;
        // The counter moves only for pixels that differ; the first five are printed and the rest
        // just counted.
        if (!close && mismatches++ < 5) {
          ADD_FAILURE() << c.name << " pixel " << x << "," << y << ": got " << int(got[0]) << "," << int(got[1])
                        << "," << int(got[2]) << " want " << int(want.r) << "," << int(want.g) << ","
                        << int(want.b);
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << c.name;
  }
}

}  // namespace
}  // namespace vantok::render
