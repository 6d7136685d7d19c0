#pragma once
// One-shot timers and keyed timers of a runtime. Timers due in the same pass
// come out in a fixed order (one-shot timers in arming order, then keyed
// timers by due instant and arming order), so headless runs are reproducible.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vantok/tui/message.hpp"
#include "vantok/tui/runtime/scope.hpp"
#include "vantok/tui/time.hpp"

namespace vantok::tui::core {

struct Timer {
  ScopeRef scope;
  Instant due;
  Message message;
};

using ScopedKey = std::pair<ScopePath, std::string>;

class TimerTable {
 public:
  void after(Timer timer) { timers_.push_back(std::move(timer)); }
  // Replaces (and drops) a timer pending under the same key.
  void arm(ScopedKey key, Timer timer);
  void cancel(const ScopedKey& key) { keyed_.erase(key); }

  // Removes and returns every timer due at or before `now`: the one-shot
  // timers first, in arming order, then the keyed ones by due instant and
  // arming order.
  std::vector<Timer> take_due(Instant now);
  // Drops every timer whose scope fails `is_current`.
  void retain(const std::function<bool(const ScopeRef&)>& is_current);
  std::optional<Instant> earliest() const;
  void clear();
  std::size_t size() const { return timers_.size() + keyed_.size(); }

 private:
  struct Keyed {
    Timer timer;
    std::uint64_t armed = 0;
  };
  std::vector<Timer> timers_;
  std::map<ScopedKey, Keyed> keyed_;
  std::uint64_t next_armed_ = 0;
};

}  // namespace vantok::tui::core
