/*
 * Appends Kitty graphics commands to a byte array that the caller sends to the terminal. A
 * KittyImage holds two image IDs and alternates between them: write_frame puts the new picture
 * under the ID not on show, then removes the placement of the old one, so no gap appears between
 * frames. The IDs come from one counter for the whole process, mixed with a random seed. Calls
 * that can fail on size or memory report it as an error and leave the array's contents as they
 * were.
 */
#include "vantok/render/kitty.hpp"

#include <limits>
#include <new>
#include <random>

#include <fmt/format.h>

#include "raster/base64.hpp"
#include "raster/bytes.hpp"

namespace vantok::render {
namespace {

// Counter and seed both fit in 31 bits, so their XOR does too.
constexpr std::int64_t kLastIdCounter = std::numeric_limits<std::int32_t>::max();

IoError invalid_input(std::string message) { return IoError(IoError::Kind::InvalidInput, std::move(message)); }

// Any uniformly random 31-bit value, fixed once per process.
std::uint32_t process_id_seed() {
  static const std::uint32_t seed = [] {
    std::random_device random;
    return static_cast<std::uint32_t>(random()) & 0x7FFF'FFFFu;
  }();
  return seed;
}

// The exact size one transmission adds to the array.
std::size_t transmission_size(std::size_t header, std::size_t data, std::size_t trailer) {
  // Rounded up. Empty data counts as 0 chunks here, yet is still written as one, which the guard
  // against 0 - 1 below allows for.
  const std::size_t chunks = (data + kKittyChunkRawBytes - 1) / kKittyChunkRawBytes;
  // Each chunk after the first adds 13 bytes of framing: 3 to open the command, 8 for the q and m
  // keys, 2 to close it. The first adds only 10, since the header opens it. The Base64 length of
  // the whole equals the sum over the chunks only while the raw chunk size is a multiple of 3.
  return 13 * (chunks > 0 ? chunks - 1 : 0) + header + trailer + base64::encoded_length(data) + 10;
}

void append_chunk(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> slice, bool more) {
  append_bytes(out, more ? "q=2,m=1;" : "q=2,m=0;");
  const std::size_t start = out.size();
  out.resize(start + base64::encoded_length(slice.size()));
  base64::encode(slice, reinterpret_cast<char*>(out.data() + start));
  append_bytes(out, "\x1b\\");
}

}  // namespace

// XOR with a fixed seed maps different counters to different IDs, so none repeats before the
// counter runs out. With seed 5, counters 1 and 2 give 4 and 7, and counter 5 is skipped because
// it would give 0, which is no valid image ID. Once exhausted, the counter stays put and later
// calls fail too.
std::expected<std::uint32_t, IoError> KittyIdAllocator::next() {
  while (true) {
    std::int64_t v = counter_.load(std::memory_order_relaxed);
    do {
      // Checked again after each failed exchange, which reloads v. Relaxed order is enough, as the
      // counter publishes no other data.
      if (v < 0 || v > kLastIdCounter) return std::unexpected(IoError::unsupported("Kitty image IDs exhausted"));
    } while (!counter_.compare_exchange_weak(v, v + 1, std::memory_order_relaxed));
    if (static_cast<std::uint32_t>(v) != seed_) return seed_ ^ static_cast<std::uint32_t>(v);
  }
}

std::expected<std::uint32_t, IoError> next_kitty_image_id() {
  static KittyIdAllocator allocator(process_id_seed(), 1);
  return allocator.next();
}

// The header must open the command and end in a comma, because the q and m keys follow it
// directly. All checks and the reservation come before the first append, so an error leaves the
// contents of out untouched.
std::expected<void, IoError> write_kitty_transmission(std::vector<std::uint8_t>& out, std::string_view header,
                                                      std::span<const std::uint8_t> data,
                                                      std::string_view trailer) {
  if (data.size() > kKittyMaxBytes) return std::unexpected(IoError::unsupported("Kitty image exceeds 32 MiB"));
  const std::size_t needed = transmission_size(header.size(), data.size(), trailer.size());
  // The limit covers the whole array, including what earlier calls put there.
  if (out.size() + needed > kKittyMaxBytes) {
    return std::unexpected(IoError::unsupported("encoded Kitty frame exceeds 32 MiB"));
  }
  if (out.capacity() < out.size() + needed) {
    try {
      // At least doubling keeps many small appends from copying the array each time. Reserving
      // here also turns a lack of memory into an error instead of an exception halfway through a
      // command.
      out.reserve(std::max(out.capacity() * 2, out.size() + needed));
    } catch (const std::bad_alloc&) {
      return std::unexpected(IoError(IoError::Kind::OutOfMemory,
                                     fmt::format("could not reserve {} bytes of Kitty output", needed)));
    }
  }
  append_bytes(out, header);
  if (data.size() <= kKittyChunkRawBytes) {
    append_chunk(out, data, false);
  } else {
    for (std::size_t at = 0; at < data.size(); at += kKittyChunkRawBytes) {
      const std::size_t len = std::min(kKittyChunkRawBytes, data.size() - at);
      if (at > 0) append_bytes(out, "\x1b_G");
      // m=1 announces another chunk, so only the last one may carry m=0.
      append_chunk(out, data.subspan(at, len), at + len < data.size());
    }
  }
  append_bytes(out, trailer);
  return {};
}

// cell_size_part is either empty or ends in a comma, as in "c=10,r=3,", because the X key follows
// it. C=1 leaves the cursor where it is, and q=2 stops the terminal from replying.
std::string format_kitty_placement(std::uint32_t id, std::int32_t z, std::string_view cell_size_part,
                                   std::uint16_t x, std::uint16_t y) {
  return fmt::format("\x1b_Ga=p,i={},p=1,z={},{}X={},Y={},C=1,q=2\x1b\\", id, z, cell_size_part, x, y);
}

void append_kitty_delete_image(std::vector<std::uint8_t>& out, std::uint32_t id) {
  append_format(out, "\x1b_Ga=d,d=I,i={},q=2\x1b\\", id);
}

void append_kitty_delete_at_depth(std::vector<std::uint8_t>& out, std::int32_t z) {
  append_format(out, "\x1b_Ga=d,d=Z,z={},q=2\x1b\\", z);
}

// Both ends of the range of image IDs are included.
void append_kitty_delete_range(std::vector<std::uint8_t>& out, std::uint32_t first, std::uint32_t last) {
  append_format(out, "\x1b_Ga=d,d=R,x={},y={},q=2\x1b\\", first, last);
}

void append_kitty_delete_placement(std::vector<std::uint8_t>& out, std::uint32_t id, std::uint32_t placement) {
  append_format(out, "\x1b_Ga=d,d=i,i={},p={},q=2\x1b\\", id, placement);
}

std::string format_kitty_transmit_header(std::uint32_t id) {
  return fmt::format("\x1b_Ga=t,f=100,t=d,i={},", id);
}

// Here x, y, w and h cut a rectangle out of the source image, whereas X and Y in
// format_kitty_placement shift the picture within its first cell.
void append_kitty_frame_placement(std::vector<std::uint8_t>& out, const KittyFramePlacement& p) {
  append_format(out, "\x1b_Ga=p,i={},p={},x={},y={},w={},h={},c={},r={},z={},C=1,q=2\x1b\\", p.id, p.placement,
                p.x, p.y, p.width, p.height, p.columns, p.rows, p.z);
}

std::expected<KittyImage, IoError> KittyImage::create() {
  auto first = next_kitty_image_id();
  if (!first) return std::unexpected(first.error());
  auto second = next_kitty_image_id();
  if (!second) return std::unexpected(second.error());
  return KittyImage(*first, *second);
}

// Needs exactly four bytes per pixel: a 2 by 3 frame takes 24.
std::expected<void, IoError> KittyImage::write_frame(std::vector<std::uint8_t>& out, std::uint16_t width,
                                                     std::uint16_t height, std::span<const std::uint8_t> rgba,
                                                     std::int32_t z, std::optional<KittyCells> cells,
                                                     std::uint16_t x, std::uint16_t y) {
  if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) {
    return std::unexpected(invalid_input("Kitty RGBA dimensions do not match"));
  }
  std::string cell_part;
  if (cells) {
    if (cells->columns == 0 || cells->rows == 0) return std::unexpected(invalid_input("empty Kitty placement"));
    cell_part = fmt::format("c={},r={},", cells->columns, cells->rows);
  }
  // Picks the ID that is not current, so the picture on show is left alone while the new one is
  // sent.
  const std::uint32_t back = ids_[current_ ? 0 : 1];
  const std::uint32_t front = id();
  const std::size_t before = out.size();
  if (auto written = write_kitty_compressed_image(out, back, width, height, rgba,
                                                   format_kitty_placement(back, z, cell_part, x, y));
      !written) {
    // Drops a partly written frame. current_ has not changed, so a retry uses the same ID.
    out.resize(before);
    return written;
  }
  // Must follow the new placement, or the picture would vanish for a moment. On the first frame
  // there is no old placement to remove.
  append_kitty_delete_placement(out, front, 1);
  current_ = !current_;
  return {};
}

