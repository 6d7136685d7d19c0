/*
 * Places a widget on the screen and records the result for the rest of the program. Rectangles
 * arrive local to origin, to_absolute moves them into screen cells, and clip and hit_clip cut
 * them. The record and register methods then write to tables shared across the frame, which
 * bounds_of and event handling look up by id or path. Animations go through store, which is either
 * a live store that can be borrowed or the read-only one of a departing layer. Contexts for
 * children are copies, so changing one leaves its parent alone.
 */
#include "vantok/tui/render_ctx.hpp"

#include <algorithm>

#include "vantok/tui/cell_math.hpp"

namespace vantok::tui {
namespace {

// Means that nothing is visible. It must not be replaced by an unset clip, which means no limit at
// all.
constexpr Rect kZeroRect{};

// a ∩ b, or the zero rectangle when they do not overlap.
Rect cut(const Rect& a, const Rect& b) { return a.intersection(b).value_or(kZeroRect); }

}  // namespace

bool RenderCtx::is_hovered() const { return !departing && shared->hovered && *shared->hovered == path; }

// A prefix match, so a widget also counts while the pointer is over one of its descendants.
bool RenderCtx::is_hover_within() const {
  return !departing && shared->hovered && shared->hovered->starts_with(path);
}

// Both edges are clamped separately, so a rectangle partly off the screen keeps its visible part:
// origin -3 and width 10 give columns 0 to 6, a width of 7. Nothing is returned when no cell is
// left.
std::optional<Rect> RenderCtx::to_absolute(const Rect& r) const {
  const std::int64_t x = std::int64_t{origin.x} + r.x;
  const std::int64_t y = std::int64_t{origin.y} + r.y;
  const std::uint16_t x0 = cells::clamp(x);
  const std::uint16_t x1 = cells::clamp(x + r.width);
  const std::uint16_t y0 = cells::clamp(y);
  const std::uint16_t y1 = cells::clamp(y + r.height);
  if (x1 == x0 || y1 == y0) return std::nullopt;
  return Rect{x0, y0, static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)};
}

// The new clip can only shrink the old one. A rectangle wholly off the screen gives the zero clip,
// which hides everything.
RenderCtx RenderCtx::with_clip(const Rect& local) const {
  RenderCtx c = *this;
  const std::optional<Rect> r = to_absolute(local);
  if (!r) {
    c.clip = kZeroRect;
  } else {
    c.clip = clip ? cut(*r, *clip) : *r;
  }
  return c;
}

RenderCtx RenderCtx::with_hit_clip(const std::optional<Rect>& local) const {
  RenderCtx c = *this;
  c.narrow_hit_clip(local);
  return c;
}

// A missing rectangle narrows the hit clip to zero, so nothing below can be hit. The current clip
// is read here, so narrowing must come before a caller replaces it.
void RenderCtx::narrow_hit_clip(const std::optional<Rect>& local) {
  Rect area = kZeroRect;
  if (local) {
    if (const std::optional<Rect> t = to_absolute(*local)) area = clip ? cut(*t, *clip) : *t;
  }
  if (hit_clip) area = cut(area, *hit_clip);
  hit_clip = area;
}

std::optional<Rect> RenderCtx::clip_rect(const Rect& buffer) const {
  if (clip) return buffer.intersection(*clip);
  if (buffer.is_empty()) return std::nullopt;
  return buffer;
}

void RenderCtx::record_visible(const WidgetPath& p, const Rect& local) const { (void)record_visible_at(p, local); }

// Stores the visible part in screen cells and returns its position in the bounds table, which
// register_area keeps for lookups by id.
std::size_t RenderCtx::record_visible_at(const WidgetPath& p, const Rect& local) const {
  Rect visible = kZeroRect;
  if (const std::optional<Rect> v = to_absolute(local)) visible = clip ? cut(*v, *clip) : *v;
  std::size_t at = 0;
  {
    auto table = bounds->borrow_mut();
    const auto entry = table->insert_or_assign(p, visible).first;
    at = static_cast<std::size_t>(entry - table->begin());
  }
  auto records = shared->records.borrow_mut();
  auto [it, added] = records->try_emplace(p, WidgetRecord{local, local, visible, origin, std::nullopt});
  if (!added) {
    // Layout and drawn stay untouched in an existing record. During a transition record_rects sets
    // them first, and the later register_area call must not overwrite them.
    it->second.visible = visible;
    it->second.origin = origin;
  }
  return at;
}

void RenderCtx::record_rects(const WidgetPath& p, const Rect& layout, const Rect& drawn) const {
  // This makes sure that a record exists. It also borrows the records itself, so it has to finish
  // before the borrow below.
  record_visible(p, drawn);
  auto records = shared->records.borrow_mut();
  if (auto it = records->find(p); it != records->end()) {
    it->second.layout = layout;
    it->second.drawn = drawn;
  }
}

void RenderCtx::record_bounds(const Rect& layout, const Rect& drawn, BoundsMode mode) const {
  record_rects(path, layout, drawn);
  register_hit(path, pick_bounds(mode, layout, drawn));
}

