#pragma once
// What a widget receives while rendering: its identity, focus and hover
// tests, the frame's shared tables, animated values, and the geometry it is
// drawn in (origin, clip, hit clip). Rectangles a widget passes are local;
// the origin turns them into buffer coordinates, in which clips, bounds and
// hit regions are kept.

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "vantok/render/geometry.hpp"
#include "vantok/tui/animation.hpp"
#include "vantok/tui/animation_store.hpp"
#include "vantok/tui/borrow.hpp"
#include "vantok/tui/hit_region.hpp"
#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/shared_state.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/timeline.hpp"
#include "vantok/tui/transition_spec.hpp"

namespace vantok::tui {

using render::Rect;

class LayoutCache;
struct Theme;

// The runtime's store, which may start and re-target animations, or a
// departing layer's store, which is only sampled.
using AnimationStoreHandle = std::variant<const BorrowCell<AnimationStore>*, const AnimationStore*>;

class RenderCtx {
 public:
  AnimationStoreHandle store = static_cast<const AnimationStore*>(nullptr);
  WidgetPath path;
  WidgetId id;
  WidgetId keyed_id;
  const WidgetId* focused = nullptr;
  Instant frame_time;
  MotionSettings motion;
  ContextSetting context_setting;
  SharedState* shared = nullptr;
  const Theme* theme = nullptr;
  const BoundsTable* bounds = nullptr;
  const WidgetPath* focused_path = nullptr;
  const HitRegionList* hit_regions = nullptr;  // none: nothing is registered
  std::uint64_t frame_counter = 0;
  LayoutCache* layout_cache = nullptr;
  Offset origin;
  std::optional<Rect> hit_clip;
  std::optional<Rect> target_rect;  // the laid-out rectangle while drawn at an animated one
  std::optional<Rect> clip;
  bool transition_applied = false;
  bool departing = false;

  bool is_focused() const { return focused != nullptr && *focused == id; }
  bool is_hovered() const;
  bool is_hover_within() const;

  std::optional<Rect> to_absolute(const Rect& local) const;
  RenderCtx with_clip(const Rect& local) const;
  RenderCtx with_hit_clip(const std::optional<Rect>& local) const;
  // `with_hit_clip` in place: hits stay inside `local` (none: nowhere).
  void narrow_hit_clip(const std::optional<Rect>& local);
  // A buffer rectangle cut to the clip; none when nothing remains.
  std::optional<Rect> clip_rect(const Rect& buffer) const;

  void register_area(const Rect& local) const;
  void record_visible(const WidgetPath& path, const Rect& local) const;
  void record_rects(const WidgetPath& path, const Rect& layout, const Rect& drawn) const;
  void record_bounds(const Rect& layout, const Rect& drawn, BoundsMode mode) const;
  void register_hit(const WidgetPath& path, const std::optional<Rect>& local) const;
  std::optional<Rect> bounds_of(const WidgetId& id) const;

  std::optional<double> animated_value(std::string_view name) const;
  std::optional<ThemeStyle> animated_style(std::string_view name) const;
  Rect animated_rect(std::string_view name, const Rect& target, const TransitionSpec& spec) const;
  Rect shared_rect(std::string_view name, const Rect& target, const TransitionSpec& spec) const;
  std::vector<TimelineValue> timeline(std::string_view name, Timeline timeline, bool restart) const;

  // The widget's stored state, or this thread's default of T.
  template <class T>
  const T& state() const {
    return shared->store.state<T>(id);
  }

  LayoutCtx snapshot() const;
  RenderCtx child(const IdSegment& segment) const;
  RenderCtx child_in_transition(const IdSegment& segment, const Rect& rect) const;

  // The context of a departing widget: sampled from the layer's store and
  // recorded into throw-away tables; never focused, hovered or cached.
  static RenderCtx root(const RenderCtx& tmpl, SharedState& layer_shared, const AnimationStore& layer_store,
                        const BoundsTable& bounds, const HitRegionList& hit_regions);

 private:
  // `record_visible`, answering the position of the path's bounds entry.
  std::size_t record_visible_at(const WidgetPath& path, const Rect& local) const;
};

}  // namespace vantok::tui
