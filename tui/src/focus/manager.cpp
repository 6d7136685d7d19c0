/*
 * Tracks which widget has focus and decides where it goes on stepping, on request and on blur.
 * Widgets, scopes and modals are looked up in the registry, while this class keeps the focused id
 * and, for each scope, the widget last focused inside it. Focus changes made by stepping, requests
 * and blur pass through one setter, which updates that memory. Since the registry can change in
 * between, remembered ids are checked again before they are used.
 */
#include "vantok/tui/focus_manager.hpp"

#include <algorithm>
#include <iterator>

namespace vantok::tui {

std::optional<WidgetId> FocusManager::lookup(const WidgetPath& path) const {
  const WidgetId* id = registry_.id_of(path);
  return id ? std::optional(*id) : std::nullopt;
}

// Null both when nothing is focused and when the focused id has no path in the registry.
const WidgetPath* FocusManager::focused_path() const {
  return focused_ ? registry_.path_of(*focused_) : nullptr;
}

bool FocusManager::set_focused(std::optional<WidgetId> id) {
  if (focused_ == id) return false;
  focused_ = std::move(id);
  if (focused_) remember_focus(*focused_);
  return true;
}

// Records the widget for each scope on its path, not just the nearest, so an outer scope can
// return to it as well.
void FocusManager::remember_focus(const WidgetId& id) {
  const WidgetPath* path = registry_.path_of(id);
  if (path == nullptr) return;
  for (const WidgetPath& prefix : path->ancestors()) {
    if (const ScopeRecord* scope = registry_.scope_at(prefix)) memory_.insert_or_assign(scope->id, id);
  }
}

// Drops memories whose scope or widget is gone, whose widget can no longer take focus, or whose
// widget has moved out of the scope. The null tests must stay ahead of the path comparison.
void FocusManager::prune_memory() {
  std::erase_if(memory_, [&](const auto& entry) {
    const auto& [scope_id, widget] = entry;
    const ScopeRecord* scope = registry_.scope(scope_id);
    const WidgetPath* path = registry_.path_of(widget);
    return scope == nullptr || path == nullptr || !registry_.is_focusable(widget) || !path->starts_with(scope->path);
  });
}

// The id may be a scope, a remembered widget or both, so either side of an entry removes it.
void FocusManager::forget(const WidgetId& id) {
  if (focused_ == id) focused_.reset();
  std::erase_if(memory_, [&](const auto& entry) { return entry.first == id || entry.second == id; });
}

bool FocusManager::blur() {
  // An active modal keeps its focus: blur is refused, not postponed.
  if (registry_.active_modal() != nullptr) return false;
  return set_focused(std::nullopt);
}

void FocusManager::cycle(const std::vector<const FocusEntry*>& candidates, bool forward) {
  const std::size_t n = candidates.size();
  if (n == 0) return;
  auto current = std::find_if(candidates.begin(), candidates.end(),
                              [&](const FocusEntry* e) { return focused_ && e->id == *focused_; });
  // Used when the focused widget is not among the candidates: going forward enters at the first,
  // going back at the last. Otherwise the step wraps, so with three candidates forward from index
  // 2 gives 0.
  std::size_t target = forward ? 0 : n - 1;
  if (current != candidates.end()) {
    const auto i = static_cast<std::size_t>(std::distance(candidates.begin(), current));
    target = forward ? (i + 1) % n : (i == 0 ? n - 1 : i - 1);
  }
  set_focused(candidates[target]->id);
}

void FocusManager::cycle_all(bool forward) {
  std::vector<const FocusEntry*> all;
  all.reserve(registry_.order.size());
  for (const FocusEntry& entry : registry_.order) all.push_back(&entry);
  cycle(all, forward);
}

void FocusManager::cycle_within(const WidgetPath& scope, bool forward) { cycle(registry_.entries_under(scope), forward); }

void FocusManager::step(std::optional<WidgetPath> scope, bool forward) {
  // Clamping comes first, so an active modal can limit the step even when the caller named no
  // scope.
  scope = registry_.clamp_to_modal(std::move(scope));
  if (scope) {
    cycle_within(*scope, forward);
  } else {
    cycle_all(forward);
  }
}

std::vector<WidgetPath> FocusManager::enclosing_scopes(const WidgetPath& path) const {
  std::vector<WidgetPath> scopes;
  for (WidgetPath& prefix : path.ancestors()) {
    if (registry_.scope_at(prefix) != nullptr) scopes.push_back(std::move(prefix));
  }
  return scopes;
}

std::optional<WidgetPath> FocusManager::containing_scope() const {
  const WidgetPath* path = focused_path();
  if (path == nullptr) return std::nullopt;
  const std::vector<WidgetPath> scopes = enclosing_scopes(*path);
  // Searches from the back, the end from which scope_for takes its scope, and skips scopes that do
  // not contain focus.
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
    if (registry_.scope_at(*it)->scope.contain) return *it;
  }
  return std::nullopt;
}

