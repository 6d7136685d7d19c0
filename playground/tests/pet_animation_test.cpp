// The pet's behaviour machine, driven one tick (one step) at a time.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "wavelorn_pet/animation/pet_animation.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// A 57 x 23 terminal for a 6 x 3-cell whale.
constexpr std::uint16_t kMaxX = 50;
// The whale's left column x runs from 0 to kMaxX, and lift counts rows up from the bottom, so the
// top row is kMaxY - lift. With these sizes 50 + 6 + 1 = 57 columns and 20 + 3 = 23 rows.
constexpr std::uint16_t kMaxY = 20;
constexpr std::uint16_t kWc = 6;
constexpr std::uint16_t kHr = 3;

const std::set<PetFeature> kAll = {PetFeature::Roam,   PetFeature::Mouse, PetFeature::Speech, PetFeature::CommandReactions,
                                   PetFeature::Typing, PetFeature::Bell,  PetFeature::Forage};

// Keeps the machine and its clock together. The constructor spends the first update, which only
// places the whale and records the tick, so that a later step() advances the clock by one and runs
// exactly one step. Calling animation.update with the unchanged tick runs none.
struct Machine {
  PetAnimation animation;
  std::uint64_t tick = 100;

  explicit Machine(const std::set<PetFeature>& features, std::uint32_t seed = 7)
      : animation(PetAnimation::create(seed, features)) {
    EXPECT_EQ(animation.update(tick, kMaxX, kMaxY, kWc, kHr), std::nullopt);  // places only
  }
  std::optional<PetCell> step() { return animation.update(++tick, kMaxX, kMaxY, kWc, kHr); }
};

TEST(PetAnimation, CreateFollowsTheFeatures) {
  const PetAnimation all = PetAnimation::create(42, kAll);
  EXPECT_EQ(all.chase_dice, 42u);
  EXPECT_EQ(all.action_dice, 42u);
  EXPECT_EQ(all.chase_state, PetAnimation::kIdle);
  EXPECT_EQ(all.forage_state, PetAnimation::kIdle);
  EXPECT_EQ(all.still, 0);
  EXPECT_EQ(all.action, PetAction::Rest);
  EXPECT_EQ(all.treat_state, PetAnimation::kNoTreat);
  EXPECT_EQ(all.last_tick, std::nullopt);
  const PetAnimation no_roam = PetAnimation::create(42, {PetFeature::Mouse});
  EXPECT_EQ(no_roam.chase_state, PetAnimation::kDisabled);
  EXPECT_EQ(no_roam.forage_state, PetAnimation::kDisabled);
  EXPECT_EQ(no_roam.still, 1);
  // Roam without Mouse gives no chase, and neither does Mouse without Roam above; the full set
  // does.
  EXPECT_EQ(PetAnimation::create(1, {PetFeature::Roam}).chase_state, PetAnimation::kDisabled);
  EXPECT_EQ(PetAnimation::next_random(0), 1013904223u);
  EXPECT_EQ(PetAnimation::next_random(1), 1015568748u);
  EXPECT_EQ(PetAnimation::next_random(0xFFFFFFFFu), 1012239698u);  // wraps modulo 2^32
}

TEST(PetAnimation, FirstUpdateOnlyPlacesTheWhale) {
  PetAnimation animation = PetAnimation::create(3, kAll);
  // The placing update overwrites this value, so a position set by a test has to come after it.
  animation.x = 7;
  EXPECT_EQ(animation.update(40, kMaxX, kMaxY, kWc, kHr), std::nullopt);
  EXPECT_EQ(animation.x, kMaxX);  // bottom-right
  EXPECT_EQ(animation.lift, 0);
  EXPECT_EQ(animation.counter, 0);
  EXPECT_EQ(animation.last_tick, 40u);
  animation.update(40, kMaxX, kMaxY, kWc, kHr);  // no time passed
  EXPECT_EQ(animation.counter, 0);
  animation.update(41, kMaxX, kMaxY, kWc, kHr);
  EXPECT_EQ(animation.counter, 1);
}

TEST(PetAnimation, AtMost128StepsPerUpdate) {
  Machine m(kAll);
  m.animation.glance_cooldown = 1000;
  m.animation.startle_cooldown = 60;
  // 1000 ticks have passed but only 128 steps run: the glance cooldown falls from 1000 to 872, and
  // the startle cooldown stops at 0 instead of wrapping below it.
  m.animation.update(m.tick + 1000, kMaxX, kMaxY, kWc, kHr);
  EXPECT_EQ(m.animation.glance_cooldown, 1000 - 128);
  EXPECT_EQ(m.animation.startle_cooldown, 0);  // saturates
}

