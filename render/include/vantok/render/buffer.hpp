#pragma once
// The frame of cells everything draws into, with the frame last presented
// and the raster layers, so that the renderer writes only what changed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "vantok/render/cell.hpp"
#include "vantok/render/error.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/render/raster.hpp"
#include "vantok/render/text.hpp"

namespace vantok::render {

// Fragments placed on single cells and fragments anchored above cells.
struct RasterLayer {
  std::optional<std::vector<std::optional<RasterFragment>>> slots;
  std::map<std::size_t, std::vector<RasterFragment>> anchors;
  bool composition = false;

  bool has_content() const;
  void clear();  // slots absent, no anchors, composition off
  const RasterFragment* slot(std::size_t index) const;
};

struct CellPixelSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// One changed cell of the change iteration.
struct CellChange {
  Position pos;
  const Cell* cell;
};

class Buffer;

// What the change iteration compares.
struct ChangeScan {
  const Buffer* buffer;
  bool with_raster;
  std::optional<CellPixelSize> cell_pixels;
};

// The change iteration: changed cells in row-major order, continuation
// cells never, computed lazily as the renderer walks it. Iterators hold
// the scan by value, so they stay valid after the range is gone.
class Changes {
 public:
  class iterator {
   public:
    using value_type = CellChange;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(ChangeScan scan, std::size_t index) : scan_(scan), index_(index) { settle(); }
    CellChange operator*() const;
    iterator& operator++() { ++index_; settle(); return *this; }
    iterator operator++(int) { iterator it = *this; ++*this; return it; }
    bool operator==(const iterator& o) const { return index_ == o.index_; }

   private:
    void settle();  // moves to the first changed cell at or after index_
    ChangeScan scan_{};
    std::size_t index_ = 0;
  };

  explicit Changes(ChangeScan scan) : scan_(scan) {}
  iterator begin() const { return iterator(scan_, 0); }
  iterator end() const;

 private:
  ChangeScan scan_;
};

// One row of the inline row iteration; `cells` is empty when the row is
// unchanged.
struct InlineRow {
  std::uint16_t y;
  bool changed;
  std::span<const Cell> cells;
  std::size_t width;
  std::size_t previous_width;
};

class Buffer {
 public:
  Buffer(std::uint16_t width, std::uint16_t height);

  std::uint16_t width() const { return width_; }
  std::uint16_t height() const { return height_; }
  Size size() const { return {width_, height_}; }
  Rect area() const { return {0, 0, width_, height_}; }
  std::size_t tab_width() const { return metrics_.tab_width; }
  bool cjk() const { return metrics_.east_asian; }
  text::Metrics metrics() const { return metrics_; }
  bool dirty() const { return dirty_; }
  void mark_dirty() { dirty_ = true; }

  std::span<const Cell> cells() const {
    settle_all_rows();
    return cells_;
  }
  const Cell& cell(std::size_t index) const {
    if (const auto y = static_cast<std::uint16_t>(index / width_); written_[y] < width_) settle_row(y);
    return cells_[index];
  }
  const Cell& cell(std::uint16_t x, std::uint16_t y) const {
    if (x >= written_[y]) settle_row(y);
    return cells_[index_of(x, y)];
  }
  std::size_t index_of(std::uint16_t x, std::uint16_t y) const { return std::size_t{y} * width_ + x; }
  bool has_previous_frame() const { return previous_.has_value(); }
  std::span<const Cell> previous_cells() const;
  const RasterLayer& raster_layer() const { return raster_; }
  const RasterLayer& previous_raster_layer() const { return previous_raster_; }

  void resize(std::uint16_t width, std::uint16_t height);
  RenderResult<std::size_t> set(std::uint16_t x, std::uint16_t y, const Stylized& content, bool merge) {
    bool fresh = false;
    if (Cell* cell = plain_narrow_target(x, y, content, fresh)) {
      put_plain(*cell, content.symbol, content.style, merge && !fresh);
      return 1;
    }
    return set_slow(x, y, content, merge);
  }
  RenderResult<std::size_t> set(std::uint16_t x, std::uint16_t y, Stylized&& content, bool merge) {
    bool fresh = false;
    if (Cell* cell = plain_narrow_target(x, y, content, fresh)) {
      put_plain(*cell, content.symbol, content.style, merge && !fresh);
      return 1;
    }
    return set_slow(x, y, std::move(content), merge);
  }
  RenderResult<void> set_raster(std::uint16_t x, std::uint16_t y, RasterFragment fragment);
  RenderResult<void> anchor_raster(std::uint16_t x, std::uint16_t y, RasterFragment fragment);
  const RasterFragment* raster_at(std::uint16_t x, std::uint16_t y) const;
  const RasterFragment* previous_raster_at(std::uint16_t x, std::uint16_t y) const;
  bool has_raster_content() const { return raster_.has_content(); }
  // Every placed fragment: occupied slots by index, then anchor lists by
  // cell index in insertion order.
  std::vector<std::pair<Position, const RasterFragment*>> raster_fragments() const;
  // Some fragment cannot be drawn as one Sixel image, lifted by up to five
  // rows, whose bands end `lines_below` lines above the buffer's end.
  bool sixel_band_overflow(std::uint16_t cell_pixel_height, std::uint16_t lines_below = 0) const;
  // Sets the composition flag (and dirty) after a composite with raster content.
  void mark_raster_composition();
  // Keeps the first pictures of the frame (slots in row-major order, then
  // anchors) whose grids hold at most `most` cells together; the cells of
  // the others show their text alone.
  void keep_raster_cells(std::uint64_t most);

