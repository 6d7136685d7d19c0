#pragma once
// Worker tasks as the app describes them (`TaskSpec`), what a task function
// receives (`TaskContext`) and returns (`TaskResult`), and what the runtime
// reports about a task (`TaskSnapshot`, `TaskState`).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "vantok/tui/message.hpp"
#include "vantok/tui/runtime/cancel_token.hpp"
#include "vantok/tui/runtime/scope.hpp"
#include "vantok/tui/time.hpp"

namespace vantok::tui {

// What a task function returns.
enum class TaskResult : std::uint8_t { Done = 0, Failed = 1, Cancelled = 2 };

// A task's life-cycle state; below `Succeeded` a task is not finished. The
// outcome a worker job reports is one of these values.
enum class TaskState : std::uint8_t {
  Queued = 0,
  Running = 1,
  Retrying = 2,
  Cancelling = 3,
  Succeeded = 4,
  Cancelled = 5,
  TimedOut = 6,
  Failed = 7,
  Panicked = 8,
};

constexpr bool is_finished(TaskState state) { return state >= TaskState::Succeeded; }

// Sends one app message for the task attempt it was made for; a message
// sent after the runtime is gone is dropped.
using MessageEmitter = std::function<void(Message)>;

struct TaskContext {
  CancelToken cancel;
  MessageEmitter emit;
  std::uint64_t task = 0;
  std::uint32_t generation = 0;

  template <class M>
  void send(M&& message) const {
    emit(Message::of(std::forward<M>(message)));
  }
};

// Shared: the task record keeps it and every attempt's job calls it.
using TaskFn = std::shared_ptr<const std::function<TaskResult(TaskContext)>>;

template <class F>
TaskFn task_fn(F&& function) {
  return std::make_shared<const std::function<TaskResult(TaskContext)>>(std::forward<F>(function));
}

struct TaskSnapshot {
  ScopePath scope;
  std::optional<std::string> key;
  std::optional<std::string> label;
  Instant started_at;
  Instant updated_at;
  std::uint64_t id = 0;
  std::uint32_t attempt = 1;
  std::uint32_t max_attempts = 1;
  TaskState state = TaskState::Queued;
};

struct TaskSpec {
  // Starting a keyed task cancels the task of the same key in the same scope.
  std::optional<std::string> key;
  std::optional<std::string> label;
  Duration retry_delay{0};
  // Retries after the first attempt.
  std::uint32_t retries = 0;
  std::optional<Duration> timeout;
  TaskFn run;
  // Told of every state change; a returned message goes to the app.
  std::function<std::optional<Message>(const TaskSnapshot&)> on_status;
};

}  // namespace vantok::tui
