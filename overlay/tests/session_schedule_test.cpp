// The overlay session's timing as a table: a history of what the loop
// learnt, then one pass of the loop at `now`, with what it processes and
// until when it sleeps. Times are milliseconds after the session's start.

#include "session/session_schedule.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vantok::overlay {

void PrintTo(const SessionSchedule::Turn& turn, std::ostream* os) {
  *os << (turn.periodic ? "periodic" : "not periodic") << (turn.due ? ", frame due" : "");
}

namespace {

using Turn = SessionSchedule::Turn;

const render::Instant kStart{std::chrono::hours(1)};

render::Instant at(int ms) { return kStart + std::chrono::milliseconds(ms); }

// One thing the loop learnt, in order.
struct Fact {
  enum Kind { Pass, Output, Redraw, RouterHolds, ChildHolds, ChildReleases } kind;
  int ms;
};
Fact pass(int ms) { return {Fact::Pass, ms}; }
Fact output(int ms) { return {Fact::Output, ms}; }
Fact redraw(int ms) { return {Fact::Redraw, ms}; }
Fact router_holds(int ms) { return {Fact::RouterHolds, ms}; }
// After a batch: the child keeps a cursor saved or an update open, or not.
Fact child_holds(int ms) { return {Fact::ChildHolds, ms}; }
Fact child_releases(int ms) { return {Fact::ChildReleases, ms}; }

struct ScheduleCase {
  const char* name;
  std::vector<Fact> history;
  // The pass at `now`.
  int now;
  bool output_full = false;
  std::optional<int> handler_deadline;
  // What it decides.
  std::optional<Turn> turn;
  std::optional<int> sleep_until;
  bool router_due = false;
  // The child's hold ends at this pass; it is over after it.
  bool hold_ends = false;
  bool hold_over = false;

  ScheduleCase(const char* case_name, std::vector<Fact> facts, int pass_at)
      : name(case_name), history(std::move(facts)), now(pass_at) {}
  // What the pass knows besides the history.
  ScheduleCase full() && { return with(output_full, true); }
  ScheduleCase frame_at(int ms) && { return with(handler_deadline, std::optional(ms)); }
  // What it decides, when other than nothing.
  ScheduleCase processes(Turn t) && { return with(turn, std::optional(t)); }
  ScheduleCase sleeps_until(int ms) && { return with(sleep_until, std::optional(ms)); }
  ScheduleCase flushes_the_router() && { return with(router_due, true); }
  ScheduleCase ends_the_hold() && {
    hold_ends = true;
    return with(hold_over, true);
  }
  ScheduleCase draws_through_the_hold() && { return with(hold_over, true); }

 private:
  template <class Field>
  ScheduleCase with(Field& field, Field value) {
    field = value;
    return std::move(*this);
  }
};

// The loop's part around the schedule: output read waits in its buffer until
// a batch takes it.
class Loop {
 public:
  Loop() : schedule_(kStart) {
    // As the session begins.
    schedule_.redraw_at_once();
  }

  void learn(const Fact& fact) {
    switch (fact.kind) {
      case Fact::Pass:
        schedule_.take_hold_over(at(fact.ms));
        if (schedule_.process_now(at(fact.ms), false, std::nullopt)) batch(fact.ms);
        break;
      case Fact::Output:
        schedule_.output_arrived(at(fact.ms));
        waiting_ = true;
        break;
      case Fact::Redraw: schedule_.redraw_at_once(); break;
      case Fact::RouterHolds: schedule_.router_holding(at(fact.ms)); break;
      case Fact::ChildHolds: schedule_.child_holding(true, at(fact.ms)); break;
      case Fact::ChildReleases: schedule_.child_holding(false, at(fact.ms)); break;
    }
  }

  SessionSchedule& schedule() { return schedule_; }
  void batch(int ms) {
    schedule_.batch_done(at(ms), waiting_);
    waiting_ = false;
  }

 private:
  SessionSchedule schedule_;
  bool waiting_ = false;
};

std::optional<render::Instant> instant(std::optional<int> ms) { return ms ? std::optional(at(*ms)) : std::nullopt; }

std::optional<int> ms_after_start(std::optional<render::Instant> t) {
  if (!t) return std::nullopt;
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(*t - kStart).count());
}

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class Schedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedule, DecidesWhatAPassProcessesAndUntilWhenItSleeps) {
  const ScheduleCase& c = GetParam();
  Loop loop;
  for (const Fact& fact : c.history) loop.learn(fact);
  SessionSchedule& schedule = loop.schedule();
  const render::Instant now = at(c.now);

  EXPECT_EQ(schedule.take_router_due(now), c.router_due);
  EXPECT_EQ(schedule.take_hold_over(now), c.hold_ends);
  EXPECT_EQ(schedule.hold_over(), c.hold_over);
  const std::optional<Turn> turn = schedule.process_now(now, c.output_full, instant(c.handler_deadline));
  EXPECT_EQ(turn, c.turn);
  if (turn) loop.batch(c.now);
  // After a batch the handler is asked for its deadline anew; these rows ask none.
  const auto handler = turn ? std::nullopt : instant(c.handler_deadline);
  EXPECT_EQ(ms_after_start(schedule.sleep_until(handler)), c.sleep_until);
}

