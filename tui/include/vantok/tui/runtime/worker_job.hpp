#pragma once
// One attempt of a worker task, packed to run off the runtime's thread. The
// job owns everything it touches (context, task function, report callable),
// never the runtime's tables, so it stays safe when it outlives its runtime.

#include <cstdint>
#include <functional>

#include "vantok/tui/runtime/task.hpp"

namespace vantok::tui {

// The end of one attempt, as it travels back to the runtime.
struct TaskDone {
  std::uint64_t task_id = 0;
  std::uint32_t generation = 0;
  TaskState outcome = TaskState::Queued;
  friend bool operator==(const TaskDone&, const TaskDone&) = default;
};

// Runs the task function unless the token is already set, catching a stop or
// any other failure that unwinds out of it. Outcomes: token set (before or
// after) → Cancelled; unwound → Panicked; Done → Succeeded; Failed → Retrying
// (the runtime decides between a retry and Failed); Cancelled → Cancelled;
// any other result value → Failed, so that such a task still ends.
TaskState run_task(TaskContext context, const TaskFn& task);

class WorkerJob {
 public:
  // `report` delivers the attempt's `TaskDone`; it is expected to drop it
  // silently when the runtime is gone.
  WorkerJob(TaskContext context, TaskFn task, std::move_only_function<void(TaskDone)> report)
      : context_(std::move(context)), task_(std::move(task)), report_(std::move(report)) {}

  // Runs once; the captured data is released afterwards.
  void operator()();

 private:
  TaskContext context_;
  TaskFn task_;
  std::move_only_function<void(TaskDone)> report_;
};

}  // namespace vantok::tui
