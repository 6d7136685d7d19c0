/*
 * Runs small task functions through run_task and WorkerJob and compares outcome, log and callback
 * order with fixed expectations. run_task is called directly, so its state is there when the call
 * returns. WorkerJob is spawned on a ManualExecutor and stepped by hand with run_next, which lets
 * the last test check the order of events and what is still owned afterwards.
 */
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/render/log.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/tui/runtime/executor.hpp"
#include "vantok/tui/runtime/worker_job.hpp"

namespace vantok::tui {
namespace {

// The 7 is the task id the log test expects in its messages, the 2 is the generation. Messages
// sent by a task are dropped.
TaskContext context_for(const CancelToken& token) { return TaskContext{token, [](Message) {}, 7, 2}; }

// Each row: what the task function does, whether the token is set before the
// job starts or while the function runs, and the outcome the job reports.
struct Row {
  const char* name;
  std::function<TaskResult(TaskContext)> body;
  bool cancel_before;
  bool cancel_during;
  TaskState outcome;
  bool function_called;
};

TEST(RunTask, MapsResultsFailuresAndCancellationToOutcomes) {
  auto stop = [](TaskContext) -> TaskResult { panic("task stopped"); };
  auto thrown = [](TaskContext) -> TaskResult { throw std::runtime_error("boom"); };
  auto done = [](TaskContext) { return TaskResult::Done; };
  // A returned Failed becomes Retrying, while the state Failed is for a value outside the enum,
  // such as 3. Cancellation outranks the rest: a function that returns Done or panics after the
  // token was set still ends as Cancelled.
  const std::vector<Row> rows = {
      {"done", done, false, false, TaskState::Succeeded, true},
      {"failed", [](TaskContext) { return TaskResult::Failed; }, false, false, TaskState::Retrying, true},
      {"cancelled", [](TaskContext) { return TaskResult::Cancelled; }, false, false, TaskState::Cancelled, true},
      {"unknown result", [](TaskContext) { return static_cast<TaskResult>(3); }, false, false, TaskState::Failed, true},
      {"stop", stop, false, false, TaskState::Panicked, true},
      {"exception", thrown, false, false, TaskState::Panicked, true},
      {"cancelled before start", done, true, false, TaskState::Cancelled, false},
      {"cancelled while done", done, false, true, TaskState::Cancelled, true},
      {"cancelled while stopping", stop, false, true, TaskState::Cancelled, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CancelToken token;
    bool called = false;
    TaskFn fn = task_fn([&](TaskContext ctx) {
      called = true;
      // Cancels through the context the function received, not through `token`, so run_task has to
      // notice a request made from inside the task.
      if (row.cancel_during) ctx.cancel.cancel();
      return row.body(std::move(ctx));
    });
    if (row.cancel_before) token.cancel();
    EXPECT_EQ(run_task(context_for(token), fn), row.outcome);
    EXPECT_EQ(called, row.function_called);
  }
}

// What the job turns into `Panicked` is in the log, under the task's id.
TEST(RunTask, LogsWhatStoppedOrThrew) {
  auto capture = log::CaptureSink::install(log::Level::Error);
  const struct {
    const char* name;
    std::function<TaskResult(TaskContext)> body;
    const char* logged;
  } rows[] = {
      {"stop", [](TaskContext) -> TaskResult { panic("task stopped"); }, "task 7 stopped: task stopped"},
      {"exception", [](TaskContext) -> TaskResult { throw std::runtime_error("boom"); }, "task 7 threw: boom"},
      {"anything", [](TaskContext) -> TaskResult { throw 42; }, "task 7 threw something that is no exception"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The whole list is compared below, so a message left by the previous row would fail this one.
    capture->clear();
    EXPECT_EQ(run_task(context_for(CancelToken{}), task_fn(row.body)), TaskState::Panicked);
    EXPECT_EQ(capture->messages("tui::runtime"), std::vector<std::string>{row.logged});
  }
}

TEST(WorkerJob, ReportsItsAttemptAfterTheTaskAndReleasesWhatItHeld) {
  std::vector<std::string> events;
  std::optional<TaskDone> report;
  TaskFn fn = task_fn([&](TaskContext ctx) {
    events.push_back("task " + std::to_string(ctx.task) + "/" + std::to_string(ctx.generation));
    return TaskResult::Done;
  });
  // Taken before `fn` is moved into the job, since a moved-from pointer would give an observer
  // that is expired from the start. It adds no owner.
  std::weak_ptr<const std::function<TaskResult(TaskContext)>> held = fn;
  ManualExecutor executor;
  executor.spawn(WorkerJob(TaskContext{CancelToken{}, [](Message) {}, 3, 1}, std::move(fn), [&](TaskDone done) {
    events.push_back("report");
    report = done;
  }));
  EXPECT_TRUE(executor.run_next());
  EXPECT_EQ(events, (std::vector<std::string>{"task 3/1", "report"}));
  EXPECT_EQ(report, (TaskDone{3, 1, TaskState::Succeeded}));
  EXPECT_TRUE(held.expired());
}

}  // namespace
}  // namespace vantok::tui
