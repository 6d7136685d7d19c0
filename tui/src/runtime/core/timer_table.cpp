/*
 * Holds plain timers in a list and keyed ones in a map, and hands out those that are due. Both
 * kinds belong to a scope and go when it is no longer current.
 */
#include "vantok/tui/runtime/core/timer_table.hpp"

#include <algorithm>

namespace vantok::tui::core {

// Arming a key again replaces its timer and takes a new sequence number, so it also loses its old
// place among timers due at the same instant.
void TimerTable::arm(ScopedKey key, Timer timer) {
  keyed_.insert_or_assign(std::move(key), Keyed{std::move(timer), next_armed_++});
}

std::vector<Timer> TimerTable::take_due(Instant now) {
  std::vector<Timer> due;
  // Plain timers come out in list order, not by due time, and ahead of the keyed ones.
  auto waiting = std::stable_partition(timers_.begin(), timers_.end(), [now](const Timer& t) { return t.due <= now; });
  std::move(timers_.begin(), waiting, std::back_inserter(due));
  timers_.erase(timers_.begin(), waiting);

  std::vector<Keyed> keyed;
  for (auto it = keyed_.begin(); it != keyed_.end();) {
    if (it->second.timer.due <= now) {
      keyed.push_back(std::move(it->second));
      it = keyed_.erase(it);
    } else {
      ++it;
    }
  }
  // The map's order says nothing about time. Keyed timers due at the same instant run in the order
  // they were armed.
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.timer.due != b.timer.due ? a.timer.due < b.timer.due : a.armed < b.armed;
  });
  for (Keyed& k : keyed) due.push_back(std::move(k.timer));
  return due;
}

void TimerTable::retain(const std::function<bool(const ScopeRef&)>& is_current) {
  std::erase_if(timers_, [&](const Timer& t) { return !is_current(t.scope); });
  std::erase_if(keyed_, [&](const auto& entry) { return !is_current(entry.second.timer.scope); });
}

std::optional<Instant> TimerTable::earliest() const {
  std::optional<Instant> first;
  auto consider = [&first](Instant at) {
    if (!first || at < *first) first = at;
  };
  for (const Timer& t : timers_) consider(t.due);
  for (const auto& [key, k] : keyed_) consider(k.timer.due);
  return first;
}

void TimerTable::clear() {
  timers_.clear();
  keyed_.clear();
}

}  // namespace vantok::tui::core
