#pragma once
// Work waiting for the app's update: messages from widgets and outside
// senders, messages of timers and scoped commands (delivered while their
// scope is current), task output (delivered while the task is current) and
// command batches of widget handlers.

#include <cstdint>
#include <deque>
#include <utility>
#include <variant>
#include <vector>

#include "vantok/tui/message.hpp"
#include "vantok/tui/runtime/command.hpp"
#include "vantok/tui/runtime/scope.hpp"

namespace vantok::tui {

struct InboxEntry {
  struct App {
    Message message;
  };
  struct Scoped {
    ScopeRef scope;
    Message message;
  };
  struct Task {
    std::uint64_t task_id = 0;
    std::uint32_t generation = 0;
    Message message;
  };
  struct Commands {
    ScopeRef scope;
    std::vector<RuntimeCommand> commands;
  };
  std::variant<App, Scoped, Task, Commands> value;
};

using Inbox = std::deque<InboxEntry>;

// An inline frame commit the app asked for: once the frame is committed the
// message reaches the update, while its scope is current.
struct CommitRequest {
  ScopeRef scope;
  Message message;
};

}  // namespace vantok::tui
