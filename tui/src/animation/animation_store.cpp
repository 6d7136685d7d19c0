/*
 * Keeps the state of named animations between frames: values, styles and rectangles under a widget
 * id and a name, timelines under a widget path and a name, shared rectangles under a name alone.
 * The animate and play calls create or redirect an entry and may activate it; ticking then
 * advances the active ones until they end. Finished entries stay in their maps, so their last
 * state can still be read until they are dropped or moved to another store. The caller passes in
 * the time; nothing here reads a clock.
 */
#include "vantok/tui/animation_store.hpp"

#include <algorithm>

namespace vantok::tui {

namespace {

template <class Map>
bool any_active(const Map& map) {
  return std::any_of(map.begin(), map.end(), [](const auto& e) { return e.second.active; });
}

// Advances the active entries and tells whether one of them reported a change. The `|=` does not
// short-circuit, so a change in one entry never keeps the later ones from ticking.
template <class Map>
bool tick_all(Map& map, Instant now) {
  bool changed = false;
  for (auto& [key, t] : map) {
    if (t.active) changed |= t.tick(now);
  }
  return changed;
}

// Moves whole map nodes, so keys and states are not copied. The iterator steps on before its node
// is extracted, because extraction invalidates iterators to that node for use in `from`. If `to`
// already holds the key, insert leaves that entry as it is and the extracted one is dropped.
template <class Map, class Pred>
void move_matching(Map& from, Map& to, Pred matches) {
  for (auto it = from.begin(); it != from.end();) {
    if (matches(it->first)) {
      auto node = from.extract(it++);
      to.insert(std::move(node));
    } else {
      ++it;
    }
  }
}

// The entry under `key`, created by `make` when absent.
template <class Map, class Make>
auto& entry(Map& map, typename Map::key_type key, Make make) {
  auto it = map.find(key);
  if (it == map.end()) it = map.emplace(std::move(key), make()).first;
  return it->second;
}

// No end means the timeline runs forever, which counts as ending later. Only an end of exactly
// zero, as for an empty sequence, gives false.
bool timeline_ends_after_start(const Timeline& t) {
  std::optional<Duration> end = t.schedule(Duration::zero()).end;
  return !end || *end != Duration::zero();
}

}  // namespace

bool AnimationStore::is_animating() const {
  if (any_active(values_) || any_active(rects_) || any_active(styles_) || any_active(timelines_)) return true;
  return std::any_of(shared_.begin(), shared_.end(), [](const auto& e) { return e.second.transition.active; });
}

bool AnimationStore::tick(Instant now) {
  bool changed = tick_all(values_, now);
  changed |= tick_all(rects_, now);
  for (auto& [name, e] : shared_) {
    if (e.transition.active) changed |= e.transition.tick(now);
  }
  changed |= tick_all(styles_, now);
  for (auto& [key, t] : timelines_) {
    if (!t.active) continue;
    // The tick that finds the timeline finished still reports a change, so the caller learns of
    // the final state; from the next tick on the entry is skipped.
    if (t.is_finished(now)) t.active = false;
    changed = true;
  }
  return changed;
}

std::optional<double> AnimationStore::current_value(const WidgetId& id, std::string_view name) const {
  auto it = values_.find({id, std::string(name)});
  return it == values_.end() ? std::nullopt : std::optional(it->second.current);
}

std::optional<ThemeStyle> AnimationStore::current_style(const WidgetId& id, std::string_view name) const {
  auto it = styles_.find({id, std::string(name)});
  return it == styles_.end() ? std::nullopt : std::optional(it->second.current);
}

bool AnimationStore::animate_value(const WidgetId& id, std::string_view name, double target,
                                   const Animation& animation, const MotionSettings& motion, Instant now) {
  const Animation a = animation.scaled(motion);
  // A new entry is built from the target itself and then goes through the same retarget as an
  // existing one, so both cases share one path.
  auto& t = entry(values_, {id, std::string(name)}, [&] { return ValueTransition::at(target, a, now); });
  return t.retarget(target, a, now);
}

bool AnimationStore::animate_style(const WidgetId& id, std::string_view name, const ThemeStyle& target,
                                   const Animation& animation, const MotionSettings& motion, Instant now) {
  const Animation a = animation.scaled(motion);
  auto& t = entry(styles_, {id, std::string(name)}, [&] { return StyleTransition::at(target, a, now); });
  return t.retarget(target, a, now);
}

AnimatedRect AnimationStore::animate_rect(const WidgetId& id, std::string_view name, const render::Rect& target,
                                          const TransitionSpec& spec, const MotionSettings& motion, Instant now) {
  const TransitionSpec s = spec.scaled(motion);
  auto& t = entry(rects_, {id, std::string(name)}, [&] { return RectTransition::at(target, s, now); });
  const bool changed = t.retarget(target, s, now);
  // Also true while the transition is merely active, so a caller that repeats the same target each
  // frame keeps hearing that movement is under way.
  return {t.current.to_rect(), changed || t.active};
}

// The entry belongs to the name, not to a widget. When another owner asks for the same name, the
// rectangle carries on from where it is now, and the change of owner alone is reported as a
// change.
AnimatedRect AnimationStore::animate_shared_rect(std::string_view name, const WidgetPath& owner,
                                                 const render::Rect& target, const TransitionSpec& spec,
                                                 const MotionSettings& motion, Instant now) {
  const TransitionSpec s = spec.scaled(motion);
  auto& e = entry(shared_, std::string(name), [&] { return SharedRectEntry{owner, RectTransition::at(target, s, now)}; });
  const bool moved = !(e.owner == owner);
  const bool changed = e.transition.retarget(target, s, now);
  e.owner = owner;
  return {e.transition.current.to_rect(), moved || changed || e.transition.active};
}

// Repeating the call with an equal timeline lets it play on; a different timeline or `restart`
// begins again at `now`. The comparison uses scaled timelines, so a new motion speed that alters
// the durations also restarts it.
PlayedTimeline AnimationStore::play_timeline(const WidgetPath& path, std::string_view name, const Timeline& timeline,
                                             bool restart, Instant now, const MotionSettings& motion) {
  Timeline scaled = timeline.scaled(motion);
  const bool ends_later = timeline_ends_after_start(scaled);
  auto key = PropertyKey<WidgetPath>{path, std::string(name)};
  auto it = timelines_.find(key);
  if (it == timelines_.end()) {
    it = timelines_.emplace(std::move(key), TimelineState{now, scaled, ends_later}).first;
  }
  TimelineState& state = it->second;
  bool changed;
  if (!restart && state.timeline.equals(scaled)) {
    const bool finished = state.is_finished(now);
    changed = state.active || !finished;
    state.active = !finished;
  } else {
    state.timeline = std::move(scaled);
    state.start = now;
    state.active = ends_later;
    changed = true;
  }
  return {state.values(now), changed || state.active};
}

std::vector<TimelineValue> AnimationStore::timeline_values(const WidgetPath& path, std::string_view name,
                                                           Instant now) const {
  auto it = timelines_.find({path, std::string(name)});
  return it == timelines_.end() ? std::vector<TimelineValue>{} : it->second.values(now);
}

bool AnimationStore::timeline_running(const WidgetPath& path, std::string_view name, Instant now) const {
  auto it = timelines_.find({path, std::string(name)});
  // The clock is asked as well as the flag, because `active` is cleared by a tick and may still be
  // set after the end has passed.
  return it != timelines_.end() && it->second.active && !it->second.is_finished(now);
}

AnimationStore AnimationStore::take_widgets(const std::unordered_set<WidgetId>& ids,
                                            const std::vector<WidgetPath>& roots) {
  return take_matching(ids, roots);
}

AnimationStore AnimationStore::take_id_set(const FlatSet<WidgetId>& ids, const std::vector<WidgetPath>& roots) {
  return take_matching(ids, roots);
}

// Splits off the entries of the given widgets: by id for values, styles and rectangles, and by
// path prefix for timelines. Shared rectangles stay behind, since their key names no widget.
template <class Ids>
AnimationStore AnimationStore::take_matching(const Ids& ids, const std::vector<WidgetPath>& roots) {
  AnimationStore taken;
  auto by_id = [&](const PropertyKey<WidgetId>& k) { return ids.contains(k.identity); };
  move_matching(values_, taken.values_, by_id);
  move_matching(styles_, taken.styles_, by_id);
  move_matching(rects_, taken.rects_, by_id);
  move_matching(timelines_, taken.timelines_, [&](const PropertyKey<WidgetPath>& k) {
    return std::any_of(roots.begin(), roots.end(), [&](const WidgetPath& r) { return k.identity.starts_with(r); });
  });
  return taken;
}

// Drops the entries whose owner the callbacks reject, running or not. Shared rectangles are judged
// by name, without regard to the owner stored in them.
void AnimationStore::retain(const std::function<bool(const WidgetId&)>& keep_id,
                            const std::function<bool(const WidgetPath&)>& keep_path,
                            const std::function<bool(std::string_view)>& keep_shared) {
  auto drop_id = [&](const auto& e) { return !keep_id(e.first.identity); };
  std::erase_if(values_, drop_id);
  std::erase_if(styles_, drop_id);
  std::erase_if(rects_, drop_id);
  std::erase_if(timelines_, [&](const auto& e) { return !keep_path(e.first.identity); });
  std::erase_if(shared_, [&](const auto& e) { return !keep_shared(e.first); });
}

void AnimationStore::clear() { *this = AnimationStore(); }

}  // namespace vantok::tui