// A given path must itself be a scope; there is no fallback to one around it. Without a path, the
// scope is derived from the focused widget.
std::optional<WidgetPath> FocusManager::scope_for(const std::optional<WidgetPath>& path) const {
  if (path) return registry_.scope_at(*path) ? path : std::nullopt;
  const WidgetPath* focused = focused_path();
  if (focused == nullptr) return std::nullopt;
  std::vector<WidgetPath> scopes = enclosing_scopes(*focused);
  if (scopes.empty()) return std::nullopt;
  return std::move(scopes.back());
}

std::optional<FocusEntry> FocusManager::focusable_under(const WidgetId& id, const WidgetPath& path) const {
  if (!registry_.is_focusable(id)) return std::nullopt;
  const WidgetPath* own = registry_.path_of(id);
  if (own == nullptr || !own->starts_with(path)) return std::nullopt;
  return FocusEntry{id, *own};
}

// Finds the widget that takes focus for a path. A focusable widget is its own target, and a plain
// container yields the first focusable entry under it. A scope tries its configured initial
// choice, then its memory if it restores, then its first entry. Each choice that leads nowhere
// falls through to the next.
std::optional<FocusEntry> FocusManager::resolve_target(const WidgetPath& path) const {
  const WidgetId* id = registry_.id_of(path);
  if (id == nullptr) return std::nullopt;
  if (registry_.is_focusable(*id)) return FocusEntry{*id, path};
  auto first_under = [&]() -> std::optional<FocusEntry> {
    const FocusEntry* first = registry_.first_under(path);
    return first ? std::optional(*first) : std::nullopt;
  };
  const ScopeRecord* record = registry_.scope_at(path);
  if (record == nullptr) return registry_.contains_path(path) ? first_under() : std::nullopt;

  auto remembered = [&]() -> std::optional<FocusEntry> {
    auto it = memory_.find(record->id);
    return it == memory_.end() ? std::nullopt : focusable_under(it->second, path);
  };
  const FocusInitial& initial = record->scope.initial;
  if (initial.is_remembered()) {
    if (auto target = remembered()) return target;
  }
  if (const IdSegment* segment = initial.child_segment()) {
    // The child may be a scope with rules of its own, hence the recursion; the path grows by one
    // segment each time.
    auto target = resolve_target(path.with_segment(*segment));
    if (target && target->path.starts_with(path)) return target;
  }
  if (initial.is_first()) {
    if (auto target = first_under()) return target;
  }
  if (record->scope.restore) {
    if (auto target = remembered()) return target;
  }
  return first_under();
}

bool FocusManager::request_focus(const WidgetPath& path) {
  std::optional<FocusEntry> target = resolve_target(path);
  if (!target) return false;
  // The modal limit is enforced here because set_focused does not check it. A target outside the
  // modal is refused and the focus stays where it was.
  if (const FocusEntry* modal = registry_.active_modal(); modal && !target->path.starts_with(modal->path)) {
    return false;
  }
  return set_focused(std::move(target->id));
}

}  // namespace vantok::tui
