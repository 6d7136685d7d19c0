/*
 * Tests `Work` by itself, with no widgets or terminal: commands and messages go in, and the texts
 * heard by the update show what came through. `WorkFixture::pass()` plays one turn, taking due
 * timers, task output, task reports and intervals before it runs the inbox. Jobs run when a test
 * asks the executor, and what they send waits in the fixture's lists until the next pass. A test
 * scripts the update by filling `replies`, whose front list is used up by the next message.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/tui/runtime/core/work.hpp"

namespace vantok::tui::core {
namespace {

using namespace std::chrono_literals;

// The work half of a runtime with a manual clock and executor. Job reports
// and task messages are collected the way the app channel would carry them;
// `update` records every message that reaches the app as text.
struct WorkFixture {
  // `Work` gets a copy, yet advancing this one moves its time too, as the copies share it. The
  // same goes for the executor.
  ManualClock clock;
  ManualExecutor executor;
  std::vector<TaskDone> reports;
  // Keeps the task id and generation with each message, so `Work` can tell whether the sender is
  // still the current attempt when the message is finally accepted.
  std::vector<std::tuple<std::uint64_t, std::uint32_t, Message>> task_messages;
  int wakes = 0;
  int shutdowns = 0;
  std::vector<std::string> seen;
  std::vector<std::vector<RuntimeCommand>> replies;  // commands the next updates return

  // Declared after the clock and executor because its initializer copies them. Its callbacks
  // capture `this`, so a fixture must not be copied or moved.
  Work work{std::make_shared<ManualClock>(clock), std::make_shared<ManualExecutor>(executor),
            [this](std::uint64_t task, std::uint32_t generation) {
              return JobPorts{[this, task, generation](Message m) {
                                task_messages.emplace_back(task, generation, std::move(m));
                              },
                              [this](TaskDone done) { reports.push_back(done); }};
            },
            WorkHooks{[this] { ++wakes; }, [this] {
                        // The hook calls back into `work.stop()`, so a quit also cancels the tasks
                        // and empties the queues, as well as being counted.
                        ++shutdowns;
                        work.stop();
                      }}};

  bool pass() {
    work.collect_due(clock.now());
    // Output goes in before the reports: a job sends first and finishes afterwards, and task
    // output is heard while the task is still current.
    for (auto& [task, generation, message] : task_messages) work.accept_task_message(task, generation, std::move(message));
    task_messages.clear();
    for (const TaskDone& done : reports) work.accept_task_done(done);
    reports.clear();
    work.run_intervals();
    return work.run_inbox([this](Message m, UpdateContext& ctx) {
      // Messages in these tests must hold a `std::string`, since the result is dereferenced
      // without a check.
      seen.push_back(*m.get<std::string>());
      if (!replies.empty()) {
        // One list per message, first in first out. Messages that arrive after the lists run out
        // get no commands.
        ctx.commands = std::move(replies.front());
        replies.erase(replies.begin());
      }
    });
  }
  void post(std::string text) { work.accept_app(Message::of(std::move(text))); }
};

// Pushes the commands one at a time so that they are moved. A braced vector would copy them out of
// its initializer list.
std::vector<RuntimeCommand> list(auto... commands) {
  std::vector<RuntimeCommand> out;
  (out.push_back(std::move(commands)), ...);
  return out;
}

TEST(Work, AnInboxPassTakesAtMost256EntriesAndKeepsTheRestInOrder) {
  WorkFixture f;
  for (int i = 0; i < 300; ++i) f.post(std::to_string(i));
  EXPECT_TRUE(f.pass());
  EXPECT_EQ(f.seen.size(), 256u);
  // 300 less 256 leaves 44 entries, so the next turn is due at once rather than at some later
  // timer.
  EXPECT_EQ(f.work.next_deadline(f.clock.now()), f.clock.now());
  f.pass();
  ASSERT_EQ(f.seen.size(), 300u);
  EXPECT_EQ(f.seen[256], "256");
  EXPECT_EQ(f.work.next_deadline(f.clock.now()), std::nullopt);
}

TEST(Work, QuitEndsTheBatchAndThePass) {
  WorkFixture f;
  // The quit stands before the message in the batch, so "lost" is never heard.
  f.replies.push_back(list(RuntimeCommand::batch(list(RuntimeCommand::quit(), RuntimeCommand::message(std::string("lost"))))));
  f.post("a");
  f.post("b");
  f.pass();
  EXPECT_EQ(f.seen, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(f.work.quit);
  EXPECT_EQ(f.shutdowns, 1);
  // "b" was still waiting when the quit came, and the shutdown removed it.
  EXPECT_TRUE(f.work.inbox.empty());
  f.work.record_exit(ExitReason::Shutdown, false);
  // The first recorded reason stays, so the later shutdown does not hide that the app asked to
  // quit.
  EXPECT_EQ(f.work.exit_reason, ExitReason::QuitRequested);
}

TEST(Work, CommandsWaitForAPendingCommitAndFollowItsMessage) {
  WorkFixture f;
  // The commit comes first, so the two commands after it are held back, which is why `deferred`
  // holds 2 below.
  f.replies.push_back(list(RuntimeCommand::commit(std::string("committed")), RuntimeCommand::message(std::string("held")),
                           RuntimeCommand::quit()));
  f.post("go");
  f.post("later");
  f.pass();
  EXPECT_EQ(f.seen, (std::vector<std::string>{"go"}));  // the commit stopped the inbox loop
  EXPECT_FALSE(f.work.quit);                           // even the quit waits
  EXPECT_EQ(f.work.deferred.size(), 2u);
  f.work.complete_commit();
  EXPECT_EQ(f.wakes, 1);
  // The commit's message comes first; "held" is queued again by its Send
  // command and then lost to the quit that was held back behind it.
  f.pass();
  // "committed" was heard ahead of "later", which had been in the inbox since before the commit.
  // The quit then dropped "later" as well.
  EXPECT_EQ(f.seen, (std::vector<std::string>{"go", "committed"}));
  EXPECT_TRUE(f.work.quit);
}

TEST(Work, TimersFireOnceAndAKeyedTimerArmedAgainReplacesTheOld) {
  WorkFixture f;
  f.replies.push_back(list(RuntimeCommand::after(10ms, std::string("once")),
                           RuntimeCommand::timer("k", 10ms, std::string("old")),
                           RuntimeCommand::timer("k", 20ms, std::string("new")),
                           RuntimeCommand::timer("gone", 5ms, std::string("cancelled")),
                           RuntimeCommand::cancel_timer("gone")));
  f.post("arm");
  f.pass();
  // The cancelled timer would have been due at 5ms, so 10ms also shows that it no longer counts.
  EXPECT_EQ(f.work.next_deadline(f.clock.now()), f.clock.now() + 10ms);
  f.clock.advance(10ms);  // due exactly now: fires
  // "once" fires here. "old" was due at the same moment, but arming "k" again had already replaced
  // it.
  f.pass();
  f.clock.advance(10ms);
  f.pass();
  // Another pass at the same time shows that a timer that has fired is gone.
  f.pass();
  EXPECT_EQ(f.seen, (std::vector<std::string>{"arm", "once", "new"}));
}

TEST(Work, AMissedIntervalFiresOnceAndLandsAheadOfNow) {
  WorkFixture f;
  const Instant start = f.clock.now();
  int calls = 0;
  f.work.intervals.push_back(Interval{[&calls] {
                                        ++calls;
                                        return Message::of(std::string("tick"));
                                      },
                                      1s, start + 1s});
  // Skips the due times at 1s, 2s and 3s and stops halfway to the next.
  f.clock.advance(3500ms);
  f.pass();
  EXPECT_EQ(calls, 1);
  // The next time stays on the original one-second grid: 4s is the first step after 3.5s, not
  // 4.5s, which leaves the 500ms checked below.
  EXPECT_EQ(f.work.intervals[0].next_due, start + 4s);
  EXPECT_EQ(f.work.next_deadline(f.clock.now()), f.clock.now() + 500ms);
  // A time that falls exactly on a due moment moves on to the following one, from 1s to 2s, so an
  // interval is not due again at once.
  EXPECT_EQ(next_due_after(start + 1s, 1s, start + 1s), start + 2s);
}

TEST(Work, WorkOfAScopeThatIsNotCurrentIsDropped) {
  WorkFixture f;
  f.work.scopes.insert({"panel"}, ScopeEntry{WidgetId{}, 1});
  // No such scope is registered, so the message is dropped and does not fall back to the root.
  f.work.apply_command(RuntimeCommand::message(std::string("unregistered")), {"nowhere"});
  f.work.apply_command(RuntimeCommand::message(std::string("scoped")), {"panel"});
  // The inner scope is joined to the one the command is issued from. Here that is the root, so the
  // result is "panel".
  f.work.apply_command(RuntimeCommand::scoped({"panel"}, RuntimeCommand::message(std::string("joined"))), {});
  // With no delay the timer is due in the very next pass, but its message is queued behind the two
  // that were already in the inbox.
  f.work.apply_command(RuntimeCommand::after(0ms, std::string("timer")), {"panel"});
  f.pass();
  EXPECT_EQ(f.seen, (std::vector<std::string>{"scoped", "joined", "timer"}));

  // Queued while the scope has id 1. The check is made again when the inbox runs, and by then the
  // same name has id 2.
  f.work.apply_command(RuntimeCommand::message(std::string("stale")), {"panel"});
  f.work.scopes.clear();
  f.work.scopes.insert({"panel"}, ScopeEntry{WidgetId{}, 2});  // rebuilt under a new id
  f.pass();
  EXPECT_EQ(f.seen.size(), 3u);
}

TEST(Work, TaskCancellationRespectsTheCommandScope) {
  WorkFixture f;
  f.work.scopes.insert({"a"}, ScopeEntry{WidgetId{}, 1});
  f.work.scopes.insert({"b"}, ScopeEntry{WidgetId{}, 2});
  TaskSpec spec;
  spec.run = task_fn([](TaskContext) { return TaskResult::Done; });
  f.work.apply_command(RuntimeCommand::spawn(spec), {"a"});
  // Task 0 belongs to scope a, so a cancel issued from its sibling b does not reach it.
  f.work.apply_command(RuntimeCommand::cancel_task(0), {"b"});
  EXPECT_EQ(f.work.tasks.find(0)->snapshot.state, TaskState::Running);
  // From the root scope the same cancel reaches tasks in nested scopes. The job has not run, and
  // the task still ends as cancelled.
  f.work.apply_command(RuntimeCommand::cancel_task(0), {});
  EXPECT_EQ(f.work.tasks.find(0)->snapshot.state, TaskState::Cancelled);
}

TEST(Work, TaskMessagesReachTheUpdateOnlyWhileTheTaskIsCurrent) {
  WorkFixture f;
  TaskSpec spec;
  spec.key = "load";
  spec.timeout = 1s;
  spec.run = task_fn([](TaskContext ctx) {
    ctx.send(std::string("progress"));
    return TaskResult::Done;
  });
  f.work.apply_command(RuntimeCommand::spawn(spec), {});
  // The output and the report are both waiting in the fixture now and are accepted in one pass,
  // the output first.
  EXPECT_TRUE(f.executor.run_next());
  f.pass();
  EXPECT_EQ(f.seen, (std::vector<std::string>{"progress"}));
  EXPECT_EQ(f.work.tasks.find(0)->snapshot.state, TaskState::Succeeded);

  // A second attempt that times out before its output arrives is not heard.
  f.work.apply_command(RuntimeCommand::spawn(spec), {});
  f.clock.advance(1s);
  // Calls the timer step alone, so that the timeout is settled before the job has produced
  // anything.
  f.work.collect_due(f.clock.now());
  EXPECT_EQ(f.work.tasks.find(1)->snapshot.state, TaskState::TimedOut);
  // The job is still in the executor and is taken from it, but the task has already timed out.
  EXPECT_TRUE(f.executor.run_next());
  f.pass();
  EXPECT_EQ(f.seen.size(), 1u);
}

TEST(Work, StopCancelsUnfinishedTasksAndEmptiesTheQueues) {
  WorkFixture f;
  std::vector<std::string> statuses;
  TaskSpec spec;
  spec.run = task_fn([](TaskContext) { return TaskResult::Done; });
  spec.on_status = [&statuses](const TaskSnapshot& s) -> std::optional<Message> {
    // Recorded inside the callback, so the states are seen even though the messages it returns are
    // thrown away by the stop.
    statuses.push_back(std::to_string(static_cast<int>(s.state)));
    return Message::of(std::string("status"));
  };
  f.work.apply_command(RuntimeCommand::spawn(spec), {});
  f.work.apply_command(RuntimeCommand::after(1s, std::string("t")), {});
  f.work.stop();
  // 0 and 1 come from the spawn, 3 and 5 from the stop, which takes the task through cancelling to
  // cancelled without its job having run.
  EXPECT_EQ(statuses, (std::vector<std::string>{"0", "1", "3", "5"}));
  EXPECT_TRUE(f.work.inbox.empty());
  // The one-second timer is gone too, so nothing is left to wait for.
  EXPECT_EQ(f.work.next_deadline(f.clock.now()), std::nullopt);
  EXPECT_EQ(f.wakes, 1);
}

}  // namespace
}  // namespace vantok::tui::core
