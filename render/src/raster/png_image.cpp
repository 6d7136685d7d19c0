#include "raster/png_image.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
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

std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// A filtered byte's cost: its value read as signed.
std::uint32_t cost(std::uint8_t b) { return b < 128 ? b : 256u - b; }

// The byte `filter` makes of row[i], given the row above.
std::uint8_t filtered_byte(Filter filter, std::span<const std::uint8_t> row, std::span<const std::uint8_t> up,
                           std::size_t bpp, std::size_t i) {
  const std::uint8_t left = i >= bpp ? row[i - bpp] : 0;
  switch (filter) {
    case None: return row[i];
    case Sub: return static_cast<std::uint8_t>(row[i] - left);
    case Up: return static_cast<std::uint8_t>(row[i] - up[i]);
    case Paeth: return static_cast<std::uint8_t>(row[i] - paeth(left, up[i], i >= bpp ? up[i - bpp] : 0));
  }
  return row[i];
}

// The filter whose bytes sum least as signed values, found in one pass
// without storing the candidates: a frame goes out 30 times a second.
Filter best_filter(std::span<const std::uint8_t> row, std::span<const std::uint8_t> up, std::size_t bpp) {
  std::uint64_t none = 0, sub = 0, vertical = 0, predicted = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::uint8_t left = i >= bpp ? row[i - bpp] : 0;
    const std::uint8_t above_left = i >= bpp ? up[i - bpp] : 0;
    none += cost(row[i]);
    sub += cost(static_cast<std::uint8_t>(row[i] - left));
    vertical += cost(static_cast<std::uint8_t>(row[i] - up[i]));
    predicted += cost(static_cast<std::uint8_t>(row[i] - paeth(left, up[i], above_left)));
  }
  std::pair<std::uint64_t, Filter> best{none, None};
  best = std::min(best, {sub, Sub});
  best = std::min(best, {vertical, Up});
  best = std::min(best, {predicted, Paeth});
  return best.second;
}

// Writes the filter byte, then the row filtered.
void filter_row(std::span<const std::uint8_t> row, std::span<const std::uint8_t> up, std::size_t bpp,
                std::uint8_t* out) {
  const Filter filter = best_filter(row, up, bpp);
  out[0] = filter;
  for (std::size_t i = 0; i < row.size(); ++i) out[i + 1] = filtered_byte(filter, row, up, bpp, i);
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

// One deflate stream that takes the rows as they are filtered, so no copy
// of the whole filtered picture is made, and whose output buffer is only
// touched where deflate writes.
class RowDeflater {
 public:
  explicit RowDeflater(std::size_t total) {
    stream_.zalloc = Z_NULL;
    stream_.zfree = Z_NULL;
    stream_.opaque = Z_NULL;
    status_ = deflateInit(&stream_, kLevel);
    if (status_ != Z_OK) return;
    initialised_ = true;
    capacity_ = deflateBound(&stream_, static_cast<uLong>(total));
    out_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_);
    stream_.next_out = out_.get();
    stream_.avail_out = static_cast<uInt>(capacity_);
  }
  RowDeflater(const RowDeflater&) = delete;
  RowDeflater& operator=(const RowDeflater&) = delete;
  ~RowDeflater() {
    // Whatever deflate later reported, a stream that was set up holds
    // zlib's state until it is ended.
    if (initialised_) deflateEnd(&stream_);
  }

  bool ok() const { return status_ == Z_OK; }
  int status() const { return status_; }

  void feed(std::span<std::uint8_t> bytes, bool last) {
    if (!ok()) return;
    stream_.next_in = bytes.data();
    stream_.avail_in = static_cast<uInt>(bytes.size());
    // The output is deflateBound's, so the input is always taken whole.
    const int result = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
    if (last) {
      status_ = result == Z_STREAM_END ? Z_OK : (result == Z_OK ? Z_BUF_ERROR : result);
    } else {
      // Z_BUF_ERROR here only says no progress was possible yet.
      status_ = result == Z_BUF_ERROR ? Z_OK : result;
    }
  }

  std::span<const std::uint8_t> packed() const { return {out_.get(), capacity_ - stream_.avail_out}; }

 private:
  z_stream stream_{};
  int status_ = Z_STREAM_ERROR;
  bool initialised_ = false;
  std::size_t capacity_ = 0;
  std::unique_ptr<std::uint8_t[]> out_;
};

std::expected<std::vector<std::uint8_t>, IoError> encode_rows(std::span<const std::uint8_t> rgba,
                                                              std::uint32_t width, std::uint32_t height) {
  bool opaque = true;
  for (std::size_t alpha = 3; alpha < rgba.size() && opaque; alpha += 4) opaque = rgba[alpha] == 255;
  const std::size_t bpp = opaque ? 3 : 4;
  const std::size_t stride = std::size_t{width} * bpp;
  std::vector<std::uint8_t> previous(stride, 0), current(stride), filtered(stride + 1);
  RowDeflater deflater((stride + 1) * height);
  for (std::uint32_t y = 0; y < height && deflater.ok(); ++y) {
    const std::uint8_t* source = rgba.data() + std::size_t{y} * width * 4;
    if (opaque) {
      for (std::size_t x = 0; x < width; ++x) std::copy_n(source + x * 4, 3, current.data() + x * 3);
    } else {
      std::copy_n(source, stride, current.data());
    }
    filter_row(current, previous, bpp, filtered.data());
    deflater.feed(filtered, y + 1 == height);
    std::swap(previous, current);
  }
  if (!deflater.ok()) return std::unexpected(zlib_error(deflater.status()));

  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  file.reserve(file.size() + 25 + 12 + deflater.packed().size() + 12);
  std::vector<std::uint8_t> header;
  put_u32(header, width);
  put_u32(header, height);
  // 8 bits a channel, colour type RGB (2) or RGBA (6), deflate, filtered
  // rows, not interlaced.
  header.insert(header.end(), {8, static_cast<std::uint8_t>(opaque ? 2 : 6), 0, 0, 0});
  put_chunk(file, "IHDR", header);
  put_chunk(file, "IDAT", deflater.packed());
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
