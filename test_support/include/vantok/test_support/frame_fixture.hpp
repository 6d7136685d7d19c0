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

namespace vantok::test_support {

struct Frame {
  Frame(std::uint16_t width, std::uint16_t height) : buffer(width, height) {}

  tui::RenderCtx root_ctx(tui::Instant time = tui::Instant{}) {
    tui::RenderCtx ctx;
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
  void draw(const tui::Widget& root, tui::Instant time = tui::Instant{}) {
    shared.records.borrow_mut()->clear();
    shared.id_to_path.borrow_mut()->clear();
    bounds.borrow_mut()->clear();
    hits.borrow_mut()->clear();
    const tui::Rect area = buffer.area();
    const tui::RenderCtx ctx = root_ctx(time).with_clip(area);
    ctx.register_area(area);
    ctx.record_bounds(area, area, root.bounds_mode());
    render::Chunk chunk(buffer);
    root.render(chunk, ctx);
  }

  std::optional<tui::WidgetRecord> record(const tui::WidgetPath& path) const {
    auto records = shared.records.borrow();
    auto it = records->find(path);
    return it == records->end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<tui::Rect> visible(const tui::WidgetPath& path) const {
    auto table = bounds.borrow();
    auto it = table->find(path);
    return it == table->end() ? std::nullopt : std::optional(it->second);
  }

  render::Buffer buffer;
  tui::Theme theme = tui::Theme::dark();
  tui::SharedState shared;
  tui::BorrowCell<tui::AnimationStore> animations;
  tui::BoundsTable bounds;
  tui::HitRegionList hits;
  tui::LayoutCache cache;
};

}  // namespace vantok::test_support
