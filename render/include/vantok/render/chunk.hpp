#pragma once
// A mutable view of a buffer restricted to a rectangle, addressed in
// coordinates local to it: the surface every drawing operation writes to.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vantok/render/buffer.hpp"

namespace vantok::render {

class Chunk {
 public:
  // A chunk over the whole buffer.
  explicit Chunk(Buffer& buffer) : buffer_(&buffer), area_(buffer.area()) {}

  // A chunk over a virtual canvas of `extent` cells of which the buffer
  // holds only the window whose top-left cell is `window`: coordinates are
  // those of the canvas, and what falls outside the window is dropped.
  // Lets a view draw a large canvas while keeping only what it shows.
  static Chunk windowed(Buffer& buffer, Size extent, Position window);

  const Rect& area() const { return area_; }
  Buffer& buffer() const { return *buffer_; }
  // The canvas cell at the buffer's (0, 0); (0, 0) unless windowed.
  Position window() const { return window_; }
  // The size of what chunk coordinates address: the buffer, or the virtual
  // canvas of a windowed chunk.
  Size extent() const { return windowed_ ? extent_ : buffer_->size(); }

  RenderResult<std::size_t> set(std::uint16_t x, std::uint16_t y, Stylized content);
  RenderResult<void> set_string(std::uint16_t x, std::uint16_t y, std::string_view text, const Style& style);
  RenderResult<void> set_char(std::uint16_t x, std::uint16_t y, char32_t c, const Style& style);
  void fill(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height, char32_t c,
            const Style& style);
  RenderResult<Chunk> shrink(std::uint16_t top, std::uint16_t bottom, std::uint16_t left, std::uint16_t right) const;
  // `rect` is absolute; it only has to lie inside the buffer.
  RenderResult<Chunk> from_area(const Rect& rect) const;
  RenderResult<void> set_raster(std::uint16_t x, std::uint16_t y, RasterFragment fragment);
  RenderResult<void> anchor_raster(std::uint16_t x, std::uint16_t y, RasterFragment fragment);
  void set_text_metrics(std::size_t tab_width, bool east_asian) { buffer_->set_text_metrics(tab_width, east_asian); }

 private:
  Chunk(const Chunk& parent, Rect area) : buffer_(parent.buffer_), area_(area), window_(parent.window_),
                                          extent_(parent.extent_), windowed_(parent.windowed_) {}
  OutOfBounds out_of_bounds(std::uint16_t x, std::uint16_t y) const { return {{x, y}, area_.size()}; }
  // Whether canvas row `y` lies in the buffer's window.
  bool row_shown(std::uint32_t y) const;
  RenderResult<std::size_t> set_windowed(std::uint32_t x, std::uint32_t y, Stylized content, std::size_t width);

  Buffer* buffer_;
  Rect area_;
  Position window_{};
  Size extent_{};
  bool windowed_ = false;
};

}  // namespace vantok::render
