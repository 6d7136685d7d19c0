#include "raster/png_image.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <string_view>

#include <fmt/format.h>
#include <zlib.h>

namespace vantok::render::png {
namespace {

// Fast deflate: the filters do most of the packing, and a frame is sent 30
// times a second.
constexpr int kLevel = 1;

enum Filter : std::uint8_t { None = 0, Sub = 1, Up = 2, Paeth = 4 };

// The cost of a filtered row: its bytes as signed values, summed.
std::uint64_t cost(std::span<const std::uint8_t> row) {
  std::uint64_t sum = 0;
  for (const std::uint8_t b : row) sum += b < 128 ? b : 256 - b;
  return sum;
}

std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Filters `row` (after `up`, zeros for the first) into `out`: the filter
// byte, then the row.
void filter_row(std::span<const std::uint8_t> row, std::span<const std::uint8_t> up, std::size_t bpp,
                std::array<std::vector<std::uint8_t>, 3>& scratch, std::vector<std::uint8_t>& out) {
  const std::size_t n = row.size();
  std::vector<std::uint8_t>& sub = scratch[0];
  std::vector<std::uint8_t>& vertical = scratch[1];
  std::vector<std::uint8_t>& predicted = scratch[2];
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t left = i >= bpp ? row[i - bpp] : 0;
    const std::uint8_t above_left = i >= bpp ? up[i - bpp] : 0;
    sub[i] = static_cast<std::uint8_t>(row[i] - left);
    vertical[i] = static_cast<std::uint8_t>(row[i] - up[i]);
    predicted[i] = static_cast<std::uint8_t>(row[i] - paeth(left, up[i], above_left));
  }
  std::pair<std::uint64_t, Filter> best{cost(row), None};
  best = std::min(best, {cost(sub), Sub});
  best = std::min(best, {cost(vertical), Up});
  best = std::min(best, {cost(predicted), Paeth});
  out.push_back(best.second);
  const std::span<const std::uint8_t> chosen = best.second == None  ? row
                                               : best.second == Sub ? std::span<const std::uint8_t>(sub)
                                               : best.second == Up  ? std::span<const std::uint8_t>(vertical)
                                                                    : std::span<const std::uint8_t>(predicted);
  out.insert(out.end(), chosen.begin(), chosen.end());
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Length, type, data, and the CRC of type and data.
void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

std::expected<std::vector<std::uint8_t>, IoError> deflated(std::span<const std::uint8_t> data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> packed(size);
  if (const int result = compress2(packed.data(), &size, data.data(), static_cast<uLong>(data.size()), kLevel);
      result != Z_OK) {
    const auto kind = result == Z_MEM_ERROR ? IoError::Kind::OutOfMemory : IoError::Kind::Other;
    return std::unexpected(IoError(kind, fmt::format("zlib could not pack the image ({})", result)));
  }
  packed.resize(size);
  return packed;
}

std::expected<std::vector<std::uint8_t>, IoError> encode_rows(std::span<const std::uint8_t> rgba,
                                                              std::uint32_t width, std::uint32_t height) {
  bool opaque = true;
  for (std::size_t alpha = 3; alpha < rgba.size() && opaque; alpha += 4) opaque = rgba[alpha] == 255;
  const std::size_t bpp = opaque ? 3 : 4;
  const std::size_t stride = std::size_t{width} * bpp;
  std::vector<std::uint8_t> previous(stride, 0), current(stride);
  std::array<std::vector<std::uint8_t>, 3> scratch{std::vector<std::uint8_t>(stride),
                                                   std::vector<std::uint8_t>(stride),
                                                   std::vector<std::uint8_t>(stride)};
  std::vector<std::uint8_t> filtered;
  filtered.reserve((stride + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* source = rgba.data() + std::size_t{y} * width * 4;
    if (opaque) {
      for (std::size_t x = 0; x < width; ++x) std::copy_n(source + x * 4, 3, current.data() + x * 3);
    } else {
      std::copy_n(source, stride, current.data());
    }
    filter_row(current, previous, bpp, scratch, filtered);
    std::swap(previous, current);
  }
  auto packed = deflated(filtered);
  if (!packed) return packed;

  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  file.reserve(file.size() + 25 + 12 + packed->size() + 12);
  std::vector<std::uint8_t> header;
  put_u32(header, width);
  put_u32(header, height);
  // 8 bits a channel, colour type RGB (2) or RGBA (6), deflate, filtered
  // rows, not interlaced.
  header.insert(header.end(), {8, static_cast<std::uint8_t>(opaque ? 2 : 6), 0, 0, 0});
  put_chunk(file, "IHDR", header);
  put_chunk(file, "IDAT", *packed);
  put_chunk(file, "IEND", {});
  return file;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, IoError> encode(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                          std::uint32_t height) {
  if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "PNG picture dimensions do not match"));
  }
  try {
    return encode_rows(rgba, width, height);
  } catch (const std::bad_alloc&) {
    return std::unexpected(IoError(IoError::Kind::OutOfMemory, fmt::format("could not pack {} bytes", rgba.size())));
  }
}

}  // namespace vantok::render::png
