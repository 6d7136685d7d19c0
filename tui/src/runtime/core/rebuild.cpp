// The rebuild pass: a fresh tree from the model, reconciled with the tree it
// replaces (surviving state, departing widgets and their exit layer,
// resource scopes and the work bound to them, focus, capture,
// subscriptions).

#include <algorithm>
#include <unordered_set>

#include "vantok/render/panic.hpp"
#include "vantok/tui/runtime/core/focus_sync.hpp"
#include "vantok/tui/runtime/core/reconcile.hpp"
#include "vantok/tui/runtime/core/tree_walk.hpp"
#include "vantok/tui/runtime/runtime_core.hpp"

namespace vantok::tui {

namespace {

// The fixed-step frame instant for a count, or none when the step is off.
std::optional<Instant> fixed_step_time(const MotionSettings& motion, Instant created_at, std::uint64_t count) {
  if (!motion.fixed_step) return std::nullopt;
  const std::uint64_t frames = std::min<std::uint64_t>(count, 0xFFFF'FFFFu);
  const auto interval = motion.frame_interval.count();
  const Duration offset = frames != 0 && interval > Duration::max().count() / static_cast<Duration::rep>(frames)
                              ? Duration::max()
                              : Duration(interval * static_cast<Duration::rep>(frames));
  return add_duration(created_at, offset);
}

void collect_shared_names(const Widget& widget, std::unordered_set<std::string>& names) {
  if (const SharedTransition* shared = widget.shared_transition()) names.insert(shared->name);
  for (const WidgetBox& child : widget.children()) collect_shared_names(*child, names);
}

}  // namespace

void RuntimeCore::sync_focus(const Widget& root) {
  try {
    core::sync_focus(focus_, root, focus_shape_.record(root));
  } catch (...) {
    focus_shape_.forget();
    throw;
  }
}

Instant RuntimeCore::frame_time() {
  if (std::optional<Instant> fixed = fixed_step_time(config_.motion, created_at_, frame_count_)) {
    ++frame_count_;
    return *fixed;
  }
  return config_.clock->now();
}

void RuntimeCore::mark_stale() {
  if (stale_root_) {
    root_.reset();
    return;
  }
  // The last frame's bounds stay as they are until the rebuild retires the
  // tree: only a draw changes them, and none comes before the rebuild.
  stale_root_ = std::move(root_);
}

void RuntimeCore::rebuild(bool resync) {
  if (root_) return;
  layout_cache_.clear();
  if (config_.shell_provider) config_.shell = config_.shell_provider(state());
  WidgetBox next = view_(state());
  if (!next) panic("mounted tree");
  core::check_identities(*next, identities_);
  const core::IdentityMap& identities = identities_;

  bool root_changed = false;
  core::IdSet departing;
  if (WidgetBox old = std::move(stale_root_)) {
    root_changed = old->key() != next->key();
    departing = core::unmount_removed(*old, identities, root_changed, shared_);
    retire_tree(std::move(old), *next, identities, departing);
  }

  work_.scopes =
      core::collect_resource_scopes(*next, work_.scopes, work_.next_scope_id, root_changed, departing);
  work_.tasks.cancel_out_of_scope(work_.scope_check());
  work_.timers.retain(work_.scope_check());
  core::retain_mounted(shared_, identities);
  ++tree_version_;
  mount_pass_.mount(*next, shared_, resync, tree_version_);
  sync_focus(*next);
  if (config_.shell) config_.shell->reset_on_path_change(focus_.focused());
  root_ = std::move(next);
  validate_capture();
  reconcile_subscriptions();
  prune_animations();
}

// What happens to the replaced tree: focus forgets departed widgets, the
// capture follows its widget to its new path, and departed widgets with an
// exit timeline stay on screen in an exit layer with their state.
void RuntimeCore::retire_tree(WidgetBox old, const Widget& next, const core::IdentityMap& identities,
                              core::IdSet& departing) {
  for (const WidgetId& id : departing) focus_.forget(id);
  if (captured_) {
    std::optional<WidgetId> id = core::find_id_at_path(*old, *captured_);
    const bool survives = id && !departing.contains(*id) && identities.contains(*id);
    captured_ = survives ? core::find_path_of_id(next, *id) : std::nullopt;
  }
  // Nothing departed: no exit layer, nothing to carry.
  if (departing.empty()) return;
  auto rects = drawn_rects_.borrow();
  const Instant t = fixed_step_time(config_.motion, created_at_, frame_count_).value_or(config_.clock->now());

  std::vector<core::ExitCandidate> candidates =
      core::collect_exit_candidates(*old, departing, core::collect_paths(*old, departing, false), *rects);
  rects.release();
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const core::ExitCandidate& a, const core::ExitCandidate& b) { return a.path.len() < b.path.len(); });
  const std::vector<WidgetPath> departed_paths = core::collect_paths(*old, departing, true);
  AnimationStore extracted = animations_.borrow_mut()->take_widgets(departing, departed_paths);
  std::unique_ptr<SharedState> carried = core::carry_over(shared_, departing);

  std::vector<core::ExitEntry> accepted;
  for (core::ExitCandidate& candidate : candidates) {
    const bool covered = std::any_of(accepted.begin(), accepted.end(),
                                     [&](const core::ExitEntry& e) { return candidate.path.starts_with(e.path); });
    if (covered) continue;
    extracted.play_timeline(candidate.path, "exit", candidate.timeline, true, t, config_.motion);
    accepted.push_back(core::ExitEntry{std::move(candidate.path), candidate.rect});
  }
  if (!accepted.empty()) {
    layers_.push_back(core::Layer{std::move(carried), std::move(accepted), std::move(extracted), std::move(old)});
  }
}

void RuntimeCore::refresh_gates() {
  if (config_.frame_gate) work_.set_frames_on(config_.frame_gate(state()));
  if (config_.interval_gate) work_.set_intervals_on(config_.interval_gate(state()));
}

void RuntimeCore::reconcile_subscriptions() {
  if (!config_.subscription_provider) return;
  std::vector<ScopedSubscription> declared;
  flatten_subscriptions(config_.subscription_provider(state()), {}, declared);
  work_.tasks.reconcile_subscriptions(
      std::move(declared), [this](const ScopePath& p) { return work_.scopes.resolve(p); }, work_.scope_check());
}

void RuntimeCore::prune_animations() {
  std::unordered_set<std::string> names;
  // The names only decide over kept shared transitions: no walk without one.
  if (root_ && animations_.borrow()->has_shared()) collect_shared_names(*root_, names);
  const FocusRegistry& registry = focus_.registry();
  animations_.borrow_mut()->retain([&](const WidgetId& id) { return registry.ids.contains(id); },
                                   [&](const WidgetPath& path) { return registry.paths.contains(path); },
                                   [&](std::string_view name) { return names.contains(std::string(name)); });
}

}  // namespace vantok::tui
