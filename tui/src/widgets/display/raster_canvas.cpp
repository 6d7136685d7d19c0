/*
 * Shows a pixel image in terminal cells, either a ready Raster or one that a callback paints on
 * demand. A painted image stays in the cache until its size, revision or background changes, and a
 * failed creation is kept there too and shown as a message. render finds the widget's whole area,
 * and blit gives each visible cell a fragment that names its place in that whole, so an image that
 * is partly out of view keeps its scale.
 */
#include "vantok/tui/widgets/raster_canvas.hpp"

#include <algorithm>

#include "vantok/tui/render_ctx.hpp"

namespace vantok::tui {
namespace {

using render::Raster;
using render::RasterError;

// The area a partly visible widget was laid out at, else the chunk's.
Rect logical_area(const Chunk& chunk, const RenderCtx& ctx) {
  // Without shared state, without a record for this path, or with an empty recorded rectangle, the
  // chunk's own area counts as the whole.
  if (ctx.shared != nullptr) {
    auto records = ctx.shared->records.borrow();
    if (auto it = records->find(ctx.path); it != records->end() && !it->second.drawn.is_empty()) return it->second.drawn;
  }
  return chunk.area();
}

}  // namespace

std::string_view raster_error_text(RasterError error) {
  switch (error) {
    case RasterError::EmptyDimensions: return "Raster error: empty dimensions";
    case RasterError::TooManyPixels: return "Raster error: dimensions too large";
    case RasterError::AllocationFailed: return "Raster error: allocation failed";
    case RasterError::InvalidPixelLength: return "Raster error: invalid pixel length";
  }
  return "Raster error";
}

// The returned reference points into the cache and outlives the local borrow, so it holds only
// until the cache is next written.
const std::variant<Raster, RasterError>& RasterCanvas::drawn(const Drawn& d) const {
  auto cache = cache_->borrow_mut();
  const Backdrop backdrop = transparent_ ? Backdrop::None : Backdrop::Colour;
  // The background counts only when it is painted in, as a transparent raster does not depend on
  // it. The callback itself is not compared: a different one under the same revision and size
  // keeps the old pixels.
  const bool stale = !cache->result || cache->width != d.width || cache->height != d.height ||
                     cache->revision != d.revision || cache->backdrop != backdrop ||
                     (backdrop == Backdrop::Colour && cache->colour != background_);
  if (stale) {
    std::expected<Raster, RasterError> raster =
        transparent_ ? Raster::transparent(d.width, d.height) : Raster::create(d.width, d.height, background_);
    if (raster) {
      // Without a callback the raster stays as it was created.
      if (d.draw != nullptr) d.draw(*raster, d.width, d.height);
      cache->result = std::move(*raster);
    } else {
      cache->result = raster.error();
    }
    // The keys are stored after a failure too, so a size that cannot be created is not tried again
    // on every frame.
    cache->revision = d.revision;
    cache->width = d.width;
    cache->height = d.height;
    cache->backdrop = backdrop;
    cache->colour = background_;
  }
  return *cache->result;
}

void RasterCanvas::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = logical_area(chunk, ctx);
  // Leaving here, before drawn is called, means the callback does not run for a canvas that is out
  // of view.
  if (!area.intersection(chunk.area())) return;
  // A ready raster needs no cache, so this branch also drops whatever the cache still holds.
  if (const auto* fixed = std::get_if<Raster>(&source_)) {
    *cache_->borrow_mut() = Cache{};
    (void)blit(chunk, area, *fixed);
    return;
  }
  const std::variant<Raster, RasterError>& result = drawn(std::get<Drawn>(source_));
  if (const auto* raster = std::get_if<Raster>(&result)) {
    (void)blit(chunk, area, *raster);
  } else {
    (void)draw_error(chunk, area, raster_error_text(std::get<RasterError>(result)));
  }
}

render::RenderResult<void> RasterCanvas::blit(Chunk& chunk, const Rect& area, const Raster& raster) const {
  const std::optional<Rect> visible = area.intersection(chunk.area());
  if (!visible) return {};
  // An area beyond the buffer is refused as InvalidArea.
  render::RenderResult<Chunk> part = chunk.from_area(*visible);
  if (!part) return std::unexpected(part.error());
  for (std::uint16_t r = 0; r < visible->height; ++r) {
    for (std::uint16_t c = 0; c < visible->width; ++c) {
      // The fragment's position counts from the whole area, not from the visible part: with area.x
      // 10 and visible->x 12, the first visible column asks for column 2 of the image.
      render::RasterFragment fragment{raster,
                                      area.width,
                                      area.height,
                                      static_cast<std::uint16_t>(visible->x - area.x + c),
                                      static_cast<std::uint16_t>(visible->y - area.y + r),
                                      fit_,
                                      align_x_,
                                      align_y_,
                                      background_};
      // A cell that cannot take its fragment is left as it is.
      (void)(transparent_ ? part->anchor_raster(c, r, std::move(fragment)) : part->set_raster(c, r, std::move(fragment)));
    }
  }
  return {};
}

render::RenderResult<void> RasterCanvas::draw_error(Chunk& chunk, const Rect& area, std::string_view message) const {
  const std::optional<Rect> visible = area.intersection(chunk.area());
  if (!visible) return {};
  render::RenderResult<Chunk> part = chunk.from_area(*visible);
  if (!part) return std::unexpected(part.error());
  // 384 is a mean of 128 per channel: a background of (128, 128, 128) just reaches it and gets
  // black text, while (200, 100, 50) sums to 350 and gets white.
  const bool light = background_.r + background_.g + background_.b >= 384;
  render::Style style;
  style.bg(render::Color::rgb(background_));
  style.fg(light ? render::Color::rgb(0, 0, 0) : render::Color::rgb(255, 255, 255));
  part->fill(0, 0, visible->width, visible->height, U' ', style);
  (void)part->set_string(0, 0, message, style);
  return {};
}

}  // namespace vantok::tui
