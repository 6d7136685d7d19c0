#pragma once
// Kitty graphics protocol commands, the Base64 chunking of image data, the
// process-wide image ids and `KittyImage`, a double-buffered image handle.
// Everything appends to a byte array; nothing here writes to the terminal.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/render/io_error.hpp"

namespace vantok::render {

// Limits of one transmission and of the array it is appended to.
inline constexpr std::size_t kKittyMaxBytes = 33'554'432;
inline constexpr std::size_t kKittyChunkRawBytes = 3072;

// Image ids: seed XOR counter, never 0, below 2^31. The counter is kept in 64
// bits so that running past the last id cannot overflow.
class KittyIdAllocator {
 public:
  KittyIdAllocator(std::uint32_t seed, std::int64_t first) : seed_(seed & 0x7FFF'FFFFu), counter_(first) {}
  std::expected<std::uint32_t, IoError> next();

 private:
  std::uint32_t seed_;
  std::atomic<std::int64_t> counter_;
};

// The process-wide allocator shared by image handles and frame presenters.
std::expected<std::uint32_t, IoError> next_kitty_image_id();

// Appends header, the data as Base64 chunks of at most 3,072 raw bytes, and
// trailer. Checks the 32 MiB limits first; on error nothing is appended.
std::expected<void, IoError> write_kitty_transmission(std::vector<std::uint8_t>& out,
                                                      std::string_view header,
                                                      std::span<const std::uint8_t> data,
                                                      std::string_view trailer);

// Image `id` from `rgba` (width x height pixels of 4 bytes) as a PNG file,
// "ESC_Ga=t,f=100,t=d,i={}," and its chunks, then trailer: a few KB where
// the raw pixels take a hundred; an opaque picture goes without its alpha.
// Every picture this program sends goes out this way: the bytes on the wire,
// not the terminal's unpacking, are what a frame costs over a remote link,
// and only a PNG's rows may be filtered before they are packed (raw pixels
// packed with o=z may not). On error nothing is appended.
std::expected<void, IoError> write_kitty_compressed_image(std::vector<std::uint8_t>& out, std::uint32_t id,
                                                          std::uint16_t width, std::uint16_t height,
                                                          std::span<const std::uint8_t> rgba,
                                                          std::string_view trailer);

// "ESC_Ga=p,i={},p=1,z={},{}X={},Y={},C=1,q=2ST"
std::string format_kitty_placement(std::uint32_t id, std::int32_t z, std::string_view cell_size_part,
                                   std::uint16_t x, std::uint16_t y);
// "ESC_Ga=d,d=I,i={},q=2ST": the image and all its placements.
void append_kitty_delete_image(std::vector<std::uint8_t>& out, std::uint32_t id);
// "ESC_Ga=d,d=Z,z={},q=2ST": the placements at depth z, and the images they
// leave without one.
void append_kitty_delete_at_depth(std::vector<std::uint8_t>& out, std::int32_t z);
// "ESC_Ga=d,d=R,x={},y={},q=2ST": every image whose id lies from `first` to
// `last`, with its placements: one command, however many images. kitty
// 0.26.5 knows no range and drops the command whole.
void append_kitty_delete_range(std::vector<std::uint8_t>& out, std::uint32_t first, std::uint32_t last);
// "ESC_Ga=d,d=i,i={},p={},q=2ST": one placement.
void append_kitty_delete_placement(std::vector<std::uint8_t>& out, std::uint32_t id, std::uint32_t placement);
// "ESC_Ga=t,f=100,t=d,i={},": the header of a PNG transmission (the file
// gives the size).
std::string format_kitty_transmit_header(std::uint32_t id);
// "ESC_Ga=p,i={},p={},x={},y={},w={},h={},c={},r={},z={},C=1,q=2ST"
struct KittyFramePlacement {
  std::uint32_t id;
  std::uint32_t placement;
  std::uint32_t x, y, width, height;
  std::uint16_t columns, rows;
  std::uint64_t z;
};
void append_kitty_frame_placement(std::vector<std::uint8_t>& out, const KittyFramePlacement& p);

// Cell size of a placement scaled to columns x rows cells.
struct KittyCells {
  std::uint16_t columns;
  std::uint16_t rows;
};

// Two ids used in turn: each frame is sent, packed, under the id not shown
// (which replaces what the terminal held there), placed, and then the old
// placement is deleted, so nothing flickers. Only placements are deleted
// while it is in use: in kitty a delete that frees data (upper-case `d`)
// also frees every other picture left without a placement.
class KittyImage {
 public:
  static std::expected<KittyImage, IoError> create();
  KittyImage(std::uint32_t first, std::uint32_t second) : ids_{first, second} {}

  std::uint32_t id() const { return ids_[current_ ? 1 : 0]; }

  // `rgba` holds width x height pixels of 4 bytes, row-major.
  std::expected<void, IoError> write_frame(std::vector<std::uint8_t>& out, std::uint16_t width,
                                           std::uint16_t height, std::span<const std::uint8_t> rgba,
                                           std::int32_t z, std::optional<KittyCells> cells, std::uint16_t x,
                                           std::uint16_t y);
  std::expected<void, IoError> present(std::vector<std::uint8_t>& out, std::uint16_t width, std::uint16_t height,
                                       std::span<const std::uint8_t> rgba, std::int32_t z);
  std::expected<void, IoError> present_cells(std::vector<std::uint8_t>& out, std::uint16_t width,
                                             std::uint16_t height, std::span<const std::uint8_t> rgba,
                                             std::int32_t z, KittyCells cells);
  std::expected<void, IoError> present_at(std::vector<std::uint8_t>& out, std::uint16_t width,
                                          std::uint16_t height, std::span<const std::uint8_t> rgba,
                                          std::int32_t z, std::uint16_t x, std::uint16_t y);
  void place(std::vector<std::uint8_t>& out, std::int32_t z, std::uint16_t x, std::uint16_t y) const;
  std::expected<void, IoError> place_cells(std::vector<std::uint8_t>& out, std::int32_t z,
                                           KittyCells cells) const;
  // Takes the shown picture off the screen; the terminal keeps it.
  void hide(std::vector<std::uint8_t>& out) const;
  // Deletes both images with their data and placements: at the end only.
  void destroy(std::vector<std::uint8_t>& out) const;

 private:
  std::uint32_t ids_[2];
  bool current_ = false;
};

}  // namespace vantok::render
