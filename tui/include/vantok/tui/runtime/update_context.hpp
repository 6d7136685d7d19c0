#pragma once
// What the app's update receives besides its model and the message: the
// tasks it started, the current instant and a list for its commands.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "vantok/tui/runtime/command.hpp"
#include "vantok/tui/runtime/core/timer_table.hpp"
#include "vantok/tui/runtime/task.hpp"
#include "vantok/tui/time.hpp"

namespace vantok::tui {

struct UpdateContext {
  // One snapshot per known task, in start order.
  std::vector<TaskSnapshot> tasks;
  Instant now;
  // Applied after the update, in the root scope, in order.
  std::vector<RuntimeCommand> commands;
  // The newest task started under each (scope, key).
  std::map<core::ScopedKey, std::uint64_t> task_keys;

  // Set by an update that left the model as it was (a paused game's
  // frame): no new view and no frame follow from it.
  bool unchanged = false;

  void command(RuntimeCommand c) { commands.push_back(std::move(c)); }
  void mark_unchanged() { unchanged = true; }
};

}  // namespace vantok::tui
