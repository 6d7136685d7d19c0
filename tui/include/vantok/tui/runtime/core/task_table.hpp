#pragma once
// The worker tasks of a runtime: their records and life-cycle states, the
// keyed-task index, start order and subscriptions, and the checks that keep
// stale task output away from the app. Tables are ordered maps, so that every
// walk over them (deadlines, scope pruning, cancellation) runs in id or key
// order and headless runs are reproducible.
//
// Worker jobs never see this table: a job reaches the runtime only through
// the ports the runtime gives it (its message emitter and its report).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vantok/tui/runtime/clock.hpp"
#include "vantok/tui/runtime/core/timer_table.hpp"
#include "vantok/tui/runtime/executor.hpp"
#include "vantok/tui/runtime/inbox.hpp"
#include "vantok/tui/runtime/subscription.hpp"
#include "vantok/tui/runtime/task.hpp"
#include "vantok/tui/runtime/worker_job.hpp"

namespace vantok::tui::core {

// What one attempt's job may use to talk back to its runtime.
struct JobPorts {
  MessageEmitter emit;
  std::move_only_function<void(TaskDone)> report;
};
using JobPortFactory = std::function<JobPorts(std::uint64_t task, std::uint32_t generation)>;

using ScopeCheck = std::function<bool(const ScopeRef&)>;
using ScopeResolver = std::function<std::optional<ScopeRef>(const ScopePath&)>;

struct TaskRecord {
  TaskSnapshot snapshot;
  ScopeRef scope;
  TaskSpec spec;
  std::optional<Instant> deadline;
  std::optional<Instant> retry_at;
  CancelToken cancel;
  bool alive = true;
};

class TaskTable {
 public:
  // Above this many records finished tasks are forgotten, oldest first.
  static constexpr std::size_t kKeepFinished = 256;

  // `inbox` receives the messages of status callbacks; it must outlive the
  // table.
  TaskTable(SharedClock clock, SharedExecutor executor, JobPortFactory ports, Inbox& inbox);

  // Cancels a keyed task's predecessor, records the task as Queued, starts
  // its first attempt and returns its id.
  std::uint64_t start(TaskSpec spec, ScopeRef scope);
  // Starts an attempt of an existing task with its current generation.
  void spawn(std::uint64_t id);
  void set_state(std::uint64_t id, TaskState state);
  void cancel(std::uint64_t id);
  void cancel_by_key(const ScopePath& scope, const std::string& key);
  void prune();

  // Fires due time-outs (the task is cancelled and TimedOut) and due retries
  // (the next attempt starts), in id order.
  void run_deadlines(Instant now);
  // A task message is accepted while the attempt is the running one of a
  // live task in a current scope.
  bool accepts(std::uint64_t id, std::uint32_t generation, const ScopeCheck& is_current) const;
  // Applies a job's report under the same conditions; false when dropped.
  bool apply_done(const TaskDone& done, const ScopeCheck& is_current);
  // Whether queued task output may still reach the update.
  bool delivers(const InboxEntry::Task& entry, const ScopeCheck& is_current) const;
  // True when (scope, key) still names task `id`.
  bool task_is_current(const ScopePath& scope, const std::string& key, std::uint64_t id) const;

  void cancel_out_of_scope(const ScopeCheck& is_current);
  void cancel_unfinished();
  // Teardown: every token is set, whatever the task's state.
  void cancel_all_tokens() const;

  // Starts the declared subscriptions that are not running, cancels those
  // that are no longer declared or whose task or scope is gone. Stops the
  // program on a pair declared twice.
  void reconcile_subscriptions(std::vector<ScopedSubscription> declared, const ScopeResolver& resolve,
                               const ScopeCheck& is_current);
  void clear_subscriptions() { subscriptions_.clear(); }

  std::vector<TaskSnapshot> snapshots() const;
  const std::map<ScopedKey, std::uint64_t>& task_keys() const { return task_keys_; }
  const TaskRecord* find(std::uint64_t id) const;
  std::size_t size() const { return tasks_.size(); }
  // The earliest time-out, or retry instant of a task without a time-out.
  std::optional<Instant> earliest_deadline() const;

 private:
  TaskRecord& record(std::uint64_t id);
  void publish(std::uint64_t id, TaskSnapshot snapshot);
  bool referenced(std::uint64_t id) const;

  SharedClock clock_;
  SharedExecutor executor_;
  JobPortFactory ports_;
  Inbox& inbox_;
  std::map<std::uint64_t, TaskRecord> tasks_;
  std::map<ScopedKey, std::uint64_t> task_keys_;
  std::vector<std::uint64_t> task_order_;
  std::map<ScopedKey, std::uint64_t> subscriptions_;
  std::uint64_t next_task_id_ = 0;
};

}  // namespace vantok::tui::core
