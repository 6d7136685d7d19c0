#pragma once
// A Kitty transmission's payload as the terminal reads it: the Base64 of its
// chunks decoded, then inflated when the header says o=z, or read as a PNG
// file when it says f=100. Callers link libpng (render's and the
// playground's tests do); the test support brings zlib.

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vantok::test_support {

inline std::vector<std::uint8_t> base64_decoded(std::string_view text) {
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    if (c >= '0' && c <= '9') v = c - '0' + 52;
    if (c == '+') v = 62;
    if (c == '/') v = 63;
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    if ((count += 6) >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return out;
}

// The zlib stream inflated to exactly `size` bytes; none when it is not a
// whole stream of that size.
inline std::optional<std::vector<std::uint8_t>> inflated(const std::vector<std::uint8_t>& packed, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  uLongf length = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || length != size) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

// A PNG file's pixels, 4 bytes (R, G, B, A) a pixel; none when it is not a
// whole PNG file.
struct DecodedPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};
inline std::optional<DecodedPicture> png_decoded(const std::vector<std::uint8_t>& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  return DecodedPicture{image.width, image.height, std::move(rgba)};
}

}  // namespace vantok::test_support
