/*
 * Draws into a rectangle of a Buffer, turning positions relative to that area into buffer
 * positions and keeping content inside it. Text, single characters and fills go through set, while
 * raster fragments pass to the buffer after their own bounds check. A windowed chunk addresses a
 * canvas of its own extent, of which the buffer shows the part starting at window_; drawing
 * outside that part succeeds without effect. shrink and from_area derive chunks with another area,
 * checked against the extent.
 */
#include "vantok/render/chunk.hpp"

#include <algorithm>

#include "vantok/render/cell_math.hpp"
#include "vantok/render/log.hpp"

namespace vantok::render {
namespace {

constexpr log::Target kChunkLog{"render::chunk", "vantok_render::chunk"};

}  // namespace

RenderResult<std::size_t> Chunk::set(std::uint16_t x, std::uint16_t y, Stylized content) {
  // One-column scalars inside the area take the buffer's cheap path.
  if (x < area_.width && y < area_.height && !windowed_ && content.symbol.is_scalar() &&
      text::is_plain_narrow(content.symbol.as_scalar(), buffer_->cjk())) {
    return buffer_->set(static_cast<std::uint16_t>(area_.x + x), static_cast<std::uint16_t>(area_.y + y),
                        std::move(content), true);
  }
  // Measured from the area's left edge, so tabs line up within the area wherever it lies. The
  // width is handed on to set_measured, as measuring again at the buffer's column could give
  // another result.
  const std::size_t w = content.width_at(buffer_->tab_width(), buffer_->cjk(), x);
  if (std::size_t{x} + w > area_.width) {
    log::trace(kChunkLog, "forced set: content too wide at ({}, {}): width={}, available={}", x, y, w,
               area_.width > x ? area_.width - x : 0);
    return std::unexpected(ContentTooWide{cells::cap(w), area_.width, x});
  }
  if (content.symbol.is_scalar() && content.symbol.as_scalar() == U'\t') {
    // Each space takes its own way through set, so in a windowed chunk a tab is clipped column by
    // column.
    for (std::size_t i = 0; i < w; ++i) {
      auto r = set(static_cast<std::uint16_t>(x + i), y, Stylized{Symbol::scalar(U' '), content.style});
      if (!r) return r;
    }
    return w;
  }
  if (x < area_.width && y < area_.height && windowed_) {
    return set_windowed(std::uint32_t{area_.x} + x, std::uint32_t{area_.y} + y, std::move(content), w);
  }
  if (x < area_.width && y < area_.height) {
    return buffer_->set_measured(static_cast<std::uint16_t>(area_.x + x), static_cast<std::uint16_t>(area_.y + y),
                                 std::move(content), w, true);
  }
  // Reached only for a row below the area, or for zero-width content at x equal to the width. One
  // column at x = 80 in an area 80 wide has already failed as too wide, since 81 > 80.
  log::trace(kChunkLog, "forced set: out of bounds at ({}, {}), area size: {}x{}", x, y, area_.width, area_.height);
  return std::unexpected(out_of_bounds(x, y));
}

Chunk Chunk::windowed(Buffer& buffer, Size extent, Position window) {
  Chunk chunk(buffer);
  // The area covers the whole canvas, which can be larger than the buffer. window names the canvas
  // cell that appears at the buffer's top left.
  chunk.area_ = {0, 0, extent.width, extent.height};
  chunk.window_ = window;
  chunk.extent_ = extent;
  chunk.windowed_ = true;
  return chunk;
}

bool Chunk::row_shown(std::uint32_t y) const {
  // y is a canvas row. It is compared with window_.y first, so the unsigned subtraction cannot
  // wrap.
  return !windowed_ || (y >= window_.y && y - window_.y < buffer_->height());
}

// A glyph at canvas (x, y): written when it lies in the window; the columns
// of a glyph cut by the window's edge show as blanks in its style.
RenderResult<std::size_t> Chunk::set_windowed(std::uint32_t x, std::uint32_t y, Stylized content, std::size_t width) {
  // The full width is returned even when little or nothing is drawn, so callers see the same
  // advance as for a visible glyph.
  if (!row_shown(y)) return width;
  const auto by = static_cast<std::uint16_t>(y - window_.y);
  // Signed, as a glyph can start left of the window. With window_.x = 10, a two-column glyph at
  // canvas column 9 gives bx = -1: column -1 is dropped and column 0 gets a blank.
  const std::int64_t bx = std::int64_t{x} - window_.x;
  if (bx >= 0 && bx + static_cast<std::int64_t>(width) <= buffer_->width()) {
    return buffer_->set(static_cast<std::uint16_t>(bx), by, std::move(content), true);
  }
  for (std::size_t k = 0; k < width; ++k) {
    const std::int64_t cx = bx + static_cast<std::int64_t>(k);
    if (cx >= 0 && cx < buffer_->width()) {
      (void)buffer_->set(static_cast<std::uint16_t>(cx), by, Stylized{Symbol::scalar(U' '), content.style}, true);
    }
  }
  return width;
}

// Draws one line and stops without an error at the first grapheme that does not fit. A row below
// the area is still an error, as long as there is something to draw.
RenderResult<void> Chunk::set_string(std::uint16_t x, std::uint16_t y, std::string_view text, const Style& style) {
  // Rows outside a window cost nothing.
  if (y < area_.height && !row_shown(std::uint32_t{area_.y} + y)) return {};
  const std::size_t tab_width = buffer_->tab_width();
  const bool cjk = buffer_->cjk();
  std::size_t c = 0;
  // A run of printable ASCII is one column per byte, each byte its own
  // grapheme unless a non-ASCII byte (a combining mark) follows it.
  std::size_t plain = 0;
  // An e followed by a combining accent leaves this loop at the e, so that the two reach the
  // grapheme splitter together.
  while (plain < text.size() && text::is_printable_ascii(text[plain]) &&
         (plain + 1 == text.size() || static_cast<unsigned char>(text[plain + 1]) < 0x80)) {
    if (std::size_t{x} + c + 1 > area_.width) return {};
    auto r = set(static_cast<std::uint16_t>(x + c), y, Stylized::from_char(static_cast<char32_t>(text[plain]), style));
    if (!r) return std::unexpected(r.error());
    ++c;
    ++plain;
  }
  // c carries on from the plain run, so tabs are measured from the start of the string, not of the
  // remainder.
  for (std::string_view g : text::Graphemes(text.substr(plain))) {
    const std::size_t w = text::grapheme_width(tab_width, cjk, g, c);
    if (std::size_t{x} + c + w > area_.width) return {};
    // A grapheme without width gets no cell of its own.
    if (w == 0) continue;
    // Expanded here because set would measure the tab at x + c, counted from the area's edge, and
    // could arrive at another width.
    if (g == "\t") {
      for (std::size_t i = 0; i < w; ++i) {
        auto r = set(static_cast<std::uint16_t>(x + c + i), y, Stylized{Symbol::scalar(U' '), style});
        if (!r) return std::unexpected(r.error());
      }
    } else {
      auto r = set(static_cast<std::uint16_t>(x + c), y, Stylized::from_grapheme(g, style));
      if (!r) return std::unexpected(r.error());
    }
    c += w;
  }
  return {};
}

RenderResult<void> Chunk::set_char(std::uint16_t x, std::uint16_t y, char32_t ch, const Style& style) {
  auto r = set(x, y, Stylized{Symbol::scalar(ch), style});
  if (!r) return std::unexpected(r.error());
  return {};
}

// Repeats a glyph over a rectangle. Results of set are ignored, so parts outside the area are
// simply not drawn.
void Chunk::fill(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height, char32_t ch,
                 const Style& style) {
  if (width == 0 || height == 0) return;
  if (windowed_) {
    // Only the rows inside the window.
    const std::uint32_t top = std::uint32_t{area_.y} + y, bottom = top + height;
    // Cuts the rows to those shown: 100 rows from canvas row 0, with the window at 30 and a buffer
    // 24 high, leave first = 30 and last = 54, so 24 rows.
    const std::uint32_t first = std::max<std::uint32_t>(top, window_.y);
    const std::uint32_t last = std::min<std::uint32_t>(bottom, std::uint32_t{window_.y} + buffer_->height());
    if (first >= last) return;
    // Back to rows of the area, which set expects. first is at least area_.y, so this does not
    // wrap.
    y = static_cast<std::uint16_t>(first - area_.y);
    height = static_cast<std::uint16_t>(last - first);
  }
  const Stylized glyph{Symbol::scalar(ch), style};
  for (std::size_t r = 0; r < height; ++r) {
    const std::uint16_t row = cells::cap(std::size_t{y} + r);
    std::size_t m = 0;
    do {
      const std::size_t w = glyph.width_at(buffer_->tab_width(), buffer_->cjk(), std::size_t{x} + m);
      // Zero width would never advance m. A glyph that would pass the right edge is left out: two
      // columns in a width of 5 are written at 0 and 2, and the fifth column stays as it was.
      if (w == 0 || m + w > width) break;
      (void)set(cells::cap(std::size_t{x} + m), row, glyph);
      m += w;
    } while (m < width);
  }
}

RenderResult<Chunk> Chunk::shrink(std::uint16_t top, std::uint16_t bottom, std::uint16_t left,
                                  std::uint16_t right) const {
  // Added in 32 bits so that large margins cannot wrap and pass the check. Margins that use up the
  // whole area are allowed and give an empty chunk.
  const std::uint32_t horizontal = std::uint32_t{left} + right, vertical = std::uint32_t{top} + bottom;
  if (horizontal > area_.width || vertical > area_.height) {
    return std::unexpected(InvalidShrink{area_.size(), {cells::cap(horizontal), cells::cap(vertical)}});
  }
  Rect r{static_cast<std::uint16_t>(area_.x + left), static_cast<std::uint16_t>(area_.y + top),
         static_cast<std::uint16_t>(area_.width - horizontal), static_cast<std::uint16_t>(area_.height - vertical)};
  const std::uint32_t right_edge = std::uint32_t{r.x} + r.width, bottom_edge = std::uint32_t{r.y} + r.height;
  if (right_edge > extent().width || bottom_edge > extent().height) {
    return std::unexpected(InvalidArea{{cells::cap(right_edge), cells::cap(bottom_edge)}, extent()});
  }
  return Chunk(*this, r);
}

// rect is in the coordinates of the buffer or canvas, not relative to this chunk's area, and only
// the extent limits it. The new chunk can therefore reach outside this one.
RenderResult<Chunk> Chunk::from_area(const Rect& rect) const {
  const std::uint32_t right = std::uint32_t{rect.x} + rect.width, bottom = std::uint32_t{rect.y} + rect.height;
  if (right > extent().width || bottom > extent().height) {
    return std::unexpected(InvalidArea{{cells::cap(right), cells::cap(bottom)}, extent()});
  }
  return Chunk(*this, rect);
}

RenderResult<void> Chunk::set_raster(std::uint16_t x, std::uint16_t y, RasterFragment fragment) {
  if (x >= area_.width || y >= area_.height) return std::unexpected(out_of_bounds(x, y));
  if (windowed_) {
    const std::uint32_t cx = std::uint32_t{area_.x} + x, cy = std::uint32_t{area_.y} + y;
    // Outside the area is an error, but outside the window is not: the fragment is dropped, as the
    // canvas place is valid. cx is compared before the subtraction to avoid wrapping.
    if (!row_shown(cy) || cx < window_.x || cx - window_.x >= buffer_->width()) return {};
    return buffer_->set_raster(static_cast<std::uint16_t>(cx - window_.x), static_cast<std::uint16_t>(cy - window_.y),
                               std::move(fragment));
  }
  return buffer_->set_raster(static_cast<std::uint16_t>(area_.x + x), static_cast<std::uint16_t>(area_.y + y),
                             std::move(fragment));
}

RenderResult<void> Chunk::anchor_raster(std::uint16_t x, std::uint16_t y, RasterFragment fragment) {
  if (x >= area_.width || y >= area_.height) return std::unexpected(out_of_bounds(x, y));
  if (windowed_) {
    const std::uint32_t cx = std::uint32_t{area_.x} + x, cy = std::uint32_t{area_.y} + y;
    if (!row_shown(cy) || cx < window_.x || cx - window_.x >= buffer_->width()) return {};
    // Same mapping as set_raster, but the buffer leaves the cell's text in place and stacks the
    // fragment on earlier ones.
    return buffer_->anchor_raster(static_cast<std::uint16_t>(cx - window_.x),
                                  static_cast<std::uint16_t>(cy - window_.y), std::move(fragment));
  }
  return buffer_->anchor_raster(static_cast<std::uint16_t>(area_.x + x), static_cast<std::uint16_t>(area_.y + y),
                                std::move(fragment));
}

}  // namespace vantok::render
