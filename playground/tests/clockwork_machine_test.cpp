/*
 * Exercises the clockwork simulation without drawing it: the hash behind its pseudo-random values,
 * the fixed-step clock, the cycle of forms, pulses, and machines built directly in a scattered
 * pose. Time enters either through advance, which turns seconds into whole steps and carries the
 * remainder, or through step, which moves exactly one step of 1/120 s. Tests that depend on an
 * exact moment count steps, while the others pass seconds. Part positions are judged against two
 * references, the home ring and the poses solved for the current form and time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "clockwork/machine.hpp"
#include "common/pcg_hash.hpp"

namespace vantok::playground::clockwork {
namespace {

// Calls step directly and so bypasses the accumulator: 120 calls are exactly one simulated second,
// with no remainder to round.
void run_steps(Machine& machine, int steps) {
  for (int i = 0; i < steps; ++i) machine.step();
}

TEST(PcgHash, KnownValuesAndRange) {
  // The hash of state 0 is 0; the LCG offset makes index 0 non-trivial.
  EXPECT_EQ(pcg_hash01(0), 0.0f);
  // Index 0 is mapped to the state 2891336453 before hashing, which keeps it away from the state
  // whose hash is 0.
  EXPECT_EQ(unit_hash(0), pcg_hash01(2891336453u));
  for (std::uint32_t n = 0; n < 2000; ++n) {
    const float u = unit_hash(n);
    ASSERT_GE(u, 0.0f);
    // The upper bound is inclusive, so a user of unit_hash must not rely on the result staying
    // below 1.
    ASSERT_LE(u, 1.0f);
  }
}

TEST(ClockworkMachine, NewMachineRestsDockedAndStaysNearHomeEarly) {
  Machine machine;
  ASSERT_EQ(machine.parts.size(), kPartCount);
  for (std::size_t i = 0; i < kPartCount; ++i) {
    const Part& part = machine.parts[i];
    EXPECT_EQ(part.pose.center, home_position(i));
    EXPECT_EQ(part.pose.axis, (Vec3{0, 1, 0}));
    EXPECT_EQ(part.pose.size, (Vec3{0.1f, 0.1f, 0.1f}));
    const float radius = std::hypot(part.pose.center.x, part.pose.center.z);
    EXPECT_GE(radius, 2.65f);
    EXPECT_LE(radius, 3.2f + 1e-5f);
  }
  EXPECT_EQ(machine.form, 0u);
  EXPECT_TRUE(machine.auto_cycle);
  // 0.2 s in, no part has made more than 0.2 / 2.4 of its way up.
  machine.advance(0.2);
  for (std::size_t i = 0; i < kPartCount; ++i) {
    const Vec3 moved = machine.parts[i].pose.center - home_position(i);
    EXPECT_LT(moved.length(), 0.1f) << "part " << i;
  }
}

TEST(ClockworkMachine, AdvanceRunsWholeStepsAndKeepsTheRest) {
  Machine machine;
  machine.advance(0.005);
  // 0.005 s is shorter than a step of about 0.00833 s, so the clock stays at 0 and the time waits
  // in the accumulator.
  EXPECT_EQ(machine.time, 0.0);
  EXPECT_DOUBLE_EQ(machine.accumulator, 0.005);
  machine.advance(0.005);
  EXPECT_DOUBLE_EQ(machine.time, kStep);
  // The two calls add up to 0.01 s, which pays for one step and leaves about 0.001667 s for the
  // next call.
  EXPECT_NEAR(machine.accumulator, 0.01 - kStep, 1e-12);
  EXPECT_NEAR(machine.accumulator, 0.001667, 1e-6);
}

TEST(ClockworkMachine, AutoCycleWrapsToTheNextForm) {
  Machine machine;
  // 180 calls of 0.1 s make 18 s, the length of one cycle. The 360 calls further down add two more
  // cycles, taking the form from 1 through 2 and back to 0.
  for (int i = 0; i < 180; ++i) machine.advance(0.1);
  EXPECT_EQ(machine.form, 1u);
  EXPECT_NEAR(machine.cycle, 0.0, 1e-6);
  for (int i = 0; i < 360; ++i) machine.advance(0.1);
  EXPECT_EQ(machine.form, 0u);
  EXPECT_NEAR(machine.cycle, 0.0, 1e-6);
}

// Averages over the parts, so a few stragglers do not fail a check. The goals must hold at least
// kPartCount entries in part order.
float mean_distance(const Machine& machine, const std::vector<Vec3>& goals) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < kPartCount; ++i) sum += (machine.parts[i].pose.center - goals[i]).length();
  return sum / static_cast<float>(kPartCount);
}

// 7 s into a cycle the creature stands on its poses; 17.9 s in, every part
// is back home in the ring.
TEST(ClockworkMachine, AssemblesThenUndocksToTheRingEachCycle) {
  std::vector<Vec3> homes;
  for (std::size_t i = 0; i < kPartCount; ++i) homes.push_back(home_position(i));
  Machine machine;
  for (std::size_t cycle = 0; cycle < kFormCount; ++cycle) {
    // The steps of one round are 840 + 1308 + 12 = 2160, or 18 s, so each round begins just as the
    // machine turns to its next form.
    run_steps(machine, 7 * 120);
    std::vector<Vec3> poses;
    // The poses depend on time, so they are solved for the machine's present clock and form and
    // not once in advance.
    for (const Pose& pose : solve_poses(machine.form, static_cast<float>(machine.time))) poses.push_back(pose.center);
    EXPECT_LT(mean_distance(machine, poses), 1.0f) << "cycle " << cycle;
    EXPECT_GT(mean_distance(machine, homes), 2.0f) << "cycle " << cycle;
    run_steps(machine, 1308);  // to 17.9 s
    EXPECT_LT(mean_distance(machine, homes), 0.1f) << "cycle " << cycle;
    // The last 0.1 s completes the cycle; without it the next round would still measure the old
    // form.
    run_steps(machine, 12);
  }
}

TEST(ClockworkMachine, PulseLaunchesEveryPartAndRunsOutAtTheHundredFortyFifthStep) {
  Machine machine;
  machine.advance(7.0);
  // A copy taken before the pulse shows that pulse changes velocities at once but leaves positions
  // for the next step to move.
  const Machine before = machine;
  machine.pulse();
  EXPECT_EQ(machine.pulse_amount, 1.2f);
  for (std::size_t i = 0; i < kPartCount; ++i) {
    EXPECT_EQ(machine.parts[i].pose.center, before.parts[i].pose.center);
    EXPECT_GE(machine.parts[i].velocity.y, 2.0f);
  }
  // 144 steps of 1/120 s add up to 1.2 s, the full amount, yet rounding leaves a sliver above zero
  // that the 145th step clears.
  run_steps(machine, 144);
  EXPECT_GT(machine.pulse_amount, 0.0f);
  machine.step();
  EXPECT_EQ(machine.pulse_amount, 0.0f);
  // One more step shows that the amount stops at zero and does not go negative.
  machine.step();
  EXPECT_EQ(machine.pulse_amount, 0.0f);
}

TEST(ClockworkMachine, NoPartEndsAStepBelowTheFloorOrLeavesFiniteSpace) {
  Machine machine;
  // Runs 7200 steps, one minute, which spans three whole cycles and part of a fourth. Pulses come
  // every 900 steps from step 450 on, and the one at step 2250 falls inside the exploded stretch.
  for (int step = 0; step < 120 * 60; ++step) {
    if (step % 900 == 450) machine.pulse();
    if (step == 2000) machine.exploded = true;
    if (step == 3000) machine.exploded = false;
    machine.step();
    for (const Part& part : machine.parts) {
      // Checked after every single step, so a brief dip through the floor cannot hide between
      // samples.
      ASSERT_GE(part.pose.center.y, 0.11f) << "step " << step;
      ASSERT_TRUE(std::isfinite(part.pose.center.length())) << "step " << step;
    }
  }
}

TEST(ClockworkMachine, WithScatterPlacesPartsOnTheirPoses) {
  struct Case {
    float scatter;
    bool moves;
    float stored;
  };
  // The cases cover no scatter, a scatter too small to move anything but still stored, and a large
  // one. For 3.0 the stored pulse amount is capped at 1.5, while the displacement uses the full
  // value.
  for (const Case c : {Case{0.0f, false, 0.0f}, Case{0.001f, false, 0.001f}, Case{3.0f, true, 1.5f}}) {
    SCOPED_TRACE(c.scatter);
    const Machine machine = Machine::with_scatter(4, 2.5, c.scatter);
    const std::vector<Pose> poses = solve_poses(1, 2.5f);
    // Form 4 was asked for and wraps around the three forms to 1, which is why the poses above are
    // solved for form 1.
    EXPECT_EQ(machine.form, 1u);
    EXPECT_EQ(machine.cycle, 7.0);
    EXPECT_EQ(machine.time, 2.5);
    EXPECT_FALSE(machine.auto_cycle);
    EXPECT_EQ(machine.pulse_amount, c.stored);
    for (std::size_t i = 0; i < kPartCount; ++i) {
      const Part& part = machine.parts[i];
      EXPECT_EQ(part.pose.axis, poses[i].axis);
      EXPECT_EQ(part.pose.size, poses[i].size);
      if (part.spins) {
        // The starting phase lies within one turn, with the full turn itself excluded.
        EXPECT_GE(part.phase, 0.0f);
        EXPECT_LT(part.phase, 2.0f * 3.1415927f);
      }
      if (!c.moves) {
        // Exact equality is intended: without displacement the centre is the solved pose itself,
        // with no rounding on the way.
        EXPECT_EQ(part.pose.center, poses[i].center);
        continue;
      }
      // The full 3.0 pushes every part at least 0.45 · 3 away from (0, −0.25, 0).
      const Vec3 pivot{0, -0.25f, 0};
      const float before = (poses[i].center - pivot).length();
      const float after = (part.pose.center - pivot).length();
      // The factor 0.9 leaves a tenth of slack, so each part must gain more than 1.215 where the
      // push is at least 1.35.
      EXPECT_GT(after - before, 0.45f * 3.0f * 0.9f) << "part " << i;
    }
  }
}

TEST(ClockworkMachine, PosesOfEveryFormAreFiniteWithUnitAxes) {
  for (std::size_t form = 0; form < kFormCount; ++form) {
    for (const float t : {0.0f, 3.3f, 100.0f}) {
      for (const Pose& pose : solve_poses(form, t)) {
        EXPECT_TRUE(std::isfinite(pose.center.length()));
        // Covers every form at an early, a middle and a late time, since an axis that drifts from
        // unit length would distort the part drawn along it.
        EXPECT_NEAR(pose.axis.length(), 1.0f, 1e-5f);
      }
    }
  }
  // The walker's feet touch down on the gait's lower half.
  const std::vector<Pose> walker = solve_poses(0, 0.0f);
  EXPECT_NEAR(walker[12 + 6].center.y, 0.17f, 1e-6f);
}

}  // namespace
}  // namespace vantok::playground::clockwork
