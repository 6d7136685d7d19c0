#pragma once
// Every transition and timeline of a runtime, keyed by widget and property
// name, surviving from frame to frame while the widgets are rebuilt.
// Transitions follow the widget's id; timelines and shared-transition owners
// its path.

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vantok/tui/flat_table.hpp"
#include "vantok/tui/timeline.hpp"
#include "vantok/tui/transition.hpp"
#include "vantok/tui/widget_path.hpp"

namespace vantok::tui {

template <class Identity>
struct PropertyKey {
  Identity identity;
  std::string name;
  friend bool operator==(const PropertyKey&, const PropertyKey&) = default;
};

struct PropertyKeyHash {
  template <class Identity>
  std::size_t operator()(const PropertyKey<Identity>& k) const {
    return k.identity.hash() * 31 + std::hash<std::string>{}(k.name);
  }
};

template <class Identity, class Value>
using PropertyMap = std::unordered_map<PropertyKey<Identity>, Value, PropertyKeyHash>;

struct SharedRectEntry {
  WidgetPath owner;
  RectTransition transition;
};

struct AnimatedRect {
  render::Rect rect;
  bool running_or_changed = false;
};

struct PlayedTimeline {
  std::vector<TimelineValue> values;
  bool changed_or_active = false;
};

class AnimationStore {
 public:
  bool is_animating() const;
  // Advances every active entry; true when something changed or still runs.
  bool tick(Instant now);

  std::optional<double> current_value(const WidgetId& id, std::string_view name) const;
  std::optional<ThemeStyle> current_style(const WidgetId& id, std::string_view name) const;

  // The first request for a property shows `target` at once (and answers
  // false); later targets animate from the value shown.
  bool animate_value(const WidgetId& id, std::string_view name, double target, const Animation& animation,
                     const MotionSettings& motion, Instant now);
  bool animate_style(const WidgetId& id, std::string_view name, const ThemeStyle& target, const Animation& animation,
                     const MotionSettings& motion, Instant now);
  AnimatedRect animate_rect(const WidgetId& id, std::string_view name, const render::Rect& target,
                            const TransitionSpec& spec, const MotionSettings& motion, Instant now);
  // The rectangle last drawn under `name`, by whichever widget, glides to
  // `target`; `owner` becomes its owner.
  AnimatedRect animate_shared_rect(std::string_view name, const WidgetPath& owner, const render::Rect& target,
                                   const TransitionSpec& spec, const MotionSettings& motion, Instant now);

  PlayedTimeline play_timeline(const WidgetPath& path, std::string_view name, const Timeline& timeline, bool restart,
                               Instant now, const MotionSettings& motion);
  std::vector<TimelineValue> timeline_values(const WidgetPath& path, std::string_view name, Instant now) const;
  bool timeline_running(const WidgetPath& path, std::string_view name, Instant now) const;

  // Moves the transitions of `ids` and the timelines at or under `roots`
  // into a new store; shared transitions stay.
  AnimationStore take_widgets(const std::unordered_set<WidgetId>& ids, const std::vector<WidgetPath>& roots);
  // The same for the runtime's own id set (a template, so that a braced list
  // still means the first).
  template <class Ids>
    requires std::same_as<Ids, FlatSet<WidgetId>>
  AnimationStore take_widgets(const Ids& ids, const std::vector<WidgetPath>& roots) {
    return take_id_set(ids, roots);
  }

  // Keeps the transitions whose id, the timelines whose path and the shared
  // transitions whose name the predicates accept.
  void retain(const std::function<bool(const WidgetId&)>& keep_id,
              const std::function<bool(const WidgetPath&)>& keep_path,
              const std::function<bool(std::string_view)>& keep_shared);
  void clear();
  // True while some shared transition is kept.
  bool has_shared() const { return !shared_.empty(); }

 private:
  AnimationStore take_id_set(const FlatSet<WidgetId>& ids, const std::vector<WidgetPath>& roots);
  template <class Ids>
  AnimationStore take_matching(const Ids& ids, const std::vector<WidgetPath>& roots);

  PropertyMap<WidgetId, ValueTransition> values_;
  PropertyMap<WidgetId, StyleTransition> styles_;
  PropertyMap<WidgetId, RectTransition> rects_;
  std::unordered_map<std::string, SharedRectEntry> shared_;
  PropertyMap<WidgetPath, TimelineState> timelines_;
};

}  // namespace vantok::tui
