// The draw pass: the tree brought up to date, laid out through the layout
// cache and rendered with fresh per-frame tables; departing widgets of exit
// layers drawn on top; hover re-evaluated against the new hit regions.

#include <algorithm>

#include "vantok/render/panic.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/runtime/core/exit_area.hpp"
#include "vantok/tui/runtime/core/reconcile.hpp"
#include "vantok/tui/runtime/core/tree_walk.hpp"
#include "vantok/tui/runtime/runtime_core.hpp"

namespace vantok::tui {

namespace {

constexpr std::string_view kExit = "exit";

// Renders the widget at `segments` below `widget` into `rect`, cut to the
// chunk; nothing when the path no longer leads anywhere.
void draw_layer_root(const Widget& widget, std::span<const IdSegment> segments, render::Chunk& chunk,
                     const RenderCtx& ctx, const render::Rect& rect) {
  if (!segments.empty()) {
    const IdSegment& segment = segments.front();
    const auto children = widget.children();
    const Widget* child = nullptr;
    if (segment.is_index()) {
      if (segment.as_index() < children.size()) child = children[segment.as_index()].get();
    } else {
      auto it = std::find_if(children.begin(), children.end(),
                             [&](const WidgetBox& c) { return c->key() == segment.as_key(); });
      if (it != children.end()) child = it->get();
    }
    if (child == nullptr) return;
    draw_layer_root(*child, segments.subspan(1), chunk, ctx.child(segment), rect);
    return;
  }
  std::optional<render::Rect> area = rect.intersection(chunk.area());
  if (!area) return;
  render::RenderResult<render::Chunk> sub = chunk.from_area(*area);
  if (!sub) return;
  widget.render(*sub, ctx);
}

bool under_any(const WidgetPath& path, const std::vector<core::ExitEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [&](const core::ExitEntry& e) { return path.starts_with(e.path); });
}

}  // namespace

void RuntimeCore::prune_layers(Instant t) {
  for (core::Layer& layer : layers_) {
    std::erase_if(layer.exiting,
                  [&](const core::ExitEntry& e) { return !layer.animations.timeline_running(e.path, kExit, t); });
    std::vector<WidgetPath> paths;
    for (const core::ExitEntry& e : layer.exiting) paths.push_back(e.path);
    const core::IdSet keep = core::collect_ids_under(*layer.root, paths);
    core::retain_mounted(*layer.shared, keep);
    layer.animations.retain([&](const WidgetId& id) { return keep.contains(id); },
                            [&](const WidgetPath& path) { return under_any(path, layer.exiting); },
                            [](std::string_view) { return true; });
  }
  std::erase_if(layers_, [](const core::Layer& layer) { return layer.exiting.empty(); });
}

void RuntimeCore::draw_layers(const RenderCtx& root_ctx, render::Chunk& chunk, Instant t) {
  if (layers_.empty()) return;
  // Departing widgets record into throw-away tables: never hit targets.
  BoundsTable scratch_bounds;
  HitRegionList scratch_hits;
  for (core::Layer& layer : layers_) {
    const RenderCtx ctx = RenderCtx::root(root_ctx, *layer.shared, layer.animations, scratch_bounds, scratch_hits);
    for (const core::ExitEntry& entry : layer.exiting) {
      const std::vector<TimelineValue> values = layer.animations.timeline_values(entry.path, kExit, t);
      const render::Rect rect = core::apply_transition_area(entry.rect, values);
      if (rect.is_empty()) continue;
      draw_layer_root(*layer.root, entry.path.segments(), chunk, ctx, rect);
    }
  }
}

void RuntimeCore::update_hover_after_draw() {
  std::optional<WidgetPath> hovered = hit_test();
  if (hovered == shared_.hovered) return;
  shared_.hovered = std::move(hovered);
  shared_.changed = true;
  next_animation_wake_ = config_.clock->now();
}

render::Size RuntimeCore::draw(render::Chunk& chunk) {
  // Set until the frame is complete: a draw that stops half-way is redone.
  needs_draw_ = true;
  refresh_theme();
  chunk.set_text_metrics(config_.theme.tab_width, config_.theme.cjk);
  prepare_tree();
  if (std::exchange(shared_.relayout, false)) layout_cache_.clear();
  const Instant t = frame_time();
  prune_layers(t);

  const render::Rect area = chunk.area();
  LayoutCtx layout_ctx;
  layout_ctx.frame_time = t;
  layout_ctx.context_setting = config_.context_flags;
  layout_ctx.shared = &shared_;
  layout_ctx.theme = &config_.theme;
  layout_ctx.frame_counter = draw_count_;
  // Layout reads the tree and leaves it as it is: the focus settled by
  // `prepare_tree` holds.
  layout_cache_.resolve(root(), area, layout_ctx);

  shared_.records.borrow_mut()->clear();
  shared_.id_to_path.borrow_mut()->clear();
  drawn_rects_.borrow_mut()->clear();
  hit_regions_.borrow_mut()->clear();

  RenderCtx ctx;
  ctx.store = &animations_;
  ctx.focused = focus_.focused() ? &*focus_.focused() : nullptr;
  ctx.frame_time = t;
  ctx.motion = config_.motion;
  ctx.context_setting = config_.context_flags;
  ctx.shared = &shared_;
  ctx.theme = &config_.theme;
  ctx.bounds = &drawn_rects_;
  ctx.focused_path = focus_.focused_path();
  ctx.hit_regions = &hit_regions_;
  ctx.frame_counter = draw_count_;
  ctx.layout_cache = &layout_cache_;
  ctx = ctx.with_clip(area);
  ctx.register_area(area);
  ctx.record_bounds(area, area, root().bounds_mode());
  root().render(chunk, ctx);
  draw_layers(ctx, chunk, t);

  prune_animations();
  ++draw_count_;
  update_hover_after_draw();
  needs_draw_ = false;
  return area.size();
}

}  // namespace vantok::tui