  void set_text_metrics(std::size_t tab_width, bool cjk);
  void swap_frames();
  void reset();
  void clear();
  void clear_from_row(std::uint16_t row);
  void drop_previous_frame();

  // Changed cells in row-major order; absent without a previous frame.
  std::optional<Changes> diff() const;
  std::optional<Changes> diff_with_raster(std::optional<CellPixelSize> cell_pixels) const;
  std::vector<InlineRow> inline_rows() const;

 private:
  friend class Chunk;
  // `set` with the content's width at x already measured.
  RenderResult<std::size_t> set_measured(std::uint16_t x, std::uint16_t y, Stylized content, std::size_t width,
                                         bool merge);
  // The cell that a one-column scalar (printable ASCII, line, block or
  // braille glyph) at (x, y) simply replaces, or null: outside raster
  // content over a blank or one-column cell, so nothing needs erasing.
  // Marks the buffer dirty and the row written up to x when it answers a
  // cell; `fresh` tells a cell past the row's written part, which is blank
  // whatever its memory holds.
  Cell* plain_narrow_target(std::uint16_t x, std::uint16_t y, const Stylized& content, bool& fresh) {
    if (x >= width_ || y >= height_ || !content.symbol.is_scalar() || raster_.slots || !raster_.anchors.empty() ||
        !text::is_plain_narrow(content.symbol.as_scalar(), metrics_.east_asian)) {
      return nullptr;
    }
    std::uint16_t& written = written_[y];
    Cell& cell = cells_[index_of(x, y)];
    if (x == written) {
      ++written;
      fresh = true;
    } else if (x > written || cell.is_occupied || cell.columns != 1) {
      return nullptr;
    }
    dirty_ = true;
    return &cell;
  }
  // Writes the scalar found plain by `plain_narrow_target` into its cell;
  // `merge_under` lays the style over the one the cell held.
  static void put_plain(Cell& cell, const Symbol& scalar, const Style& style, bool merge_under) {
    cell.content.symbol.assign_plain(scalar);
    if (merge_under && !style.hides(cell.content.style)) {
      const Style merged = style.merged_over(cell.content.style);
      std::memcpy(static_cast<void*>(&cell.content.style), &merged, sizeof(Style));
    } else {
      std::memcpy(static_cast<void*>(&cell.content.style), &style, sizeof(Style));
    }
    cell.is_occupied = false;
    cell.owner.reset();
    cell.columns = 1;
  }
  RenderResult<std::size_t> set_slow(std::uint16_t x, std::uint16_t y, Stylized content, bool merge);
  // A one-column leading cell; the style is written as memory, so that
  // equal cells of both frames compare equal as memory.
  static void put_cell(Cell& cell, Symbol&& symbol, const Style& style, std::uint16_t columns) {
    cell.content.symbol = std::move(symbol);
    std::memcpy(static_cast<void*>(&cell.content.style), &style, sizeof(Style));
    cell.is_occupied = false;
    cell.owner.reset();
    cell.columns = columns;
  }
  // Rows are blanked lazily: the cells of row y from column written_[y] on
  // are blank whatever they hold, so a frame drawn left to right never pays
  // for blanking. Every read of cells settles the rows it reads first.
  void settle_row(std::uint16_t y) const;
  void settle_all_rows() const;
  void erase_glyph_at(std::size_t index);
  void blank_cell(std::size_t index);
  friend class Changes;
  friend class Changes::iterator;
  bool cell_changed(std::size_t index) const;
  bool raster_changed(std::size_t index, std::optional<CellPixelSize> cell_pixels) const;
  bool row_unchanged(std::uint16_t y) const;
  // Whether the row starting at cell `start` is the same memory in both frames.
  bool row_cells_unchanged(std::size_t start) const;

  mutable std::vector<Cell> cells_;
  mutable std::vector<std::uint16_t> written_;
  std::optional<std::vector<Cell>> previous_;
  RasterLayer raster_;
  RasterLayer previous_raster_;
  text::Metrics metrics_;
  std::uint16_t width_;
  std::uint16_t height_;
  bool dirty_ = true;
};

// The most raster cells and pixels one frame shows natively. A window so
// large that its pictures pass either is drawn clamped to them (see
// `raster_frame_cells`), so that a moment of a huge window never ends a run.
// The pixels keep one frame's RGBA (16 MiB, 22 MiB in base64) under the
// presenters' 32 MiB frame budget.
inline constexpr std::uint64_t kMaxRasterFrameCells = 32'768;
inline constexpr std::uint64_t kMaxRasterFramePixels = 4'194'304;

// The most raster cells of `cell_pixel_width` x `cell_pixel_height` pixels one frame shows.
std::uint64_t raster_frame_cells(std::uint16_t cell_pixel_width, std::uint16_t cell_pixel_height);

// The resource limits of a frame that shows raster content natively.
std::expected<void, IoError> check_native_raster_limits(const Buffer& buffer, std::uint16_t column_origin,
                                                        std::uint16_t row_origin, std::uint16_t cell_pixel_width,
                                                        std::uint16_t cell_pixel_height);

}  // namespace vantok::render