TEST(PetAnimation, RoamOffStaysPinnedRestingAndGesturesInPlace) {
  Machine m({PetFeature::Mouse, PetFeature::CommandReactions});
  // The first step has to bring this back to 0, since a whale that may not roam is pinned to the
  // bottom right corner. It also picks no idle variants, so Rest is the only action seen.
  m.animation.lift = 5;
  std::set<PetAction> seen;
  for (int i = 0; i < 2000; ++i) {
    m.step();
    seen.insert(m.animation.action);
    ASSERT_EQ(m.animation.x, kMaxX);
    ASSERT_EQ(m.animation.lift, 0);
  }
  EXPECT_EQ(seen, std::set<PetAction>{PetAction::Rest});
  m.animation.start(PetAction::Hearts);
  for (int i = 0; i < 20; ++i) {
    m.step();
    ASSERT_EQ(m.animation.x, kMaxX);
    ASSERT_EQ(m.animation.lift, 0);
  }
  EXPECT_EQ(m.animation.action, PetAction::Rest);
  m.animation.start(PetAction::Leap);  // lifts nothing while pinned
  for (int i = 0; i < 20; ++i) m.step();
  EXPECT_EQ(m.animation.pose_lift(0.5, kMaxY), std::nullopt);
  EXPECT_EQ(m.animation.x, kMaxX);
}

TEST(PetAnimation, PointerAboveIsReachedByDivingAndSwimming) {
  Machine m(kAll);
  ASSERT_EQ(m.animation.x, kMaxX);
  // Goal: x = 44 - 1 - 3 = 40; top = 20 - 1 - 2 = 17, so a lift of 3.
  m.animation.chase_state = PetAnimation::kActive;
  m.animation.chase_col = 44;
  m.animation.chase_row = 20;
  const std::vector<int> dive_frames = {43, 35, 34, 33, 30};
  // The dive takes five steps in place, with the counter going from 0 to 4; the sideways movement
  // starts on the sixth step.
  for (int i = 0; i < 5; ++i) {
    m.step();
    EXPECT_EQ(m.animation.action, PetAction::Dive) << i;
    EXPECT_EQ(m.animation.counter, i);
    EXPECT_EQ(m.animation.frame(), dive_frames[i]);
    EXPECT_EQ(m.animation.x, kMaxX);
  }
  struct Swum {
    std::uint16_t x, lift;
  };
  // A swim step covers two columns and at most one row: x goes 48, 46, 44, 42 while lift climbs to
  // its goal of 3 and then holds. The fifth stride reaches 40 and starts Arrive in the same step.
  for (const Swum s : {Swum{48, 1}, {46, 2}, {44, 3}, {42, 3}}) {
    m.step();
    EXPECT_EQ(m.animation.action, PetAction::Swim);
    EXPECT_EQ(m.animation.x, s.x);
    EXPECT_EQ(m.animation.lift, s.lift);
    EXPECT_TRUE(m.animation.facing_left);
  }
  m.step();
  EXPECT_EQ(m.animation.x, 40);
  EXPECT_EQ(m.animation.action, PetAction::Arrive);
  EXPECT_EQ(m.animation.busy, 1);
  EXPECT_EQ(m.animation.counter, 0);
  EXPECT_EQ(m.animation.chase_state, PetAnimation::kIdle);
  // To the right it faces right.
  m.animation = PetAnimation::create(7, kAll);
  m.animation.update(m.tick, kMaxX, kMaxY, kWc, kHr);
  m.animation.x = 10;
  m.animation.chase_state = PetAnimation::kActive;
  m.animation.chase_col = 30;
  m.animation.chase_row = 23;
  // The goal is x = 30 - 1 - 3 = 26 at lift 0. Five dive steps and one swim step bring x from 10
  // to 12.
  for (int i = 0; i < 6; ++i) m.step();
  EXPECT_EQ(m.animation.x, 12);
  EXPECT_FALSE(m.animation.facing_left);
}

TEST(PetAnimation, SwimCutShortSurfaces) {
  Machine m(kAll);
  m.animation.chase_state = PetAnimation::kActive;
  m.animation.chase_col = 10;
  m.animation.chase_row = 23;
  // Five dive steps and two swim steps leave x at 46, still far from the goal of 10 - 1 - 3 = 6,
  // so the swim is under way when the chase is withdrawn.
  for (int i = 0; i < 7; ++i) m.step();
  ASSERT_EQ(m.animation.action, PetAction::Swim);
  m.animation.chase_state = PetAnimation::kIdle;  // the pointer came near
  m.step();
  EXPECT_EQ(m.animation.action, PetAction::Surface);
  EXPECT_EQ(m.animation.busy, 1);
}

