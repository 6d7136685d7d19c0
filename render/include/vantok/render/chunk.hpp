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

  const Rect& area() const { return area_; }
  Buffer& buffer() const { return *buffer_; }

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
  Chunk(Buffer& buffer, Rect area) : buffer_(&buffer), area_(area) {}
  OutOfBounds out_of_bounds(std::uint16_t x, std::uint16_t y) const { return {{x, y}, area_.size()}; }

  Buffer* buffer_;
  Rect area_;
};

}  // namespace vantok::render
