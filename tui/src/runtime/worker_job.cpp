/*
 * Runs one attempt of a task on a worker and reports a single outcome for it. run_task turns the
 * task's result, a cancellation or an exception into a state, and the job sends that state with
 * the task's id and generation.
 */
#include "vantok/tui/runtime/worker_job.hpp"

#include <exception>
#include <utility>

#include "vantok/render/log.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::tui {

namespace {

constexpr log::Target kWorkerLog{"tui::runtime", "vantok_tui::runtime::worker_job"};

TaskState outcome_of(TaskResult result) {
  switch (result) {
    case TaskResult::Done: return TaskState::Succeeded;
    // A returned failure asks for a retry, unlike a panic or exception, which ends up as Panicked.
    case TaskResult::Failed: return TaskState::Retrying;
    case TaskResult::Cancelled: return TaskState::Cancelled;
  }
  return TaskState::Failed;
}

}  // namespace

TaskState run_task(TaskContext context, const TaskFn& task) {
  if (context.cancel.is_cancelled()) return TaskState::Cancelled;
  // Token and id are copied first because the context is moved into the task.
  CancelToken token = context.cancel;
  const std::uint64_t id = context.task;
  std::optional<TaskResult> result;
  // A task that stops (a `vantok::Panic`) or throws must not take the
  // worker thread down; the attempt reports it instead, and the log says why.
  try {
    result = (*task)(std::move(context));
  } catch (const Panic& stop) {
    log::error(kWorkerLog, "task {} stopped: {}", id, stop.message());
  } catch (const std::exception& e) {
    log::error(kWorkerLog, "task {} threw: {}", id, e.what());
  } catch (...) {
    log::error(kWorkerLog, "task {} threw something that is no exception", id);
  }
  // Cancellation outranks the rest: a task that returned Done or threw after its token was
  // cancelled still counts as Cancelled.
  if (token.is_cancelled()) return TaskState::Cancelled;
  if (!result) return TaskState::Panicked;
  return outcome_of(*result);
}

void WorkerJob::operator()() {
  const std::uint64_t task_id = context_.task;
  const std::uint32_t generation = context_.generation;
  TaskState outcome = run_task(std::move(context_), task_);
  // The job lets go of the task before reporting, so whoever handles the report does not find it
  // still held here.
  task_.reset();
  report_(TaskDone{task_id, generation, outcome});
  report_ = nullptr;
}

}  // namespace vantok::tui