// Roam off keeps the whale still, so its bites come exactly when allowed.
TEST(PetAnimation, ForageBitesAfter30StepsThenCoolsDownFor120) {
  Machine m({PetFeature::Forage});
  // Pointer cells count from 1 while x counts from 0, so the pinned whale covers columns 51 to 56
  // and rows 21 to 23. This is column 54, row 22.
  const PetCell inside{kMaxX + 1 + kWc / 2, kMaxY + 2};
  const auto aim = [&] {
    m.animation.forage_state = PetAnimation::kActive;
    m.animation.forage_col = inside.col;
    m.animation.forage_row = inside.row;
  };
  aim();
  std::vector<int> bites;
  for (int i = 1; i <= 400; ++i) {
    if (const auto bite = m.step()) {
      EXPECT_EQ(*bite, inside);
      EXPECT_EQ(m.animation.action, PetAction::Bite);
      EXPECT_EQ(m.animation.forage_cooldown, 120);
      EXPECT_EQ(m.animation.forage_state, PetAnimation::kIdle);
      bites.push_back(i);
      // The bite set forage_state back to idle, so without a new aim there would be no second
      // bite.
      aim();
    }
  }
  ASSERT_GE(bites.size(), 3u);
  EXPECT_EQ(bites[0], 30);
  // 30 + 120 = 150: the 30 steps of waiting run during the cooldown. Counted one after the other,
  // they would put the second bite at step 180.
  EXPECT_EQ(bites[1], 150);
  EXPECT_EQ(bites[2], 270);
  // A target outside the pinned whale is never bitten.
  Machine away({PetFeature::Forage});
  away.animation.forage_state = PetAnimation::kActive;
  away.animation.forage_col = 5;
  away.animation.forage_row = 22;
  for (int i = 0; i < 200; ++i) ASSERT_EQ(away.step(), std::nullopt);
}

TEST(PetAnimation, ForageBiteIsFollowedByABurp) {
  Machine m({PetFeature::Forage});
  m.animation.forage_state = PetAnimation::kActive;
  m.animation.forage_col = kMaxX + 2;
  m.animation.forage_row = kMaxY + 1;
  for (int i = 0; i < 30; ++i) m.step();
  ASSERT_EQ(m.animation.action, PetAction::Bite);
  // The bite lasts 28 steps and the burp that follows it 14, after which the whale rests again.
  for (int i = 0; i < 28; ++i) m.step();
  EXPECT_EQ(m.animation.action, PetAction::Burp);
  EXPECT_EQ(m.animation.busy, 1);
  EXPECT_EQ(m.animation.forage_age, 0);
  for (int i = 0; i < 14; ++i) m.step();
  EXPECT_EQ(m.animation.action, PetAction::Rest);
}

TEST(PetAnimation, FarTreatIsWalkedToEatenAndBurped) {
  Machine m({PetFeature::Roam, PetFeature::Mouse});
  // Goal x = 14 - 1 - 3 = 10 at the bottom row.
  m.animation.treat_state = PetAnimation::kTreatDropped;
  m.animation.treat_col = 14;
  m.animation.treat_row = 23;
  // The whale walks one column per step in the Bob action, from 50 to 10 in 40 steps. The loop
  // covers the first 39, down to x = 11; the step after it arrives and starts eating at once, with
  // no separate arrival step.
  for (std::uint16_t x = kMaxX - 1; x > 10; --x) {
    m.step();
    ASSERT_EQ(m.animation.action, PetAction::Bob);
    ASSERT_EQ(m.animation.x, x);
    ASSERT_TRUE(m.animation.facing_left);
    ASSERT_EQ(m.animation.treat_state, PetAnimation::kTreatDropped);
  }
  m.step();
  EXPECT_EQ(m.animation.x, 10);
  EXPECT_EQ(m.animation.action, PetAction::EatTreat);
  EXPECT_EQ(m.animation.busy, 1);
  EXPECT_EQ(m.animation.treat_state, PetAnimation::kNoTreat);
  for (int i = 0; i < 16; ++i) m.step();
  EXPECT_EQ(m.animation.action, PetAction::Burp);
  for (int i = 0; i < 14; ++i) m.step();
  EXPECT_EQ(m.animation.action, PetAction::Rest);
  EXPECT_EQ(m.animation.x, 10);
}