std::expected<void, IoError> KittyImage::present(std::vector<std::uint8_t>& out, std::uint16_t width,
                                                 std::uint16_t height, std::span<const std::uint8_t> rgba,
                                                 std::int32_t z) {
  return write_frame(out, width, height, rgba, z, std::nullopt, 0, 0);
}

std::expected<void, IoError> KittyImage::present_cells(std::vector<std::uint8_t>& out, std::uint16_t width,
                                                       std::uint16_t height, std::span<const std::uint8_t> rgba,
                                                       std::int32_t z, KittyCells cells) {
  return write_frame(out, width, height, rgba, z, cells, 0, 0);
}

std::expected<void, IoError> KittyImage::present_at(std::vector<std::uint8_t>& out, std::uint16_t width,
                                                    std::uint16_t height, std::span<const std::uint8_t> rgba,
                                                    std::int32_t z, std::uint16_t x, std::uint16_t y) {
  return write_frame(out, width, height, rgba, z, std::nullopt, x, y);
}

// Shows the current frame again without sending its pixels. Image and placement number are the
// same as before, so the terminal moves the placement instead of adding a second one.
void KittyImage::place(std::vector<std::uint8_t>& out, std::int32_t z, std::uint16_t x, std::uint16_t y) const {
  append_bytes(out, format_kitty_placement(id(), z, "", x, y));
}

std::expected<void, IoError> KittyImage::place_cells(std::vector<std::uint8_t>& out, std::int32_t z,
                                                     KittyCells cells) const {
  if (cells.columns == 0 || cells.rows == 0) return std::unexpected(invalid_input("empty Kitty placement"));
  append_bytes(out, format_kitty_placement(id(), z, fmt::format("c={},r={},", cells.columns, cells.rows), 0, 0));
  return {};
}

// Keeps the pixels in the terminal, so place can bring the picture back.
void KittyImage::hide(std::vector<std::uint8_t>& out) const { append_kitty_delete_placement(out, id(), 1); }

// Frees both IDs, since the one not on show may still hold the pixels of the frame before.
void KittyImage::destroy(std::vector<std::uint8_t>& out) const {
  append_kitty_delete_image(out, ids_[0]);
  append_kitty_delete_image(out, ids_[1]);
}

}  // namespace vantok::render
