/*
 * Checks a clock and a job queue that a test moves by hand, the overflow-checked time addition,
 * and an executor that runs jobs on a real thread. Copies of the manual clock and of the manual
 * executor share one state, so a test can act on one copy and watch the other. Expected stops are
 * compared by the text that stop_message returns.
 */
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/tui/runtime/clock.hpp"
#include "vantok/tui/runtime/executor.hpp"

namespace vantok::tui {
namespace {

using namespace std::chrono_literals;

using testing::stop_message;

TEST(ManualClock, ClonesShareOneInstantThatMovesOnlyWhenAdvanced) {
  ManualClock clock;
  ManualClock clone = clock;
  const Instant start = clock.now();
  EXPECT_EQ(clone.now(), start);
  clone.advance(16ms);
  EXPECT_EQ(clock.now() - start, 16ms);
  EXPECT_EQ(clock.now(), clock.now());
}

TEST(ManualClock, OverflowStopsAndPoisonsTheClock) {
  ManualClock clock;
  // The overflow has a lasting effect: afterwards a plain read stops too, and so does an advance
  // by a single nanosecond.
  EXPECT_EQ(stop_message([&] { clock.advance(Duration::max()); }), "overflow when adding duration to instant");
  EXPECT_EQ(stop_message([&] { (void)clock.now(); }), "clock poisoned");
  EXPECT_EQ(stop_message([&] { clock.advance(1ns); }), "clock poisoned");
}

TEST(AddDuration, AddsOrStopsOnOverflow) {
  const Instant at{Duration{1'000}};
  EXPECT_EQ(add_duration(at, 500ns), Instant{Duration{1'500}});
  // One nanosecond below the maximum, adding 1 would still fit; 2 is the smallest step that
  // overflows.
  EXPECT_EQ(stop_message([&] { add_duration(Instant{Duration::max() - Duration{1}}, 2ns); }),
            "overflow when adding duration to instant");
}

TEST(ManualExecutor, RunsQueuedJobsInSpawnOrderOnlyWhenAsked) {
  ManualExecutor executor;
  std::vector<int> ran;
  EXPECT_FALSE(executor.run_next());
  for (int i = 0; i < 3; ++i) executor.spawn([&ran, i] { ran.push_back(i); });
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(executor.pending(), 3u);
  std::vector<bool> results;
  for (int i = 0; i < 4; ++i) results.push_back(executor.run_next());
  EXPECT_EQ(results, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(executor.pending(), 0u);
}

TEST(ManualExecutor, AJobMaySpawnIntoTheSameQueueWithoutBlocking) {
  ManualExecutor executor;
  ManualExecutor clone = executor;
  bool inner_ran = false;
  // The inner spawn happens while run_next is still running the outer job, so the queue cannot
  // stay locked during a job. The lambda is not mutable, so spawn must also work on a const
  // executor.
  executor.spawn([clone, &inner_ran] { clone.spawn([&inner_ran] { inner_ran = true; }); });
  EXPECT_TRUE(executor.run_next());
  EXPECT_EQ(executor.pending(), 1u);
  EXPECT_TRUE(executor.run_next());
  EXPECT_TRUE(inner_ran);
}

TEST(ManualExecutor, AStoppingJobLeavesTheQueueUsable) {
  ManualExecutor executor;
  executor.spawn([] { panic("job stopped"); });
  executor.spawn([] {});
  EXPECT_EQ(stop_message([&] { executor.run_next(); }), "job stopped");
  // The stopped job had already left the queue: of two jobs one remains, and the first is not
  // retried.
  EXPECT_EQ(executor.pending(), 1u);
  EXPECT_TRUE(executor.run_next());
}

TEST(ThreadExecutor, RunsTheJobOnAnotherThread) {
  std::promise<std::thread::id> ran_on;
  auto future = ran_on.get_future();
  ThreadExecutor{}.spawn([&ran_on] { ran_on.set_value(std::this_thread::get_id()); });
  EXPECT_NE(future.get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace vantok::tui