TEST(PetAnimation, TreatsAndTargetsOffTheScreenAreDropped) {
  struct Case {
    // The limits differ at the right edge: a chase target in column 57 is kept, but a treat there
    // is dropped. Rows 0 and 24 are off the screen for both.
    std::uint16_t col, row;
    bool kept_treat, kept_chase;
  };
  // cols = 6 + 50 + 1 = 57, rows = 3 + 20 = 23.
  for (const Case c : {Case{0, 5, false, false}, {56, 23, true, true}, {57, 5, false, true}, {58, 5, false, false},
                       {5, 0, false, false}, {5, 24, false, false}}) {
    Machine m(kAll);
    m.animation.busy = 1;  // keeps it from moving
    m.animation.treat_state = PetAnimation::kTreatDropped;
    m.animation.treat_col = c.col;
    m.animation.treat_row = c.row;
    m.animation.chase_state = PetAnimation::kActive;
    m.animation.chase_col = c.col;
    m.animation.chase_row = c.row;
    // The tick has not moved, so no step runs; targets off the screen are dropped even when no
    // time has passed.
    m.animation.update(m.tick, kMaxX, kMaxY, kWc, kHr);
    EXPECT_EQ(m.animation.treat_state != PetAnimation::kNoTreat, c.kept_treat) << c.col << "," << c.row;
    EXPECT_EQ(m.animation.chase_state == PetAnimation::kActive, c.kept_chase) << c.col << "," << c.row;
  }
}

TEST(PetAnimation, HeldWhaleFollowsTheDrag) {
  Machine m(kAll);
  m.animation.dragged = true;
  m.animation.drag_col = 17;
  m.animation.drag_row = 4;
  m.step();
  // Column 17 counted from 1 is x = 16. Row 4 is top row 3, which gives a lift of 20 - 3 = 17. The
  // far drag to 200, 200 below is clamped to the corner.
  EXPECT_EQ(m.animation.x, 16);
  EXPECT_EQ(m.animation.lift, kMaxY - 3);
  m.animation.drag_col = 200;
  m.animation.drag_row = 200;
  m.step();
  EXPECT_EQ(m.animation.x, kMaxX);
  EXPECT_EQ(m.animation.lift, 0);
}

TEST(PetAnimation, IdleCycleRestVariantRestAndNapAfterLongIdling) {
  Machine m({PetFeature::Roam}, 12345);
  const std::set<PetAction> variants = {PetAction::Bob, PetAction::LookUp, PetAction::Leap, PetAction::Cheer,
                                        PetAction::Bubbles};
  PetAction previous = m.animation.action;
  int naps = 0;
  for (int i = 0; i < 20000; ++i) {
    m.step();
    const PetAction now = m.animation.action;
    ASSERT_LE(m.animation.x, kMaxX);
    // Only changes of action are judged: a nap needs more than 159 idle steps, a rest otherwise
    // ends in one of the variants, and a variant or a nap leads back to Rest.
    if (now == previous) continue;
    if (now == PetAction::Nap) {
      ++naps;
      EXPECT_GT(m.animation.idle_steps, 159);
    } else if (previous == PetAction::Rest) {
      EXPECT_TRUE(variants.contains(now)) << static_cast<int>(now);
    } else {
      EXPECT_EQ(now, PetAction::Rest) << "after " << static_cast<int>(previous);
      if (previous == PetAction::Nap) {
        EXPECT_EQ(m.animation.idle_steps, 0);
      }
    }
    previous = now;
  }
  // Makes sure the nap checks in the loop were really reached.
  EXPECT_GT(naps, 2);
}

TEST(PetAnimation, RestEndsInTheVariantTheGeneratorPicks) {
  // After action_dice advances from seed s, (action_dice / 65536) mod 5 picks the variant.
  const std::vector<PetAction> order = {PetAction::Bob, PetAction::LookUp, PetAction::Leap, PetAction::Cheer,
                                        PetAction::Bubbles};
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    Machine m({PetFeature::Roam}, seed);
    // A rest lasts 70 + action_dice % 81 steps, so 70 to 150. Starting the counter one short makes
    // the next step end the rest; for seed 0 it starts at 69.
    m.animation.counter = static_cast<std::uint16_t>(70 + seed % 81 - 1);
    m.step();
    const std::uint32_t next = seed * 1664525u + 1013904223u;
    EXPECT_EQ(m.animation.action_dice, next);
    // For seed 0 the next value is 1013904223; divided by 65536 that is 15470, and 15470 mod 5 = 0
    // picks Bob. Seed 1 gives 15496, remainder 1, so LookUp.
    EXPECT_EQ(m.animation.action, order[(next / 65536) % 5]) << seed;
    EXPECT_EQ(m.animation.counter, 0);
  }
}

