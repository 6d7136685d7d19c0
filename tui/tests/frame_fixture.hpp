#pragma once
// A frame to render widget trees into, with the runtime's tables set up as
// the draw pass sets them up, and the root context built the same way.

#include <memory>

#include "vantok/render/buffer.hpp"
#include "vantok/render/chunk.hpp"
#include "vantok/tui/animation_store.hpp"
#include "vantok/tui/hit_region.hpp"
#include "vantok/tui/layout_cache.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui::testing {

struct Frame {
  Frame(std::uint16_t width, std::uint16_t height) : buffer(width, height) {}

  RenderCtx root_ctx(Instant time = Instant{}) {
    RenderCtx ctx;
    ctx.store = &animations;
    ctx.frame_time = time;
    ctx.shared = &shared;
    ctx.theme = &theme;
    ctx.bounds = &bounds;
    ctx.hit_regions = &hits;
    ctx.layout_cache = &cache;
    return ctx;
  }

  // One frame: the per-frame tables are emptied, then the root renders.
  void draw(const Widget& root, Instant time = Instant{}) {
    shared.records.borrow_mut()->clear();
    shared.id_to_path.borrow_mut()->clear();
    bounds.borrow_mut()->clear();
    hits.borrow_mut()->clear();
    const Rect area = buffer.area();
    const RenderCtx ctx = root_ctx(time).with_clip(area);
    ctx.register_area(area);
    ctx.record_bounds(area, area, root.bounds_mode());
    render::Chunk chunk(buffer);
    root.render(chunk, ctx);
  }

  std::optional<WidgetRecord> record(const WidgetPath& path) const {
    auto records = shared.records.borrow();
    auto it = records->find(path);
    return it == records->end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<Rect> visible(const WidgetPath& path) const {
    auto table = bounds.borrow();
    auto it = table->find(path);
    return it == table->end() ? std::nullopt : std::optional(it->second);
  }

  render::Buffer buffer;
  Theme theme = Theme::dark();
  SharedState shared;
  BorrowCell<AnimationStore> animations;
  BoundsTable bounds;
  HitRegionList hits;
  LayoutCache cache;
};

}  // namespace vantok::tui::testing
