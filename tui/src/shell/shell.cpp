#include "vantok/tui/shell.hpp"

#include <algorithm>

namespace vantok::tui {

using render::KeyEventKind;

bool keys_match(const KeyEvent& pressed, const KeyEvent& trigger) {
  return pressed.kind != KeyEventKind::Release && pressed.code == trigger.code && pressed.modifiers == trigger.modifiers;
}

void Shell::clear_pending() {
  pending_.clear();
  deadline_.reset();
  pending_scope_.reset();
}

void Shell::reset_on_path_change(const std::optional<WidgetId>& focused) {
  if (!pending_scope_) {
    if (!focused) return;
    pending_.clear();
    deadline_.reset();
    return;
  }
  if (focused == pending_scope_) return;
  clear_pending();
}

std::vector<const KeyBinding*> Shell::active_bindings(const std::optional<WidgetId>& focused,
                                                      const std::optional<WidgetId>& modal) const {
  std::vector<const KeyBinding*> active;
  for (const KeyBinding& binding : bindings_) {
    if (!binding.enabled) continue;
    if (binding.scope && !(focused && focused->starts_with(*binding.scope))) continue;
    // While a modal is open only bindings scoped inside it count.
    if (modal && !(binding.scope && binding.scope->starts_with(*modal))) continue;
    active.push_back(&binding);
  }
  // The deepest scope first; unscoped bindings last.
  auto specificity = [](const KeyBinding* b) { return b->scope ? b->scope->len() + 1 : 0; };
  std::stable_sort(active.begin(), active.end(),
                   [&](const KeyBinding* a, const KeyBinding* b) { return specificity(a) > specificity(b); });
  return active;
}

std::optional<ShellOutcome> Shell::match(const std::vector<const KeyBinding*>& active, Instant now) {
  // True when `trigger` is complete; a longer trigger that begins with the
  // keys typed so far only sets `partial`.
  auto complete = [&](std::span<const KeyEvent> trigger, bool& partial) {
    if (trigger.size() < pending_.size()) return false;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      if (!keys_match(pending_[i], trigger[i])) return false;
    }
    if (trigger.size() == pending_.size()) return true;
    partial = true;
    return false;
  };
  for (const KeyBinding* binding : active) {
    bool partial = false;
    bool fires = false;
    for (const KeyEvent& key : binding->keys) {
      if ((fires = complete(std::span(&key, 1), partial))) break;
    }
    for (std::size_t s = 0; !fires && s < binding->sequences.size(); ++s) {
      fires = complete(binding->sequences[s], partial);
    }
    if (fires) {
      pending_.clear();
      deadline_.reset();
      return ShellOutcome::fired(binding->handler());
    }
    // A partial match of a more specific binding wins over anything below it.
    if (partial) {
      deadline_ = now + timeout_;
      return ShellOutcome::pending();
    }
  }
  return std::nullopt;
}

ShellOutcome Shell::handle_key(const KeyEvent& key, const std::optional<WidgetId>& focused,
                               const std::optional<WidgetId>& modal, Instant now) {
  if (key.kind == KeyEventKind::Release) return ShellOutcome::unhandled();

  // The keys typed so far survive only within the time-out and while the
  // focus stays where it was.
  const bool expired = deadline_ && now >= *deadline_;
  const bool focus_moved = pending_scope_ ? focused != pending_scope_ : focused.has_value();
  if (expired || focus_moved) pending_.clear();
  pending_scope_ = focused;
  pending_.push_back(key);

  const std::vector<const KeyBinding*> active = active_bindings(focused, modal);
  if (auto outcome = match(active, now)) return std::move(*outcome);
  // A dead sequence is retried with the new key alone.
  if (pending_.size() >= 2) {
    pending_.assign(1, key);
    if (auto outcome = match(active, now)) return std::move(*outcome);
  }
  pending_.clear();
  deadline_.reset();
  return ShellOutcome::unhandled();
}

}  // namespace vantok::tui
