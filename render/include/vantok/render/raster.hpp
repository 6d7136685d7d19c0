#pragma once
// RGB pixel images shown in cells through a graphics protocol, and the
// per-cell fragments that place them in a buffer.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vantok/render/style.hpp"

namespace vantok::render {

enum class RasterError : std::uint8_t {
  EmptyDimensions = 0,
  TooManyPixels = 1,
  AllocationFailed = 2,
  InvalidPixelLength = 3,
};
std::string_view message(RasterError e);  // display text

inline constexpr std::uint64_t kMaxRasterPixels = 16'777'216;

// Takes a value from the process-wide identity/version counter.
std::uint64_t next_raster_id();

class RasterWriter;

// Cheap to copy: copies share the pixel and mask stores, which are
// copy-on-write.
class Raster {
 public:
  static std::expected<Raster, RasterError> from_pixels(std::uint32_t width, std::uint32_t height, Rgb background,
                                                        std::vector<Rgb> pixels);
  static std::expected<Raster, RasterError> create(std::uint32_t width, std::uint32_t height, Rgb background);
  // Black pixels, none of them painted yet: what is not drawn stays see-through.
  static std::expected<Raster, RasterError> transparent(std::uint32_t width, std::uint32_t height);

  std::uint64_t identity() const { return identity_; }
  std::uint64_t version() const { return version_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  Rgb background() const { return background_; }
  const std::vector<Rgb>& pixels() const { return *pixels_; }
  // The coverage mask (0 = transparent), or null when every pixel is painted.
  const std::vector<std::uint8_t>* mask() const { return mask_.get(); }
  Rgb pixel(std::uint32_t x, std::uint32_t y) const { return (*pixels_)[std::size_t{y} * width_ + x]; }

  // Ignores positions outside the image.
  void set_pixel(std::int32_t x, std::int32_t y, Rgb color);
  // Sets pixels [start, end) and marks them painted; one writer advances the
  // version at most once. A range past the pixel count stops the program.
  static void fill_range(RasterWriter& writer, std::size_t start, std::size_t end, Rgb color);

 private:
  friend class RasterWriter;
  Raster() = default;
  std::shared_ptr<std::vector<Rgb>> pixels_;
  std::shared_ptr<std::vector<std::uint8_t>> mask_;
  std::uint64_t identity_ = 0;
  std::uint64_t version_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  Rgb background_;
};

// Groups writes so that one logical change advances the version once.
class RasterWriter {
 public:
  explicit RasterWriter(Raster& raster) : raster_(raster) {}
  Raster& raster() { return raster_; }

 private:
  friend class Raster;
  Raster& raster_;
  bool version_advanced_ = false;
};

enum class RasterFit : std::uint8_t { Contain = 0, Stretch = 1, Native = 2 };
enum class RasterAlign : std::uint8_t { Start = 0, Center = 1, End = 2 };

// One cell's share of a raster placed over an area of cells.
struct RasterFragment {
  Raster raster;
  std::uint16_t grid_columns = 1;
  std::uint16_t grid_rows = 1;
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  RasterFit fit = RasterFit::Contain;
  RasterAlign align_x = RasterAlign::Center;
  RasterAlign align_y = RasterAlign::Center;
  Rgb background;

  // The colour of terminal pixel (px, py) of this cell; absent = transparent.
  std::optional<Rgb> sample(std::uint32_t px, std::uint32_t py, std::uint16_t cell_width,
                            std::uint16_t cell_height) const;
  // `sample` of every pixel of the cell, row by row into the first
  // cell_width x cell_height entries of `out`, the placement worked out once.
  void sample_cell(std::uint16_t cell_width, std::uint16_t cell_height, std::span<std::optional<Rgb>> out) const;
  // Appends the RGBA image of a block of cells of the fragment's area.
  void write_rgba(std::uint16_t column0, std::uint16_t row0, std::uint16_t columns, std::uint16_t rows,
                  std::uint16_t cell_width, std::uint16_t cell_height, std::vector<std::uint8_t>& out) const;

  // The whole area as a picture at the raster's own scale, for a terminal
  // that scales pictures to cells itself: on an axis where the fit enlarges
  // the raster, as many pixels as the raster shows across the area (at least
  // one a cell); elsewhere the area's terminal pixels.
  struct ImageSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
  };
  ImageSize image_size(std::uint16_t cell_width, std::uint16_t cell_height) const;
  // Appends the RGBA pixels [x0, x0 + width) x [y0, y0 + height) of the
  // area's picture at `size` (each pixel shows the terminal pixel at its
  // centre); `write_rgba` is the case of the area's terminal pixels.
  void write_image_rgba(std::uint64_t x0, std::uint64_t y0, std::uint64_t width, std::uint64_t height, ImageSize size,
                        std::uint16_t cell_width, std::uint16_t cell_height, std::vector<std::uint8_t>& out) const;

  // Same raster state (identity and version) and the same placement.
  friend bool operator==(const RasterFragment& a, const RasterFragment& b) {
    return a.raster.identity() == b.raster.identity() && a.raster.version() == b.raster.version() &&
           a.grid_columns == b.grid_columns && a.grid_rows == b.grid_rows && a.column == b.column &&
           a.row == b.row && a.fit == b.fit && a.align_x == b.align_x && a.align_y == b.align_y &&
           a.background == b.background;
  }
};

}  // namespace vantok::render