// A target that is clipped away entirely clears the hit area in its record and adds no region.
// Without a region list the record is not touched either.
void RenderCtx::register_hit(const WidgetPath& p, const std::optional<Rect>& local) const {
  if (hit_regions == nullptr) return;
  std::optional<Rect> area = local ? to_absolute(*local) : std::nullopt;
  if (area && clip) area = area->intersection(*clip);
  if (area && hit_clip) area = area->intersection(*hit_clip);
  {
    auto records = shared->records.borrow_mut();
    if (auto it = records->find(p); it != records->end()) {
      it->second.hit = area;
    }
  }
  if (area) hit_regions->borrow_mut()->push_back({p, *area});
}

// The id leads to a table position plus the low 32 bits of the path's hash, by which bounds_of can
// tell a stale position.
void RenderCtx::register_area(const Rect& local) const {
  const std::size_t at = record_visible_at(path, local);
  shared->id_to_path.borrow_mut()->insert_or_assign(
      id, BoundsRef{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(path.hash())});
}

std::optional<Rect> RenderCtx::bounds_of(const WidgetId& target) const {
  auto index = shared->id_to_path.borrow();
  auto it = index->find(target);
  if (it == index->end()) return std::nullopt;
  auto table = bounds->borrow();
  // Bounds entries are only added during a frame: the position holds until
  // the table is emptied, which the check tells.
  if (it->second.index >= table->size()) return std::nullopt;
  const auto& [path_found, rect] = *(table->begin() + it->second.index);
  // A different hash means that the table was refilled and the position now belongs to another
  // path. An empty rectangle belongs to a widget that is fully clipped, reported like an unknown
  // one.
  if (static_cast<std::uint32_t>(path_found.hash()) != it->second.check || rect.is_empty()) return std::nullopt;
  return rect;
}

std::optional<double> RenderCtx::animated_value(std::string_view name) const {
  if (const auto* cell = std::get_if<0>(&store)) return (*cell)->borrow()->current_value(id, name);
  return std::get<1>(store)->current_value(id, name);
}

std::optional<ThemeStyle> RenderCtx::animated_style(std::string_view name) const {
  if (const auto* cell = std::get_if<0>(&store)) return (*cell)->borrow()->current_style(id, name);
  return std::get<1>(store)->current_style(id, name);
}

// With a read-only store nothing can be advanced, so the target itself is returned and the widget
// stands at its final place.
Rect RenderCtx::animated_rect(std::string_view name, const Rect& target, const TransitionSpec& spec) const {
  const auto* cell = std::get_if<0>(&store);
  if (cell == nullptr) return target;
  return (*cell)->borrow_mut()->animate_rect(id, name, target, spec, motion, frame_time).rect;
}

// Found by the shared name together with the path, not by this widget's id as in animated_rect.
Rect RenderCtx::shared_rect(std::string_view name, const Rect& target, const TransitionSpec& spec) const {
  const auto* cell = std::get_if<0>(&store);
  if (cell == nullptr) return target;
  return (*cell)->borrow_mut()->animate_shared_rect(name, path, target, spec, motion, frame_time).rect;
}

// A live store plays the timeline. A read-only store just samples what it already holds and
// ignores the given timeline, restart and motion.
std::vector<TimelineValue> RenderCtx::timeline(std::string_view name, Timeline tl, bool restart) const {
  if (const auto* cell = std::get_if<0>(&store)) {
    return (*cell)->borrow_mut()->play_timeline(path, name, tl, restart, frame_time, motion).values;
  }
  return std::get<1>(store)->timeline_values(path, name, frame_time);
}

LayoutCtx RenderCtx::snapshot() const {
  return LayoutCtx{path, id, keyed_id, frame_time, context_setting, shared, theme, frame_counter};
}

RenderCtx RenderCtx::child(const IdSegment& segment) const {
  RenderCtx c = *this;
  detail::step_into(c, segment);
  // The transition belongs to the parent, so the child must not inherit its target or its applied
  // mark.
  c.target_rect.reset();
  c.transition_applied = false;
  return c;
}

RenderCtx RenderCtx::child_in_transition(const IdSegment& segment, const Rect& rect) const {
  RenderCtx c = child(segment);
  c.target_rect = rect;
  c.transition_applied = true;
  return c;
}

// Builds the top context of a departing layer over its own state, tables and read-only store.
// Focus and the layout cache are dropped, while clips, origin and theme come from the template.
// Only pointers are kept, so the arguments must outlive the context.
RenderCtx RenderCtx::root(const RenderCtx& tmpl, SharedState& layer_shared, const AnimationStore& layer_store,
                          const BoundsTable& bounds, const HitRegionList& hit_regions) {
  RenderCtx c = tmpl;
  c.store = &layer_store;
  c.shared = &layer_shared;
  c.bounds = &bounds;
  c.hit_regions = &hit_regions;
  c.focused = nullptr;
  c.focused_path = nullptr;
  c.layout_cache = nullptr;
  c.departing = true;
  return c;
}

}  // namespace vantok::tui
