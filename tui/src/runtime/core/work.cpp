/*
 * Gathers everything meant for the app's update function in one inbox and delivers it in bounded
 * passes. Timers, intervals, frame subscribers and worker tasks append entries; run_inbox takes
 * them from the front, drops those that fail the deliverable check and applies the commands that
 * update leaves in its context. A commit command ends the pass, and commands applied while it is
 * pending are deferred until complete_commit puts them back at the front. next_deadline tells the
 * caller how long it may wait before there is work again.
 */
#include "vantok/tui/runtime/core/work.hpp"

#include <algorithm>
#include <utility>

#include "vantok/render/panic.hpp"

namespace vantok::tui::core {

// Members initialise in declaration order, so tasks has to be declared before clock_: it reads the
// clock parameter, which is then moved into clock_.
Work::Work(SharedClock clock, SharedExecutor executor, JobPortFactory ports, WorkHooks hooks)
    : tasks(clock, std::move(executor), std::move(ports), inbox), clock_(std::move(clock)), hooks_(std::move(hooks)) {}

// Returns the first point of the grid due + n * period that lies strictly after t. With due 100,
// period 30 and t 165, missed is 65 / 30 + 1 = 3 and the result is 190; with t equal to due it is
// one period later. The period is a divisor, so it must not be zero.
Instant next_due_after(Instant due, Duration period, Instant t) {
  if (due > t) return due;
  const auto missed = (t - due) / period + 1;  // whole periods up to and past t
  // Tested by division, because the product period * missed could itself overflow.
  if (missed > (Duration::max() / period)) panic("overflow when adding duration to instant");
  return add_duration(due, period * missed);
}

void Work::complete_commit() {
  if (!pending_commit) return;
  CommitRequest request = std::move(*pending_commit);
  pending_commit.reset();
  // Pushing to the front in reverse keeps the deferred order, and the commit's own message goes in
  // last so that it comes first. Deferred A, B with X already queued and commit message M gives M,
  // A, B, X.
  for (auto it = deferred.rbegin(); it != deferred.rend(); ++it) inbox.push_front(std::move(*it));
  deferred.clear();
  inbox.push_front(InboxEntry{InboxEntry::Scoped{std::move(request.scope), std::move(request.message)}});
  hooks_.wake();
}

void Work::collect_due(Instant now) {
  for (Timer& timer : timers.take_due(now)) {
    inbox.push_back(InboxEntry{InboxEntry::Scoped{std::move(timer.scope), std::move(timer.message)}});
  }
  tasks.run_deadlines(now);
}

void Work::accept_app(Message message) { inbox.push_back(InboxEntry{InboxEntry::App{std::move(message)}}); }

void Work::accept_task_message(std::uint64_t task, std::uint32_t generation, Message message) {
  // Checked here and again in deliverable, since the task or its scope can change while the
  // message waits in the inbox.
  if (!tasks.accepts(task, generation, scope_check())) return;
  inbox.push_back(InboxEntry{InboxEntry::Task{task, generation, std::move(message)}});
}

void Work::accept_task_done(const TaskDone& done) { tasks.apply_done(done, scope_check()); }

void Work::run_intervals() {
  if (intervals.empty() || !intervals_on_) return;
  const Instant t = now();
  for (Interval& interval : intervals) {
    if (interval.next_due > t) continue;
    accept_app(interval.callback());
    // Counting from the old due time keeps the interval on its grid, and a late call sends one
    // message however many periods were missed.
    interval.next_due = next_due_after(interval.next_due, interval.period, t);
  }
}

void Work::set_frames_on(bool on) {
  // Only the change from off to on rests the clock, so the time spent off does not show up in the
  // next frame's delta.
  if (on && !frames_on_) frame_clock.rest(now());
  frames_on_ = on;
}

void Work::set_intervals_on(bool on) {
  // Switching on starts a full period for each interval; a repeated call while on must not push
  // the due times back.
  if (on && !intervals_on_) {
    const Instant t = now();
    for (Interval& interval : intervals) interval.next_due = add_duration(t, interval.period);
  }
  intervals_on_ = on;
}

void Work::run_frame_subscribers() {
  if (!frames_wanted()) return;
  const Instant t = now();
  const std::optional<Instant>& last = frame_clock.last();
  if (last && t < add_duration(*last, kAnimationPeriod)) return;
  const FrameTime time = frame_clock.tick(t);
  for (FrameSubscriber& subscriber : frame_subscribers) accept_app(subscriber(time));
}

bool Work::deliverable(const InboxEntry& entry) const {
  return std::visit(
      [this](const auto& e) {
        using Entry = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<Entry, InboxEntry::App>) {
          return true;
        } else if constexpr (std::is_same_v<Entry, InboxEntry::Task>) {
          return tasks.delivers(e, scope_check());
        } else {
          return scopes.is_current(e.scope);
        }
      },
      entry.value);
}

UpdateContext Work::update_context() const { return UpdateContext{tasks.snapshots(), now(), {}, tasks.task_keys()}; }

bool Work::run_inbox(const std::function<void(Message, UpdateContext&)>& update) {
  bool delivered = false;
  // Dropped entries count towards the budget too, so messages that keep queuing others cannot hold
  // the caller here without end.
  for (std::size_t taken = 0; taken < kPassBudget && !inbox.empty(); ++taken) {
    InboxEntry entry = std::move(inbox.front());
    inbox.pop_front();
    if (!deliverable(entry)) continue;
    if (auto* batch = std::get_if<InboxEntry::Commands>(&entry.value)) {
      for (RuntimeCommand& command : batch->commands) {
        apply_command(std::move(command), batch->scope.path);
        if (quit) return delivered;
      }
    } else {
      Message message = std::visit([](auto& e) -> Message {
        if constexpr (requires { e.message; }) {
          return std::move(e.message);
        } else {
          return {};
        }
      }, entry.value);
      UpdateContext context = update_context();
      update(std::move(message), context);
      delivered = delivered || !context.unchanged;
      for (RuntimeCommand& command : context.commands) {
        // The empty path applies commands from update at the root scope.
        apply_command(std::move(command), {});
        if (quit) return delivered;
      }
    }
    // Whatever is still queued stays behind the commit, whose message must be seen first.
    if (pending_commit) break;
  }
  return delivered;
}

std::optional<Instant> Work::next_deadline(Instant now) const {
  if (!inbox.empty() || pending_commit) return now;
  std::optional<Instant> first;
  auto consider = [&first](std::optional<Instant> at) {
    if (at && (!first || *at < *first)) first = at;
  };
  if (intervals_on_) {
    for (const Interval& interval : intervals) consider(interval.next_due);
  }
  consider(timers.earliest());
  consider(tasks.earliest_deadline());
  if (frames_wanted()) {
    // Before the first frame there is no last time, so a frame is due at once.
    consider(frame_clock.last() ? add_duration(*frame_clock.last(), kAnimationPeriod) : now);
  }
  return first;
}

void Work::stop() {
  tasks.cancel_unfinished();
  timers.clear();
  tasks.clear_subscriptions();
  scopes.clear();
  inbox.clear();
  hooks_.wake();
}

void Work::record_exit(ExitReason reason, bool overwrite) {
  // The first reason recorded stays unless the caller asks to overwrite it.
  if (overwrite || !exit_reason) exit_reason = reason;
}

}  // namespace vantok::tui::core
