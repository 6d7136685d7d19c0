#pragma once
// A Sixel image decoded to what a terminal draws: the colour register of every
// pixel the sixels set, "none" for the pixels they leave alone, and the
// registers' colours as bytes. The size is the raster attributes' one, grown to
// whatever the sixels reach past it.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vantok::test_support {

struct SixelImage {
  static constexpr int kNone = -1;

  std::size_t width = 0;
  std::size_t height = 0;
  bool clear_background = false;  // P2 = 1: the pixels left alone keep the screen
  std::vector<int> registers;     // row-major, kNone where no sixel set the pixel
  std::map<int, std::array<std::uint8_t, 3>> colours;

  int at(std::size_t x, std::size_t y) const { return registers[y * width + x]; }
  // The colour shown at a pixel, none where the screen shows through.
  std::optional<std::array<std::uint8_t, 3>> colour_at(std::size_t x, std::size_t y) const {
    const int r = at(x, y);
    if (r == kNone) return std::nullopt;
    const auto found = colours.find(r);
    return found == colours.end() ? std::array<std::uint8_t, 3>{} : found->second;
  }
};

namespace sixel_detail {

inline int sixel_number(std::string_view s, std::size_t& i) {
  int n = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
  return n;
}

// `;`-separated numbers from i on.
inline std::vector<int> sixel_numbers(std::string_view s, std::size_t& i) {
  std::vector<int> values{sixel_number(s, i)};
  while (i < s.size() && s[i] == ';') {
    ++i;
    values.push_back(sixel_number(s, i));
  }
  return values;
}

inline void sixel_grow(SixelImage& image, std::size_t width, std::size_t height) {
  if (width <= image.width && height <= image.height) return;
  const std::size_t w = std::max(width, image.width), h = std::max(height, image.height);
  std::vector<int> grown(w * h, SixelImage::kNone);
  for (std::size_t y = 0; y < image.height; ++y) {
    std::copy_n(&image.registers[y * image.width], image.width, &grown[y * w]);
  }
  image.registers = std::move(grown);
  image.width = w;
  image.height = h;
}

}  // namespace sixel_detail

// The first Sixel image in `bytes` (from `ESC P` to `ESC \`); none without one
// or when it holds a byte outside the Sixel vocabulary.
inline std::optional<SixelImage> decode_sixel_image(std::string_view bytes) {
  using namespace sixel_detail;
  const std::size_t start = bytes.find("\x1bP");
  const std::size_t end = bytes.find("\x1b\\", start);
  if (start == std::string_view::npos || end == std::string_view::npos) return std::nullopt;
  const std::string_view dcs = bytes.substr(start + 2, end - start - 2);
  std::size_t i = 0;
  const std::vector<int> params = sixel_numbers(dcs, i);
  if (i >= dcs.size() || dcs[i] != 'q') return std::nullopt;
  ++i;
  SixelImage image;
  image.clear_background = params.size() >= 2 && params[1] == 1;
  int colour = 0;
  std::size_t x = 0, band = 0;
  while (i < dcs.size()) {
    const char c = dcs[i];
    if (c == '"') {
      ++i;
      const std::vector<int> raster = sixel_numbers(dcs, i);
      if (raster.size() == 4) sixel_grow(image, static_cast<std::size_t>(raster[2]), static_cast<std::size_t>(raster[3]));
    } else if (c == '#') {
      ++i;
      const std::vector<int> values = sixel_numbers(dcs, i);
      colour = values[0];
      if (values.size() == 5 && values[1] == 2) {
        const auto byte = [](int percent) { return static_cast<std::uint8_t>((percent * 255 + 50) / 100); };
        image.colours[colour] = {byte(values[2]), byte(values[3]), byte(values[4])};
      } else if (values.size() != 1) {
        return std::nullopt;
      }
    } else if (c == '$' || c == '-') {
      x = 0;
      band += c == '-';
      ++i;
    } else {
      std::size_t repeat = 1;
      if (c == '!') {
        ++i;
        repeat = static_cast<std::size_t>(sixel_number(dcs, i));
      }
      if (i >= dcs.size() || dcs[i] < '?' || dcs[i] > '~') return std::nullopt;
      const int bits = dcs[i++] - '?';
      if (bits != 0) sixel_grow(image, x + repeat, band * 6 + std::bit_width(static_cast<unsigned>(bits)));
      for (std::size_t n = 0; n < repeat && bits != 0; ++n) {
        for (std::size_t bit = 0; bit < 6; ++bit) {
          if ((bits & (1 << bit)) != 0) image.registers[(band * 6 + bit) * image.width + x + n] = colour;
        }
      }
      x += repeat;
    }
  }
  return image;
}

}  // namespace vantok::test_support