TEST(PetAnimation, BobDriftsEverySecondStepAndTurnsAtTheEdge) {
  Machine m({PetFeature::Roam});
  m.animation.action = PetAction::Bob;
  // One column from the left edge: the second step reaches 0, and the fourth turns the whale round
  // and moves it to 1 in the same step.
  m.animation.x = 1;
  m.animation.facing_left = true;
  std::vector<int> xs, drifts;
  for (int i = 0; i < 6; ++i) {
    m.step();
    xs.push_back(m.animation.x);
    drifts.push_back(m.animation.drift);
  }
  // Counter 0 before the first step: no move; then 1 (odd): move; ...
  EXPECT_EQ(xs, (std::vector<int>{1, 0, 0, 1, 1, 2}));
  EXPECT_EQ(drifts, (std::vector<int>{0, 1, 0, 1, 0, 1}));
  EXPECT_FALSE(m.animation.facing_left);
  EXPECT_EQ(m.animation.idle_steps, 6);
}

TEST(PetAnimation, StartKeepsTheHeightOfTheCutGesture) {
  PetAnimation animation = PetAnimation::create(8, kAll);  // action_dice mod 9 = 8
  animation.action = PetAction::Leap;
  animation.counter = 19;
  animation.lift = 2;
  animation.chase_state = PetAnimation::kActive;
  animation.busy = 1;
  animation.start(PetAction::Hearts);
  // start adds the height of the interrupted leap to lift, which goes from 2 to 15, so that the
  // new gesture begins where the whale was and not at the old lift.
  EXPECT_EQ(animation.lift, 15);
  EXPECT_EQ(animation.action, PetAction::Hearts);
  EXPECT_EQ(animation.counter, 0);
  EXPECT_EQ(animation.busy, 0);
  EXPECT_EQ(animation.chase_state, PetAnimation::kIdle);
  animation.start_busy(PetAction::Nap);
  EXPECT_EQ(animation.busy, 1);
  EXPECT_EQ(animation.lift, 15);
  // start turns an active chase idle but must leave a disabled one alone, or a whale made without
  // the chase would gain it.
  animation.chase_state = PetAnimation::kDisabled;
  animation.start(PetAction::Rest);
  EXPECT_EQ(animation.chase_state, PetAnimation::kDisabled);
}

TEST(PetAnimation, FreeGesturesSinkBackToTheBottom) {
  Machine m({PetFeature::Roam});
  m.animation.action = PetAction::LookUp;
  m.animation.lift = 3;
  // One row per step, and the repeated 0 checks that the unsigned lift stops there and does not
  // wrap.
  for (const std::uint16_t lift : {2, 1, 0, 0}) {
    m.step();
    EXPECT_EQ(m.animation.lift, lift);
  }
  m.animation.action = PetAction::Rest;  // resting does not sink
  // With the counter at 0 the rest is far from its end, so this step cannot move on to a gesture
  // that sinks.
  m.animation.counter = 0;
  m.animation.lift = 3;
  m.step();
  EXPECT_EQ(m.animation.lift, 3);
}

TEST(PetAnimation, ReactionGestures) {
  const std::vector<std::pair<ReactionKind, PetAction>> table = {
      {ReactionKind::Editing, PetAction::LookUp}, {ReactionKind::Running, PetAction::Bob},
      {ReactionKind::Done, PetAction::Hearts},    {ReactionKind::Failed, PetAction::Startle},
      {ReactionKind::Interrupted, PetAction::Rest}, {ReactionKind::NotFound, PetAction::Puzzled}};
  for (const auto& [kind, gesture] : table) EXPECT_EQ(reaction_gesture(kind), gesture);
}

TEST(PetAnimation, StartleCooldownRunsOutAfter60Steps) {
  Machine m(kAll);
  m.animation.startle_cooldown = 60;
  for (int i = 0; i < 59; ++i) m.step();
  // Checking 1 after 59 steps and 0 after the next fixes the length at exactly 60.
  EXPECT_EQ(m.animation.startle_cooldown, 1);
  m.step();
  EXPECT_EQ(m.animation.startle_cooldown, 0);
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