constexpr Turn kPeriodic{true, false};
constexpr Turn kOutputDue{false, false};
constexpr Turn kFrameDue{false, true};

// A batch of output processed at 5 ms, the interval counting from there.
const std::vector<Fact> kBatchAt5{pass(0), output(5), pass(5)};

std::vector<Fact> after_batch(std::vector<Fact> more) {
  std::vector<Fact> facts = kBatchAt5;
  facts.insert(facts.end(), more.begin(), more.end());
  return facts;
}

INSTANTIATE_TEST_SUITE_P(
    Passes, Schedule,
    ::testing::Values(
        ScheduleCase("start_processes_at_once_and_draws", {}, 0).processes(kPeriodic),
        ScheduleCase("idle_session_sleeps_through_periods", {pass(0)}, 350),
        // A key's echo is not held back.
        ScheduleCase("output_after_a_quiet_interval_at_once", after_batch({output(30)}), 30).processes(kOutputDue),
        ScheduleCase("output_a_whole_interval_after_a_batch_at_once", after_batch({output(25)}), 25)
            .processes(kOutputDue),
        ScheduleCase("first_output_at_once", {pass(0), output(40)}, 40).processes(kOutputDue),
        // A flood: output close after a batch waits an interval from its arrival.
        ScheduleCase("output_close_after_a_batch_waits", after_batch({output(15)}), 15).sleeps_until(35),
        ScheduleCase("more_output_keeps_the_first_deadline", after_batch({output(15), pass(15), output(30), pass(30)}),
                     34)
            .sleeps_until(35),
        ScheduleCase("waiting_output_processed_at_its_deadline", after_batch({output(15), pass(15)}), 35)
            .processes(kOutputDue),
        ScheduleCase("full_buffer_processed_at_once", after_batch({output(15)}), 16).full().processes(kOutputDue),
        // The handler draws at least once a period while output flows.
        ScheduleCase("waiting_output_processed_early_in_a_new_period",
                     {pass(0), output(85), pass(85), output(95), pass(95)}, 100)
            .processes(kPeriodic),
        ScheduleCase("new_period_owed_until_output_comes", {pass(0), output(85), pass(85), pass(100), output(101)}, 101)
            .processes(kPeriodic),
        ScheduleCase("period_drawn_once", {pass(0), output(85), pass(85), output(95), pass(100), output(110)}, 110)
            .sleeps_until(130),
        ScheduleCase("new_size_or_resume_at_once", after_batch({output(15), pass(15), redraw(16)}), 16)
            .processes(kPeriodic),
        ScheduleCase("redraw_once", {pass(0), redraw(10), pass(10)}, 20),
        // The handler's frame.
        ScheduleCase("frame_ahead_slept_for", {pass(0)}, 40).frame_at(70).sleeps_until(70),
        ScheduleCase("frame_due_processed", {pass(0)}, 70).frame_at(70).processes(kFrameDue),
        ScheduleCase("frame_due_in_a_new_period_is_periodic", {pass(0)}, 120).frame_at(110).processes(Turn{true, true}),
        // The mouse router's held bytes.
        ScheduleCase("held_mouse_bytes_wake_the_loop", {pass(0), router_holds(10)}, 20).sleeps_until(110),
        ScheduleCase("held_mouse_bytes_due", {pass(0), router_holds(10)}, 110).flushes_the_router(),
        ScheduleCase("newer_held_mouse_bytes_move_the_deadline", {pass(0), router_holds(10), router_holds(20)}, 115)
            .sleeps_until(120),
        ScheduleCase("earliest_deadline_wins", after_batch({output(15), router_holds(15)}), 16)
            .frame_at(50)
            .sleeps_until(35),
        // A saved cursor or an open update the child keeps.
        ScheduleCase("child_hold_wakes_the_loop_at_its_deadline", {pass(0), child_holds(10)}, 20).sleeps_until(1010),
        ScheduleCase("child_hold_counts_from_its_start", {pass(0), child_holds(10), child_holds(600)}, 700)
            .sleeps_until(1010),
        ScheduleCase("child_hold_over_draws_at_once", {pass(0), child_holds(10)}, 1010)
            .ends_the_hold()
            .processes(kPeriodic),
        ScheduleCase("child_hold_ends_once", {pass(0), child_holds(10), pass(1010), child_holds(1100)}, 1500)
            .draws_through_the_hold(),
        ScheduleCase("released_hold_sets_no_deadline", {pass(0), child_holds(10), child_releases(500)}, 1010),
        ScheduleCase("new_hold_counts_anew", {pass(0), child_holds(10), pass(1010), child_releases(1100),
                                              child_holds(1200)},
                     1300)
            .sleeps_until(2200)),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::overlay
