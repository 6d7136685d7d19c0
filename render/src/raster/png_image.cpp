#include "raster/png_image.hpp"

#include <memory>
#include <new>
#include <string_view>

#include <fmt/format.h>
#include <libdeflate.h>

namespace vantok::render::png {
namespace {

// libdeflate packs the whole filtered picture at once, in under half the
// time zlib's streaming deflate takes for the same bytes; its level 3 packs
// the turning pictures the lab and the plotter send as small as zlib's level
// 4 does.
constexpr int kLevel = 3;

// PNG's Sub filter: each byte less the same channel of the pixel to its
// left. Every row takes it: on the turning pictures the lab and the plotter
// send, choosing among None, Sub and Up by the least sum of signed bytes
// packs no more than 1.5 % smaller, and costs a third of the encoding time.
constexpr std::uint8_t kSub = 1;

// Writes the filter byte, then row `source` (of `width` pixels of 4 bytes)
// Sub-filtered, kBpp bytes a pixel.
template <std::size_t kBpp>
void filter_row(const std::uint8_t* source, std::size_t width, std::uint8_t* out) {
  *out++ = kSub;
  for (std::size_t c = 0; c < kBpp; ++c) out[c] = source[c];
  for (std::size_t x = 1; x < width; ++x) {
#pragma GCC unroll 4
    for (std::size_t c = 0; c < kBpp; ++c) {
      out[x * kBpp + c] = static_cast<std::uint8_t>(source[x * 4 + c] - source[x * 4 - 4 + c]);
    }
  }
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
  put_u32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

// One thread's encoder. Its compressor and buffers stay from picture to
// picture: setting a compressor up allocates some hundreds of KB, and fresh
// buffers cost page faults, for every picture of every frame.
class Encoder {
 public:
  std::expected<void, IoError> encode(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                      std::vector<std::uint8_t>& file) {
    if (!compressor_) {
      compressor_.reset(libdeflate_alloc_compressor(kLevel));
      if (!compressor_) return std::unexpected(IoError(IoError::Kind::OutOfMemory, "could not set up deflate"));
    }
    bool opaque = true;
    for (std::size_t alpha = 3; alpha < rgba.size() && opaque; alpha += 4) opaque = rgba[alpha] == 255;
    const std::size_t bpp = opaque ? 3 : 4;
    const std::size_t row = std::size_t{width} * bpp + 1;
    filtered_.resize(row * height);
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* source = rgba.data() + std::size_t{y} * width * 4;
      if (opaque) {
        filter_row<3>(source, width, filtered_.data() + y * row);
      } else {
        filter_row<4>(source, width, filtered_.data() + y * row);
      }
    }
    packed_.resize(libdeflate_zlib_compress_bound(compressor_.get(), filtered_.size()));
    const std::size_t size =
        libdeflate_zlib_compress(compressor_.get(), filtered_.data(), filtered_.size(), packed_.data(), packed_.size());
    // The output holds the bound's bytes; nothing short of a fault in the
    // library leaves it unpacked.
    if (size == 0) return std::unexpected(IoError(IoError::Kind::Other, "deflate could not pack the image"));

    file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_u32(header, width);
    put_u32(header, height);
    // 8 bits a channel, colour type RGB (2) or RGBA (6), deflate, filtered
    // rows, not interlaced.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(opaque ? 2 : 6), 0, 0, 0});
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", std::span<const std::uint8_t>(packed_.data(), size));
    put_chunk(file, "IEND", {});
    return {};
  }

 private:
  struct Free {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
  };
  std::unique_ptr<libdeflate_compressor, Free> compressor_;
  std::vector<std::uint8_t> filtered_, packed_;
};

}  // namespace

std::expected<void, IoError> encode(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                    std::vector<std::uint8_t>& file) {
  if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput, "PNG picture dimensions do not match"));
  }
  try {
    thread_local Encoder encoder;
    return encoder.encode(rgba, width, height, file);
  } catch (const std::bad_alloc&) {
    return std::unexpected(IoError(IoError::Kind::OutOfMemory, fmt::format("could not pack {} bytes", rgba.size())));
  }
}

}  // namespace vantok::render::png
