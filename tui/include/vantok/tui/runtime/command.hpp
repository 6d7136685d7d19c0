#pragma once
// The effects an app's update (or a task's status callback) asks the runtime
// for. Applied within a resource scope: the root scope for the update's own
// commands, the widget's scope for a handler's.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vantok/tui/message.hpp"
#include "vantok/tui/runtime/task.hpp"
#include "vantok/tui/time.hpp"

namespace vantok::tui {

class RuntimeCommand {
 public:
  struct None {};
  struct Quit {};
  // Queued for the update while the scope stays current.
  struct Send {
    Message message;
  };
  // An inline frame commit; the message arrives once the frame is committed.
  struct Commit {
    Message message;
  };
  struct Batch {
    std::vector<RuntimeCommand> commands;
  };
  struct Spawn {
    TaskSpec spec;
  };
  // Applies only in the root scope or in the task's own scope.
  struct CancelTask {
    std::uint64_t id = 0;
  };
  // A one-shot timer.
  struct After {
    Message message;
    Duration delay{0};
  };
  // A one-shot timer that arming the same key again replaces.
  struct Timer {
    std::string key;
    Message message;
    Duration delay{0};
  };
  struct CancelTimer {
    std::string key;
  };
  // The inner command, applied in the current scope extended by `segments`.
  struct Scoped {
    std::vector<std::string> segments;
    std::unique_ptr<RuntimeCommand> inner;
  };

  using Variant = std::variant<None, Quit, Send, Commit, Batch, Spawn, CancelTask, After, Timer, CancelTimer, Scoped>;

  RuntimeCommand() = default;
  template <class T>
    requires std::is_constructible_v<Variant, T&&>
  RuntimeCommand(T&& value) : value_(std::forward<T>(value)) {}  // NOLINT: each variant is a command

  static RuntimeCommand none() { return None{}; }
  static RuntimeCommand quit() { return Quit{}; }
  template <class M>
  static RuntimeCommand message(M&& message) {
    return Send{Message::of(std::forward<M>(message))};
  }
  template <class M>
  static RuntimeCommand commit(M&& message) {
    return Commit{Message::of(std::forward<M>(message))};
  }
  static RuntimeCommand batch(std::vector<RuntimeCommand> commands) { return Batch{std::move(commands)}; }
  static RuntimeCommand spawn(TaskSpec spec) { return Spawn{std::move(spec)}; }
  static RuntimeCommand cancel_task(std::uint64_t id) { return CancelTask{id}; }
  template <class M>
  static RuntimeCommand after(Duration delay, M&& message) {
    return After{Message::of(std::forward<M>(message)), delay};
  }
  template <class M>
  static RuntimeCommand timer(std::string key, Duration delay, M&& message) {
    return Timer{std::move(key), Message::of(std::forward<M>(message)), delay};
  }
  static RuntimeCommand cancel_timer(std::string key) { return CancelTimer{std::move(key)}; }
  static RuntimeCommand scoped(std::vector<std::string> segments, RuntimeCommand inner) {
    return Scoped{std::move(segments), std::make_unique<RuntimeCommand>(std::move(inner))};
  }

  Variant& value() { return value_; }
  const Variant& value() const { return value_; }

 private:
  Variant value_;
};

}  // namespace vantok::tui
