#include "raster/png_image.hpp"

#include <new>
#include <string_view>

#include <fmt/format.h>
#include <zlib.h>

namespace vantok::render::png {
namespace {

// Deflate's fast matcher (levels 1 to 3), made to remember every string of
// a match up to 16 bytes, follow 24 earlier strings of the same hash and
// stop at 128 bytes: the runs a filtered gradient repeats are then found, a
// turning picture packs a fifth smaller than at level 1, as small as at
// level 4 (lazy matching), in 15 to 45 % less time than level 4.
constexpr int kLevel = 3;
constexpr int kInsertUpTo = 16, kNiceLength = 128, kChain = 24;
// Half of zlib's default hash table and symbol buffer: pictures pack as
// small, a little faster, with less to clear for each.
constexpr int kMemLevel = 7;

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
  put_u32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

IoError zlib_error(int result) {
  const auto kind = result == Z_MEM_ERROR ? IoError::Kind::OutOfMemory : IoError::Kind::Other;
  return IoError(kind, fmt::format("zlib could not pack the image ({})", result));
}

// One thread's encoder. Its deflate stream and buffers stay from picture to
// picture: setting deflate up allocates and clears some 256 KB, and fresh
// buffers cost page faults, for every picture of every frame.
class Encoder {
 public:
  Encoder() = default;
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  ~Encoder() {
    if (ready_) deflateEnd(&stream_);
  }

  std::expected<void, IoError> encode(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                      std::vector<std::uint8_t>& file) {
    bool opaque = true;
    for (std::size_t alpha = 3; alpha < rgba.size() && opaque; alpha += 4) opaque = rgba[alpha] == 255;
    const std::size_t bpp = opaque ? 3 : 4;
    const std::size_t stride = std::size_t{width} * bpp;
    if (const int started = start(); started != Z_OK) return std::unexpected(zlib_error(started));
    filtered_.resize(stride + 1);
    const std::size_t bound = deflateBound(&stream_, static_cast<uLong>((stride + 1) * height));
    if (packed_.size() < bound) packed_.resize(bound);
    stream_.next_out = packed_.data();
    stream_.avail_out = static_cast<uInt>(bound);
    int status = Z_OK;
    for (std::uint32_t y = 0; y < height && status == Z_OK; ++y) {
      const std::uint8_t* source = rgba.data() + std::size_t{y} * width * 4;
      if (opaque) {
        filter_row<3>(source, width, filtered_.data());
      } else {
        filter_row<4>(source, width, filtered_.data());
      }
      status = feed(filtered_, y + 1 == height);
    }
    if (status != Z_OK) return std::unexpected(zlib_error(status));

    const std::span<const std::uint8_t> packed(packed_.data(), bound - stream_.avail_out);
    file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    file.reserve(file.size() + 25 + 12 + packed.size() + 12);
    std::vector<std::uint8_t> header;
    put_u32(header, width);
    put_u32(header, height);
    // 8 bits a channel, colour type RGB (2) or RGBA (6), deflate, filtered
    // rows, not interlaced.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(opaque ? 2 : 6), 0, 0, 0});
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", packed);
    put_chunk(file, "IEND", {});
    return {};
  }

 private:
  // A fresh stream: the one kept is reset, and set up anew only when it
  // cannot be (or never was). A reset restores the level's matching
  // settings, so they are tuned after each.
  int start() {
    if (!ready_ || deflateReset(&stream_) != Z_OK) {
      if (ready_) deflateEnd(&stream_);
      stream_ = {};
      const int result = deflateInit2(&stream_, kLevel, Z_DEFLATED, 15, kMemLevel, Z_DEFAULT_STRATEGY);
      ready_ = result == Z_OK;
      if (!ready_) return result;
    }
    // The first value (good_length) matters to the lazy matcher only.
    return deflateTune(&stream_, 4, kInsertUpTo, kNiceLength, kChain);
  }

  // The output holds deflateBound's bytes, so the input is always taken whole.
  int feed(std::span<std::uint8_t> bytes, bool last) {
    stream_.next_in = bytes.data();
    stream_.avail_in = static_cast<uInt>(bytes.size());
    const int result = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
    if (last) return result == Z_STREAM_END ? Z_OK : (result == Z_OK ? Z_BUF_ERROR : result);
    // Z_BUF_ERROR here only says no progress was possible yet.
    return result == Z_BUF_ERROR ? Z_OK : result;
  }

  z_stream stream_{};
  bool ready_ = false;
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
