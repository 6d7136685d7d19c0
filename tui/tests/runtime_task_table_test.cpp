/*
 * Tests how the task table starts, retries, times out, cancels and prunes tasks, and how the timer
 * table orders and drops timers. Nothing runs on its own: starting a task only queues a job, the
 * executor runs it when a test asks, and the job's report is collected in a vector until it is
 * applied to the table. Time moves only when a test advances the clock, and deadlines take effect
 * only on a following run_deadlines call. Tests that need a late or outdated report therefore hold
 * it back or build it by hand.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/tui/runtime/core/task_table.hpp"

namespace vantok::tui::core {
namespace {

using namespace std::chrono_literals;

// A task table driven by a manual clock and executor; job reports land in
// `reports` the way the app channel would carry them.
struct Fixture {
  ManualClock clock;
  ManualExecutor executor;
  Inbox inbox;
  std::vector<TaskDone> reports;
  std::vector<std::string> statuses;  // "<id>:<state>" from status callbacks
  // The table gets copies of the clock and executor, yet tests drive it through the fixture's own
  // objects, so copies must share state with their originals. Keep this member last: its
  // initializer reads the clock, executor and inbox declared above.
  TaskTable table{std::make_shared<ManualClock>(clock), std::make_shared<ManualExecutor>(executor),
                  [this](std::uint64_t, std::uint32_t) {
                    // Task messages are discarded; only completion reports are kept for the tests.
                    return JobPorts{[](Message) {}, [this](TaskDone done) { reports.push_back(done); }};
                  },
                  inbox};

  TaskSpec spec(TaskResult result, std::string key) {
    // The local variable hides the method name, hence the explicit this-> to reach the other
    // overload.
    TaskSpec spec = this->spec(result);
    spec.key = std::move(key);
    return spec;
  }
  TaskSpec spec(TaskResult result) {
    TaskSpec spec;
    spec.run = task_fn([result](TaskContext) { return result; });
    // Returning nullopt means that a status change is only recorded here and yields no message.
    spec.on_status = [this](const TaskSnapshot& s) -> std::optional<Message> {
      statuses.push_back(std::to_string(s.id) + ":" + std::to_string(static_cast<int>(s.state)));
      return std::nullopt;
    };
    return spec;
  }
  // Runs every queued job and applies its report, as a message pass would.
  void drain() {
    // Jobs all run before any report is applied, so a retry caused by a report waits for a later
    // run_deadlines and drain.
    while (executor.run_next()) {
    }
    for (const TaskDone& done : reports) table.apply_done(done, root_only);
    reports.clear();
  }
  static bool root_only(const ScopeRef& scope) { return scope.path.empty(); }
};

using testing::stop_message;

// Dereferences the lookup unchecked, so the id must belong to a record that has not been pruned.
TaskState state_of(const Fixture& f, std::uint64_t id) { return f.table.find(id)->snapshot.state; }

TEST(TaskTable, AKeyedStartCancelsTheOlderTaskBeforeTheNewOneIsQueued) {
  Fixture f;
  const auto first = f.table.start(f.spec(TaskResult::Done, "save"), ScopeRef{});
  const auto second = f.table.start(f.spec(TaskResult::Done, "save"), ScopeRef{});
  // Queued 0, Running 1, then Cancelling 3 and Cancelled 5 for the first.
  EXPECT_EQ(f.statuses, (std::vector<std::string>{"0:0", "0:1", "0:3", "0:5", "1:0", "1:1"}));
  EXPECT_EQ(f.table.task_keys().at({{}, "save"}), second);
  EXPECT_FALSE(f.table.task_is_current({}, "save", first));
  EXPECT_TRUE(f.table.task_is_current({}, "save", second));
  EXPECT_FALSE(f.table.task_is_current({}, "other", second));
  f.drain();
  // The cancelled job never runs its function and its report is ignored.
  EXPECT_EQ(state_of(f, first), TaskState::Cancelled);
  EXPECT_EQ(state_of(f, second), TaskState::Succeeded);
  f.table.cancel(first);
  // Six entries from above plus the success of the second task make 7.
  EXPECT_EQ(f.statuses.size(), 7u);  // cancelling twice announces nothing more
}

TEST(TaskTable, FailedAttemptsRetryAfterTheDelayUntilTheLimitThenFail) {
  Fixture f;
  TaskSpec spec = f.spec(TaskResult::Failed);
  // One retry allows two attempts in total, so the second failure is final.
  spec.retries = 1;
  spec.retry_delay = 100ms;
  const auto id = f.table.start(std::move(spec), ScopeRef{});
  f.drain();
  const TaskRecord* task = f.table.find(id);
  EXPECT_EQ(task->snapshot.state, TaskState::Retrying);
  EXPECT_EQ(task->retry_at, f.clock.now() + 100ms);
  EXPECT_EQ(f.table.earliest_deadline(), f.clock.now() + 100ms);

  // At 99ms nothing is queued; one more millisecond reaches the deadline exactly, which already
  // counts as due.
  f.clock.advance(99ms);
  f.table.run_deadlines(f.clock.now());
  EXPECT_EQ(f.executor.pending(), 0u);
  f.clock.advance(1ms);
  f.table.run_deadlines(f.clock.now());
  EXPECT_EQ(task->snapshot.attempt, 2u);
  EXPECT_EQ(task->snapshot.state, TaskState::Running);
  f.drain();
  EXPECT_EQ(task->snapshot.state, TaskState::Failed);
  EXPECT_FALSE(task->retry_at);
}

TEST(TaskTable, ATimedOutTaskIsCancelledAndItsLateReportDropped) {
  Fixture f;
  TaskSpec spec = f.spec(TaskResult::Done);
  spec.timeout = 1s;
  const auto id = f.table.start(std::move(spec), ScopeRef{});
  EXPECT_EQ(f.table.earliest_deadline(), f.clock.now() + 1s);
  f.clock.advance(1s);
  f.table.run_deadlines(f.clock.now());
  EXPECT_EQ(state_of(f, id), TaskState::TimedOut);
  EXPECT_TRUE(f.table.find(id)->cancel.is_cancelled());
  EXPECT_FALSE(f.table.earliest_deadline());
  // The timeout does not take the job out of the executor: it still runs and reports, and the
  // table has to refuse that report.
  EXPECT_TRUE(f.executor.run_next());
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_FALSE(f.table.apply_done(f.reports.front(), Fixture::root_only));
  EXPECT_EQ(state_of(f, id), TaskState::TimedOut);
}

TEST(TaskTable, OutputOfAnOlderAttemptOrAStaleScopeIsNotDelivered) {
  Fixture f;
  TaskSpec spec = f.spec(TaskResult::Failed);
  spec.retries = 3;
  const auto id = f.table.start(std::move(spec), ScopeRef{});
  f.drain();
  f.table.run_deadlines(f.clock.now());  // retry with zero delay: attempt 2 runs
  EXPECT_FALSE(f.table.accepts(id, 1, Fixture::root_only));
  EXPECT_TRUE(f.table.accepts(id, 2, Fixture::root_only));
  // A success reported for attempt 1 must not finish the task while attempt 2 is running.
  EXPECT_FALSE(f.table.apply_done(TaskDone{id, 1, TaskState::Succeeded}, Fixture::root_only));
  EXPECT_TRUE(f.table.delivers(InboxEntry::Task{id, 2, {}}, Fixture::root_only));
  // The same entry, with the current attempt number, is refused once the predicate rejects its
  // scope.
  EXPECT_FALSE(f.table.delivers(InboxEntry::Task{id, 2, {}}, [](const ScopeRef&) { return false; }));
  const auto scoped = f.table.start(f.spec(TaskResult::Done), ScopeRef{{"panel"}, 4});
  // root_only accepts just the empty path, so the panel task is cancelled while the root task
  // keeps running.
  f.table.cancel_out_of_scope(Fixture::root_only);
  EXPECT_EQ(state_of(f, scoped), TaskState::Cancelled);
  EXPECT_EQ(state_of(f, id), TaskState::Running);
}

TEST(TaskTable, TeardownTokensStopJobsThatRunLater) {
  Fixture f;
  bool called = false;
  TaskSpec spec;
  spec.run = task_fn([&called](TaskContext) {
    called = true;
    return TaskResult::Done;
  });
  f.table.start(std::move(spec), ScopeRef{});
  // Cancelling the tokens leaves the job queued. When it runs it skips the function but still
  // sends a report, with outcome Cancelled.
  f.table.cancel_all_tokens();
  EXPECT_TRUE(f.executor.run_next());
  EXPECT_FALSE(called);
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports.front().outcome, TaskState::Cancelled);
}

TEST(TaskTable, PruningForgetsTheOldestUnreferencedFinishedTasks) {
  Fixture f;
  // The first task serves a subscription, so it must survive pruning.
  std::vector<ScopedSubscription> subs;
  subs.push_back({{}, "feed", f.spec(TaskResult::Done)});
  f.table.reconcile_subscriptions(std::move(subs), [](const ScopePath& p) { return ScopeRef{p, 0}; },
                                  Fixture::root_only);
  // These tasks take ids 1 to 256, after the subscription's id 0.
  for (int i = 0; i < 256; ++i) f.table.start(f.spec(TaskResult::Done), ScopeRef{});
  f.drain();
  // Finishing tasks does not prune: all 257 records stay until the next start.
  EXPECT_EQ(f.table.size(), 257u);
  f.table.start(f.spec(TaskResult::Done), ScopeRef{});  // 258 records: two go
  // Id 0 is the oldest but is skipped, so ids 1 and 2 go and 258 records become 256.
  EXPECT_EQ(f.table.size(), 256u);
  EXPECT_NE(f.table.find(0), nullptr);
  EXPECT_EQ(f.table.find(1), nullptr);
  EXPECT_EQ(f.table.find(2), nullptr);
  EXPECT_EQ(f.table.snapshots().front().id, 0u);
}

TEST(TaskTable, SubscriptionsRunWhileDeclaredAndStopOnADuplicatePair) {
  Fixture f;
  auto resolve = [](const ScopePath& p) -> std::optional<ScopeRef> {
    if (p.empty()) return ScopeRef{};
    if (p == ScopePath{"a"}) return ScopeRef{p, 1};
    return std::nullopt;  // not registered: not started
  };
  // Each call passes the complete set of wanted subscriptions, so leaving a pair out is what stops
  // it.
  auto declare = [&](std::vector<std::pair<ScopePath, std::string>> pairs) {
    std::vector<ScopedSubscription> subs;
    for (auto& [scope, key] : pairs) subs.push_back({scope, key, f.spec(TaskResult::Done)});
    f.table.reconcile_subscriptions(std::move(subs), resolve, [](const ScopeRef&) { return true; });
  };
  // The same key in two scopes makes two separate subscriptions, with ids 0 and 1; the unresolved
  // scope adds no record.
  declare({{{}, "clock"}, {{"a"}, "clock"}, {{"gone"}, "clock"}});
  EXPECT_EQ(f.table.size(), 2u);
  declare({{{}, "clock"}, {{"a"}, "clock"}});
  EXPECT_EQ(f.table.size(), 2u);  // running pairs are left alone
  declare({{{"a"}, "clock"}});
  EXPECT_EQ(state_of(f, 0), TaskState::Cancelled);
  EXPECT_EQ(state_of(f, 1), TaskState::Running);
  // The resolver does not know scope a/b either, yet the repeated pair still stops the program, so
  // duplicates are caught even for unregistered scopes.
  EXPECT_EQ(stop_message([&] { declare({{{"a", "b"}, "k"}, {{"a", "b"}, "k"}}); }),
            "Duplicate subscription key k in scope a/b");
}

TEST(TimerTable, DueTimersComeOutInAFixedOrder) {
  TimerTable timers;
  const Instant t0{Duration{1'000'000}};
  auto timer = [](Instant due, int n) { return Timer{ScopeRef{}, due, Message::of(n)}; };
  timers.after(timer(t0 + 5ms, 1));
  timers.after(timer(t0 + 1ms, 2));
  timers.after(timer(t0 + 9ms, 3));
  timers.arm({{}, "z"}, timer(t0 + 2ms, 4));
  timers.arm({{}, "a"}, timer(t0 + 2ms, 5));
  timers.arm({{}, "m"}, timer(t0 + 1ms, 6));
  timers.arm({{}, "z"}, timer(t0 + 2ms, 7));  // replaces 4, armed last
  EXPECT_EQ(timers.earliest(), t0 + 1ms);
  std::vector<int> order;
  for (Timer& t : timers.take_due(t0 + 5ms)) order.push_back(*t.message.get<int>());
  // Unkeyed timers come first in the order they were added, so 1 (5ms) precedes 2 (1ms). Keyed
  // ones follow by due time: 6 at 1ms, then 5 and 7, both at 2ms. Timer 7 does not inherit the
  // earlier place of 4, and 1 shows that a timer due exactly at the given instant is taken.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 6, 5, 7}));
  EXPECT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers.earliest(), t0 + 9ms);
}

TEST(TimerTable, TimersOfAStaleScopeAreDropped) {
  TimerTable timers;
  const Instant t0{Duration{0}};
  timers.after(Timer{ScopeRef{{"panel"}, 3}, t0, Message::of(1)});
  timers.after(Timer{ScopeRef{}, t0, Message::of(2)});
  timers.arm({{"panel"}, "k"}, Timer{ScopeRef{{"panel"}, 3}, t0, Message::of(3)});
  // All three timers are due at t0, so only this call can remove any; it must reach both keyed and
  // unkeyed ones, leaving just the root timer.
  timers.retain([](const ScopeRef& s) { return s.path.empty(); });
  std::vector<Timer> due = timers.take_due(t0);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(*due.front().message.get<int>(), 2);
}

}  // namespace
}  // namespace vantok::tui::core
