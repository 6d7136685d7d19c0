#pragma once
// The half of a runtime that does not touch the widget tree: the inbox and
// the commands applied to it, the resource-scope registry, timers, intervals,
// frame subscribers, worker tasks, the inline commit request and the quit
// flag. The runtime feeds it channel messages and asks it to run the app's
// update through a callback; everything here is deterministic under a
// manual clock and executor.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "vantok/tui/message.hpp"
#include "vantok/tui/runtime/clock.hpp"
#include "vantok/tui/runtime/command.hpp"
#include "vantok/tui/runtime/core/scope_registry.hpp"
#include "vantok/tui/runtime/core/task_table.hpp"
#include "vantok/tui/runtime/core/timer_table.hpp"
#include "vantok/tui/runtime/exit.hpp"
#include "vantok/tui/runtime/frame_clock.hpp"
#include "vantok/tui/runtime/inbox.hpp"
#include "vantok/tui/runtime/update_context.hpp"

namespace vantok::tui::core {

// A periodic callback; the next due instant always lies after the last pass
// that served it (missed periods are skipped, not replayed).
struct Interval {
  std::function<Message()> callback;
  Duration period{0};
  Instant next_due;
};

using FrameSubscriber = std::function<Message(const FrameTime&)>;

// At most this many channel messages and inbox entries per message pass.
inline constexpr std::size_t kPassBudget = 256;
// One sixtieth of a second: animation wakes and frame subscribers.
inline constexpr Duration kAnimationPeriod{16'666'667};

struct WorkHooks {
  std::function<void()> wake;
  // Ends the runtime (tree and work) after the quit command recorded its reason.
  std::function<void()> shutdown;
};

class Work {
 public:
  Work(SharedClock clock, SharedExecutor executor, JobPortFactory ports, WorkHooks hooks);
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

  const SharedClock& clock() const { return clock_; }
  Instant now() const { return clock_->now(); }

  // Applies a command in the scope at `scope`: dropped when the scope is not
  // registered, held back while a commit request is pending.
  void apply_command(RuntimeCommand command, const ScopePath& scope);
  // Puts the commit's message, then the held-back commands, at the front of
  // the inbox and wakes the loop. Nothing when no commit is pending.
  void complete_commit();

  // Message pass: due one-shot and keyed timers, then task time-outs and
  // retries.
  void collect_due(Instant now);
  void accept_app(Message message);
  void accept_task_message(std::uint64_t task, std::uint32_t generation, Message message);
  void accept_task_done(const TaskDone& done);
  void run_intervals();
  void run_frame_subscribers();
  // Switches the frame subscribers on or off. Switched back on, the frame
  // clock rests at now: the next frame comes one period later and its delta
  // leaves out the time the frames were off.
  void set_frames_on(bool on);
  // Switches the intervals on or off. Switched back on, each is next due one
  // period from now.
  void set_intervals_on(bool on);
  // Runs up to `kPassBudget` inbox entries. `update` runs the app's update
  // (and whatever the caller does after a state change); its commands are
  // applied afterwards in the root scope. Stops early on quit or when a
  // commit request becomes pending. True when an entry reached `update`.
  bool run_inbox(const std::function<void(Message, UpdateContext&)>& update);

  // The earliest instant at which the work needs the runtime again: now
  // while entries wait or a commit is pending; else the earliest interval
  // (while they are on), timer, task deadline or frame tick (while wanted);
  // none when nothing is scheduled.
  std::optional<Instant> next_deadline(Instant now) const;

  // The work half of a shutdown: unfinished tasks cancelled, timers,
  // subscriptions and scopes dropped, the inbox emptied, the loop woken.
  void stop();
  // Records `reason` when none is recorded (or always, when `overwrite`).
  void record_exit(ExitReason reason, bool overwrite);

  bool is_current(const ScopeRef& scope) const { return scopes.is_current(scope); }
  ScopeCheck scope_check() const {
    return [this](const ScopeRef& s) { return scopes.is_current(s); };
  }

  Inbox inbox;
  std::vector<InboxEntry> deferred;
  std::optional<CommitRequest> pending_commit;
  ScopeRegistry scopes;
  std::uint64_t next_scope_id = 0;
  TimerTable timers;
  TaskTable tasks;
  std::vector<Interval> intervals;
  std::vector<FrameSubscriber> frame_subscribers;
  FrameClock frame_clock;
  bool quit = false;
  std::optional<ExitReason> exit_reason;

 private:
  bool frames_wanted() const { return frames_on_ && !frame_subscribers.empty(); }
  void apply_resolved(RuntimeCommand command, const ScopeRef& scope);
  bool deliverable(const InboxEntry& entry) const;
  UpdateContext update_context() const;

  SharedClock clock_;
  WorkHooks hooks_;
  bool frames_on_ = true;
  bool intervals_on_ = true;
};

// The first due instant after `t` of a period that was due at `due`.
Instant next_due_after(Instant due, Duration period, Instant t);

}  // namespace vantok::tui::core
