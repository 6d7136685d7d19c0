/*
 * Drives a complete runtime without a terminal: the app supplies a view and an update, while a
 * manual clock and executor hold back timers and jobs until a test advances or runs them. A test
 * posts a message, steps, and then reads the frame, the recorded messages or the hook log.
 * Commands put in `app.queued` leave it when an update runs, so a test that queues some also posts
 * a message to trigger it. The app is declared before its runtime because the view, the update and
 * the widgets keep pointers into it.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime_test_widgets.hpp"
#include "vantok/tui/runtime/runtime.hpp"

namespace vantok::tui {
namespace {

using namespace std::chrono_literals;
using render::Event;
using render::KeyCode;
using testing::HookLog;
using testing::Node;
using testing::OtherNode;
using testing::key;
using testing::row;
using testing::step;
using testing::stop_message;

// A toy app: the model names the tree the view builds; every message is
// recorded by the update, which also hands over the commands the test
// queued for it.
struct CountModel {
  // Filled after the message has been applied, in the order of delivery, so its length also shows
  // whether a later step delivered anything.
  std::vector<std::string> seen;
  // A value that `view` does not know gives a root without children.
  std::string variant = "a";
  // Unset leaves the root unkeyed. Setting or changing it alters the root's identity, which makes
  // the whole tree depart.
  std::optional<std::string> root_key;
};
using CountRt = Runtime<CountModel, std::string>;

// The closures made in `build` capture `this`, so the app must stay in place and outlive the
// runtimes it builds.
struct RuntimeApp : testing::ScriptedApp<CountModel> {
  WidgetBox view(const CountModel& m) {
    // The builders mutate `root` in place.
    Node root("root", &log);
    // `key` needs an rvalue but returns a reference to the same object, so the move is just a cast
    // here: `root` stays usable and the result can be dropped.
    if (m.root_key) (void)std::move(root).key(*m.root_key);
    const std::string& v = m.variant;
    // The first three variants keep the key "k" and change what surrounds it. "moved" takes k out
    // of w and puts it before x, and "retyped" keeps its place but makes it an `OtherNode`. The
    // two "dup" variants are deliberately invalid.
    if (v == "a") {
      (void)std::move(root).child(Node("x", &log)).child(Node("w", &log).child(Node("k", &log).key("k").focusable().counting()));
    } else if (v == "moved") {
      (void)std::move(root).child(Node("k", &log).key("k").focusable().counting()).child(Node("x", &log));
    } else if (v == "retyped") {
      (void)std::move(root).child(Node("x", &log)).child(Node("w", &log).child(OtherNode("k", &log).key("k").focusable().counting()));
    } else if (v == "scoped") {
      (void)std::move(root).child(Node("panel", &log).scope("panel"));
    } else if (v == "dup") {
      (void)std::move(root).child(Node("a").key("d")).child(Node("b").key("d"));
    } else if (v == "dupscope") {
      (void)std::move(root).child(Node("a").scope("s")).child(Node("b").scope("s"));
    }
    // Hands the finished tree over on the heap. `root` is moved from afterwards, so this has to
    // come last.
    return std::make_unique<Node>(std::move(root));
  }

  // Takes a prepared builder so that a test can choose the starting model or add subscriptions
  // before the view and update are attached.
  CountRt build(RuntimeBuilder<CountModel, std::string> b) {
    return build_with(std::move(b), [this](const CountModel& m) { return view(m); }, [](CountModel& m, const std::string& msg) {
      // Both prefixes are eight characters long, hence `substr(8)`: "variant:moved" sets the
      // variant to "moved". A message with neither prefix leaves the model alone and is just
      // recorded.
      if (msg.starts_with("variant:")) m.variant = msg.substr(8);
      if (msg.starts_with("rootkey:")) m.root_key = msg.substr(8);
    });
  }
  CountRt build() { return build(builder()); }
};


TEST(Runtime, AFreshRuntimeDrawsOnItsFirstStep) {
  RuntimeApp app;
  CountRt runtime = app.build();
  EXPECT_EQ(runtime.frame().width(), 80);
  EXPECT_EQ(runtime.frame().height(), 24);
  EXPECT_EQ(runtime.exit_reason(), std::nullopt);
  EXPECT_TRUE(app.log.empty()) << "nothing is mounted before the first step";
  // A deadline equal to the current time means there is work now, while an empty one, as after the
  // step below, means nothing is scheduled.
  EXPECT_EQ(runtime.next_deadline(), app.clock.now()) << "a driver asking first must step at once";
  StepOutcome outcome = step(runtime);
  EXPECT_TRUE(outcome.drawn);
  EXPECT_FALSE(outcome.should_quit);
  EXPECT_EQ(row(runtime.frame(), 0), "root");
  // Child i starts i + 1 rows below its parent: x is root's child 0 on row 1, w is child 1 on row
  // 2, and k, inside w, lands on row 3.
  EXPECT_EQ(row(runtime.frame(), 1), "x");
  EXPECT_EQ(row(runtime.frame(), 2), "w");
  EXPECT_EQ(row(runtime.frame(), 3), "k=0");
  // No key was pressed: k, the one focusable node in this tree, has the focus after the first
  // draw.
  EXPECT_EQ(runtime.focused_key(), "k");
  EXPECT_EQ(outcome.deadline, std::nullopt);
  EXPECT_EQ(runtime.next_deadline(), std::nullopt);
  runtime.resize(40, 10);
  EXPECT_EQ(runtime.next_deadline(), app.clock.now()) << "the resized frame is still to draw";
}

TEST(Runtime, SendAndStepDeliversTheMessageWithinThatStep) {
  RuntimeApp app;
  CountRt runtime = app.build();
  // This is also the first step, so the update has to run before the first draw for k to appear on
  // row 1.
  ASSERT_TRUE(send_and_step(runtime, "variant:moved").has_value());
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"variant:moved"}));
  EXPECT_EQ(row(runtime.frame(), 1), "k=0") << "and the frame shows the new state";
}

TEST(Runtime, LifecycleHooksRunInTreeOrderThroughRebuildsAndTeardown) {
  RuntimeApp app;
  {
    // The inner block ends the runtime's life while the app's log is still there to receive the
    // unmount lines.
    CountRt runtime = app.build();
    step(runtime);
    // The nodes also log focus and resync lines, so just the first four entries are compared.
    EXPECT_EQ(std::vector<std::string>(app.log.begin(), app.log.begin() + 4),
              (std::vector<std::string>{"mount root", "mount x", "mount w", "mount k"}));
    app.log.clear();
    runtime.post("variant:retyped");
    step(runtime);
    // The update's rebuild: k changed type under the same identity, so the
    // old k is unmounted and the new one mounted.
    std::vector<std::string> hooks;
    // Widgets that stay log a resync on a rebuild. Those lines are left out so that the check
    // covers arrivals and departures alone.
    for (const std::string& entry : app.log) {
      if (!entry.starts_with("resync")) hooks.push_back(entry);
    }
    EXPECT_EQ(hooks, (std::vector<std::string>{"unmount k", "mount k"}));
    app.log.clear();
  }
  // Teardown goes parent first, in the same order as mounting, not in reverse.
  EXPECT_EQ(app.log, (std::vector<std::string>{"unmount root", "unmount x", "unmount w", "unmount k"}));
}

TEST(Runtime, StateSurvivesAKeyedMoveAndIsDroppedOnATypeChange) {
  RuntimeApp app;
  CountRt runtime = app.build();
  // The keys come with the very first step, so the tree must be mounted and k focused before they
  // are dispatched. Two pluses raise the count from 0 to 2.
  step(runtime, {key('+'), key('+')});
  EXPECT_EQ(row(runtime.frame(), 3), "k=2");
  runtime.post("variant:moved");
  step(runtime);
  EXPECT_EQ(row(runtime.frame(), 1), "k=2") << "k moved out of its unkeyed wrapper and kept its state";
  // Goes back to the first layout so that the next change differs from it in k's type and nothing
  // else.
  runtime.post("variant:a");
  step(runtime);
  runtime.post("variant:retyped");
  step(runtime);
  // The identity is still "k", but the count of 2 belonged to a `Node`, so the `OtherNode` starts
  // at 0.
  EXPECT_EQ(row(runtime.frame(), 3), "k=0");
}

TEST(Runtime, ARootKeyChangeDropsScopedTimersAndTasks) {
  RuntimeApp app;
  // The model starts with nothing seen, the "scoped" variant and the root key "one".
  CountRt runtime = app.build(app.builder(CountModel{{}, "scoped", std::string("one")}));
  step(runtime);
  TaskSpec spec;
  spec.run = task_fn([](TaskContext) { return TaskResult::Done; });
  app.queued.push_back(RuntimeCommand::scoped({"panel"}, RuntimeCommand::after(1s, std::string("scoped timer"))));
  app.queued.push_back(RuntimeCommand::scoped({"panel"}, RuntimeCommand::spawn(spec)));
  // Belongs to no scope and is due at the same moment as the scoped timer, so the two differ in
  // nothing but their scope.
  app.queued.push_back(RuntimeCommand::after(1s, std::string("root timer")));
  runtime.post("arm");
  step(runtime);
  EXPECT_EQ(runtime.core().next_deadline(), app.clock.now() + 1s);
  // The new key gives the panel a new identity. Its scope is declared again under the same name,
  // yet work started under the earlier one is dropped.
  runtime.post("rootkey:two");
  step(runtime);
  app.clock.advance(1s);
  step(runtime);
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"arm", "rootkey:two", "root timer"}));
  // The task's job still runs later, but it was cancelled and is not heard.
  EXPECT_TRUE(app.executor.run_next());
  step(runtime);
  EXPECT_EQ(runtime.state().seen.size(), 3u);
}

TEST(Runtime, KeyedTasksReportQueuedRunningCancellingCancelled) {
  RuntimeApp app;
  CountRt runtime = app.build();
  step(runtime);
  // Both tasks share the key "save", and the label in their status messages tells them apart.
  auto spec = [](std::string label) {
    TaskSpec s;
    s.key = "save";
    s.run = task_fn([](TaskContext ctx) {
      ctx.send(std::string("saved"));
      return TaskResult::Done;
    });
    s.on_status = [label](const TaskSnapshot& snap) -> std::optional<Message> {
      return Message::of(label + ":" + std::to_string(static_cast<int>(snap.state)));
    };
    return s;
  };
  // One update issues both spawns, so the second replaces the first before either job has run.
  // Both jobs are still waiting in the executor.
  app.queued.push_back(RuntimeCommand::spawn(spec("first")));
  app.queued.push_back(RuntimeCommand::spawn(spec("second")));
  runtime.post("go");
  step(runtime);
  // Runs jobs until none is left. Their output and results reach the update in the step that
  // follows.
  while (app.executor.run_next()) {
  }
  step(runtime);
  // The first task's own job reports nothing once it is replaced; the
  // second runs, sends its output and succeeds.
  EXPECT_EQ(runtime.state().seen,
            (std::vector<std::string>{"go", "first:0", "first:1", "first:3", "first:5", "second:0", "second:1", "saved",
                                      "second:4"}));
}

TEST(Runtime, FailedTasksRetryAndTimeOutUnderTheManualClock) {
  RuntimeApp app;
  CountRt runtime = app.build();
  step(runtime);
  int attempts = 0;
  TaskSpec flaky;
  // One retry means two attempts in total.
  flaky.retries = 1;
  flaky.retry_delay = 200ms;
  flaky.run = task_fn([&attempts](TaskContext) {
    ++attempts;
    return TaskResult::Failed;
  });
  flaky.on_status = [](const TaskSnapshot& s) -> std::optional<Message> {
    return Message::of("flaky:" + std::to_string(s.attempt) + ":" + std::to_string(static_cast<int>(s.state)));
  };
  app.queued.push_back(RuntimeCommand::spawn(flaky));
  runtime.post("go");
  step(runtime);
  app.executor.run_next();
  // The executor ran the failing job, but the failure is noticed in this step, which then sets the
  // retry 200ms ahead.
  step(runtime);
  EXPECT_EQ(runtime.core().next_deadline(), app.clock.now() + 200ms);
  app.clock.advance(200ms);
  // With the delay over, this step starts the second attempt and gives the executor a new job.
  step(runtime);
  app.executor.run_next();
  step(runtime);
  EXPECT_EQ(attempts, 2);
  // Entries read attempt, then state: 2 is reported while the first attempt waits for its retry,
  // and 7 ends the task because no retry is left.
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"go", "flaky:1:0", "flaky:1:1", "flaky:1:2", "flaky:2:1",
                                                            "flaky:2:7"}));
}

TEST(Runtime, TeardownCancelsTasksAndLaterSendsFail) {
  RuntimeApp app;
  // Declared outside the block, as is `kept`, because the job and the sender are used after the
  // runtime is gone.
  bool ran = false;
  std::optional<MessageSender> kept;
  {
    CountRt runtime = app.build();
    step(runtime);
    TaskSpec spec;
    spec.run = task_fn([&ran](TaskContext) {
      ran = true;
      return TaskResult::Done;
    });
    app.queued.push_back(RuntimeCommand::spawn(spec));
    runtime.post("go");
    step(runtime);
    kept = runtime.sender();
  }
  EXPECT_EQ(app.executor.pending(), 1u);
  // The job is still taken from the executor, hence true, but its body is skipped because teardown
  // cancelled the task.
  EXPECT_TRUE(app.executor.run_next());
  EXPECT_FALSE(ran);
  // A failed send gives the message back as its error, so the caller does not lose it.
  EXPECT_EQ(kept->send(std::string("late")).error(), "late");
}

TEST(Runtime, BrokenInvariantsStopWithTheirMessages) {
  RuntimeApp app;
  {
    CountRt runtime = app.build(app.builder(CountModel{{}, "dup", {}}));
    // The check runs when the tree is first built, in the step, so building the runtime succeeds.
    EXPECT_EQ(stop_message([&] { (void)runtime.step(); }),
              "Duplicate widget key/identity WidgetId[\"d\"]: paths WidgetPath[\"d\"] and WidgetPath[\"d\"]. Keys must "
              "be unique within the nearest keyed ancestor (including retained children).");
  }
  {
    CountRt runtime = app.build(app.builder(CountModel{{}, "dupscope", {}}));
    EXPECT_EQ(stop_message([&] { (void)runtime.step(); }), "Duplicate resource scope s at widget path WidgetPath[1]");
  }
  {
    auto builder = app.builder().subscription_provider([](const CountModel&) {
      TaskSpec spec;
      spec.run = task_fn([](TaskContext) { return TaskResult::Done; });
      std::vector<SubscriptionTree> leaves;
      leaves.push_back(SubscriptionTree::leaf("feed", spec));
      leaves.push_back(SubscriptionTree::leaf("feed", spec));
      return SubscriptionTree::batch(std::move(leaves));
    });
    CountRt runtime = app.build(std::move(builder));
    // The message ends in a space because the root scope prints as nothing.
    EXPECT_EQ(stop_message([&] { (void)runtime.step(); }), "Duplicate subscription key feed in scope ");
  }
  // The period is checked in the builder call itself, so no runtime is needed to trigger it.
  EXPECT_EQ(stop_message([&] { (void)app.builder().every(0ms, [] { return std::string("never"); }); }),
            "interval period must be positive, got 0ns");
}

}  // namespace
}  // namespace vantok::tui
