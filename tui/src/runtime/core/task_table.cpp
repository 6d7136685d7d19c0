/*
 * Runs tasks from start to a finished state and keeps their latest snapshots. start() records a
 * task and spawn() hands its job to the executor; outcomes come back through apply_done(), while
 * run_deadlines() ends late attempts and starts retries. State changes pass through publish(),
 * which may queue a status message in the inbox shared with the owner. The attempt number doubles
 * as the generation, so results of an earlier attempt can be told apart and dropped. Subscriptions
 * are tasks held under a scope and key.
 */
#include "vantok/tui/runtime/core/task_table.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "vantok/render/panic.hpp"

namespace vantok::tui::core {

TaskTable::TaskTable(SharedClock clock, SharedExecutor executor, JobPortFactory ports, Inbox& inbox)
    : clock_(std::move(clock)), executor_(std::move(executor)), ports_(std::move(ports)), inbox_(inbox) {}

TaskRecord& TaskTable::record(std::uint64_t id) {
  auto it = tasks_.find(id);
  if (it == tasks_.end()) panic("no entry found for key");
  return it->second;
}

const TaskRecord* TaskTable::find(std::uint64_t id) const {
  auto it = tasks_.find(id);
  return it == tasks_.end() ? nullptr : &it->second;
}

std::uint64_t TaskTable::start(TaskSpec spec, ScopeRef scope) {
  // The task that held this key is cancelled while the key still points to it; afterwards the key
  // goes to the new id.
  if (spec.key) cancel_by_key(scope.path, *spec.key);
  const std::uint64_t id = next_task_id_++;
  const Instant now = clock_->now();
  // The first run counts as an attempt, so 3 retries make 4 attempts. The largest value stays as
  // it is, since adding one would wrap to zero.
  const std::uint32_t max_attempts =
      spec.retries == std::numeric_limits<std::uint32_t>::max() ? spec.retries : spec.retries + 1;
  TaskSnapshot snapshot{scope.path, spec.key, spec.label, now, now, id, 1, max_attempts, TaskState::Queued};
  // Must come before the emplace below, which moves the scope and the spec away.
  if (spec.key) task_keys_.insert_or_assign(ScopedKey{scope.path, *spec.key}, id);
  task_order_.push_back(id);
  tasks_.emplace(id, TaskRecord{snapshot, std::move(scope), std::move(spec), std::nullopt, std::nullopt, CancelToken{},
                                true});
  // The record already holds this snapshot; publishing it lets on_status see Queued before
  // Running.
  publish(id, std::move(snapshot));
  spawn(id);
  prune();
  return id;
}

// Starts one attempt. The timeout counts afresh each time: with 5 seconds and a retry, the second
// attempt gets its own 5 seconds. The ports are bound to the current attempt number, so it must be
// raised before a retry gets here.
void TaskTable::spawn(std::uint64_t id) {
  TaskRecord& task = record(id);
  task.retry_at.reset();
  task.deadline.reset();
  if (task.spec.timeout) task.deadline = add_duration(clock_->now(), *task.spec.timeout);
  const std::uint32_t generation = task.snapshot.attempt;
  JobPorts ports = ports_(id, generation);
  WorkerJob job(TaskContext{task.cancel, std::move(ports.emit), id, generation}, task.spec.run, std::move(ports.report));
  // Running is set before the job is handed over, because accepts() takes results in no other
  // state, even from an executor that runs the job at once.
  set_state(id, TaskState::Running);
  executor_->spawn(std::move(job));
}

void TaskTable::set_state(std::uint64_t id, TaskState state) {
  auto it = tasks_.find(id);
  if (it == tasks_.end()) return;
  TaskRecord& task = it->second;
  TaskSnapshot snapshot = task.snapshot;
  snapshot.updated_at = clock_->now();
  snapshot.state = state;
  // A finished task must hold neither time, or run_deadlines() would pick it up again.
  if (is_finished(state)) {
    task.deadline.reset();
    task.retry_at.reset();
  }
  publish(id, std::move(snapshot));
}

void TaskTable::publish(std::uint64_t id, TaskSnapshot snapshot) {
  auto it = tasks_.find(id);
  if (it == tasks_.end()) return;
  TaskRecord& task = it->second;
  // Stored before the callback runs, so on_status reads the new state. A callback that returns no
  // message queues nothing.
  task.snapshot = std::move(snapshot);
  if (!task.spec.on_status) return;
  std::optional<Message> message = task.spec.on_status(task.snapshot);
  if (message) inbox_.push_back(InboxEntry{InboxEntry::Scoped{task.scope, std::move(*message)}});
}

// Clearing alive stops outputs still waiting in the inbox, even for a task that has already
// finished. Such a task keeps its final state; an unfinished one publishes Cancelling and then
// Cancelled. An unknown id is ignored.
void TaskTable::cancel(std::uint64_t id) {
  auto it = tasks_.find(id);
  if (it == tasks_.end()) return;
  it->second.alive = false;
  it->second.cancel.cancel();
  if (!is_finished(it->second.snapshot.state)) {
    set_state(id, TaskState::Cancelling);
    set_state(id, TaskState::Cancelled);
  }
}

void TaskTable::cancel_by_key(const ScopePath& scope, const std::string& key) {
  auto it = task_keys_.find(ScopedKey{scope, key});
  if (it != task_keys_.end()) cancel(it->second);
}

// A record in use must outlive its task. Without it, delivers() would drop outputs still in the
// inbox, and reconcile_subscriptions() would take a finished subscription for a stale one and
// start it again.
bool TaskTable::referenced(std::uint64_t id) const {
  for (const auto& [pair, task] : subscriptions_) {
    if (task == id) return true;
  }
  return std::any_of(inbox_.begin(), inbox_.end(), [id](const InboxEntry& entry) {
    const auto* output = std::get_if<InboxEntry::Task>(&entry.value);
    return output != nullptr && output->task_id == id;
  });
}

// Removes the oldest finished tasks that nothing refers to until the table is within its limit.
// Unfinished tasks count towards the size but are not removed, so the table can stay above the
// limit when no victim is left.
void TaskTable::prune() {
  while (tasks_.size() > kKeepFinished) {
    auto victim = std::find_if(task_order_.begin(), task_order_.end(), [this](std::uint64_t id) {
      const TaskRecord* task = find(id);
      return task != nullptr && is_finished(task->snapshot.state) && !referenced(id);
    });
    if (victim == task_order_.end()) return;
    const std::uint64_t id = *victim;
    task_order_.erase(victim);
    auto it = tasks_.find(id);
    if (it->second.snapshot.key) {
      auto keyed = task_keys_.find(ScopedKey{it->second.scope.path, *it->second.snapshot.key});
      // A newer task may have taken over the key; its entry must stay when the old task goes.
      if (keyed != task_keys_.end() && keyed->second == id) task_keys_.erase(keyed);
    }
    tasks_.erase(it);
  }
}

void TaskTable::run_deadlines(Instant now) {
  // The due ids are gathered first, so status callbacks and spawns run while no loop over the
  // table is in progress.
  std::vector<std::pair<std::uint64_t, bool>> due;  // (id, timed out)
  for (const auto& [id, task] : tasks_) {
    if (task.deadline && *task.deadline <= now) {
      due.emplace_back(id, true);
    } else if (task.retry_at && *task.retry_at <= now) {
      due.emplace_back(id, false);
    }
  }
  for (auto [id, timed_out] : due) {
    if (timed_out) {
      record(id).cancel.cancel();
      // A timed out attempt is not tried again: retry times are set only in apply_done(), which
      // takes results from running tasks alone.
      set_state(id, TaskState::TimedOut);
    } else {
      // Raised before spawn(), which reads it as the new generation; late results of the previous
      // attempt then no longer match.
      record(id).snapshot.attempt += 1;
      spawn(id);
    }
  }
}

bool TaskTable::accepts(std::uint64_t id, std::uint32_t generation, const ScopeCheck& is_current) const {
  const TaskRecord* task = find(id);
  return task != nullptr && task->alive && task->snapshot.attempt == generation &&
         task->snapshot.state == TaskState::Running && is_current(task->scope);
}

bool TaskTable::apply_done(const TaskDone& done, const ScopeCheck& is_current) {
  if (!accepts(done.task_id, done.generation, is_current)) return false;
  TaskRecord& task = record(done.task_id);
  task.deadline.reset();
  TaskState state = done.outcome;
  if (state == TaskState::Retrying) {
    // With 2 retries, attempts 1 and 2 may ask for another run and attempt 3 turns into Failed,
    // which agrees with the 3 attempts in the snapshot.
    if (done.generation <= task.spec.retries) {
      // Set before set_state(), which would clear it again if Retrying ever counted as finished.
      task.retry_at = add_duration(clock_->now(), task.spec.retry_delay);
    } else {
      state = TaskState::Failed;
    }
  }
  set_state(done.task_id, state);
  return true;
}

// Looser than accepts(): output queued before its task succeeded or failed is still delivered. A
// keyed task must also still own its key, so one that was replaced goes silent.
bool TaskTable::delivers(const InboxEntry::Task& entry, const ScopeCheck& is_current) const {
  const TaskRecord* task = find(entry.task_id);
  if (task == nullptr || !task->alive || !is_current(task->scope) || task->snapshot.attempt != entry.generation) {
    return false;
  }
  const TaskState state = task->snapshot.state;
  if (state == TaskState::Cancelling || state == TaskState::Cancelled || state == TaskState::TimedOut) return false;
  return !task->snapshot.key || task_is_current(task->scope.path, *task->snapshot.key, entry.task_id);
}

bool TaskTable::task_is_current(const ScopePath& scope, const std::string& key, std::uint64_t id) const {
  auto it = task_keys_.find(ScopedKey{scope, key});
  return it != task_keys_.end() && it->second == id;
}

void TaskTable::cancel_out_of_scope(const ScopeCheck& is_current) {
  std::vector<std::uint64_t> stale;
  for (const auto& [id, task] : tasks_) {
    if (!is_current(task.scope)) stale.push_back(id);
  }
  for (std::uint64_t id : stale) cancel(id);
}

void TaskTable::cancel_unfinished() {
  std::vector<std::uint64_t> running;
  for (const auto& [id, task] : tasks_) {
    if (!is_finished(task.snapshot.state)) running.push_back(id);
  }
  for (std::uint64_t id : running) cancel(id);
}

// Signals the jobs only: states stay as they are and no status message is queued.
void TaskTable::cancel_all_tokens() const {
  for (const auto& [id, task] : tasks_) task.cancel.cancel();
}

// Brings the running subscriptions in line with the declared ones. Duplicates panic before
// anything has changed. Then stale entries are cancelled, and declared pairs without an entry are
// started, so a subscription whose scope was replaced is stopped and started again in one pass.
void TaskTable::reconcile_subscriptions(std::vector<ScopedSubscription> declared, const ScopeResolver& resolve,
                                        const ScopeCheck& is_current) {
  std::set<ScopedKey> pairs;
  for (const ScopedSubscription& sub : declared) {
    if (!pairs.insert(ScopedKey{sub.scope, sub.key}).second) {
      panic("Duplicate subscription key {} in scope {}", sub.key, display_scope(sub.scope));
    }
  }
  std::vector<std::pair<ScopedKey, std::uint64_t>> stale;
  for (const auto& [pair, id] : subscriptions_) {
    const TaskRecord* task = find(id);
    if (!pairs.contains(pair) || task == nullptr || !is_current(task->scope)) stale.emplace_back(pair, id);
  }
  for (const auto& [pair, id] : stale) {
    subscriptions_.erase(pair);
    cancel(id);
  }
  for (ScopedSubscription& sub : declared) {
    ScopedKey pair{sub.scope, sub.key};
    // A subscription already held keeps the spec it was started with; a changed spec under the
    // same key is ignored.
    if (subscriptions_.contains(pair)) continue;
    std::optional<ScopeRef> scope = resolve(sub.scope);
    // The scope is not in the current tree, so the subscription waits until a later pass can
    // resolve it.
    if (!scope) continue;
    const std::uint64_t id = start(std::move(sub.spec), std::move(*scope));
    subscriptions_.emplace(std::move(pair), id);
  }
}

std::vector<TaskSnapshot> TaskTable::snapshots() const {
  std::vector<TaskSnapshot> out;
  out.reserve(task_order_.size());
  for (std::uint64_t id : task_order_) {
    if (const TaskRecord* task = find(id)) out.push_back(task->snapshot);
  }
  return out;
}

std::optional<Instant> TaskTable::earliest_deadline() const {
  std::optional<Instant> first;
  for (const auto& [id, task] : tasks_) {
    // At most one of the two is set: a running attempt may have a deadline, a waiting one has a
    // retry time.
    std::optional<Instant> at = task.deadline ? task.deadline : task.retry_at;
    if (at && (!first || *at < *first)) first = at;
  }
  return first;
}

}  // namespace vantok::tui::core
