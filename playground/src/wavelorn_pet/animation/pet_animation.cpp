/*
 * Simulates the whale's behaviour in discrete steps, one per elapsed tick up to a cap. update
 * drops targets that are off the screen, fixes the whale's place and runs step, which either lets
 * the current action play on in progress or moves toward a target in go_to. Arriving at a forage
 * cell passes that cell back through update to the caller. While the whale rests, next_change runs
 * a copy ahead to find the next visible change, and catch_up applies the quiet steps before it.
 */
#include "wavelorn_pet/animation/pet_animation.hpp"

#include <algorithm>
#include <array>
#include <tuple>

namespace vantok::playground::wavelorn_pet {
namespace {

// Bounds the work after a long gap; ticks beyond it are skipped, not made up later. It is also how
// far next_change looks ahead.
constexpr std::uint64_t kMaxSteps = 128;
constexpr std::uint16_t kBiteAge = 30;
constexpr std::uint16_t kMealCooldown = 120;

// These saturate at either end, so a long-running counter does not wrap and an expired cooldown
// stays at 0.
std::uint16_t up(std::uint16_t v) { return v == UINT16_MAX ? v : static_cast<std::uint16_t>(v + 1); }
std::uint16_t down(std::uint16_t v) { return v == 0 ? v : static_cast<std::uint16_t>(v - 1); }
std::uint16_t narrow(std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, UINT16_MAX)); }

// One column or row toward the goal, by at most step, never past it.
std::uint16_t toward(std::uint16_t from, std::uint16_t to, std::uint16_t step) {
  // The sum is computed as int, so it cannot wrap near 65535; from 5 toward 6 by 2 stops at 6.
  // Below, a negative difference loses to the goal in the same way.
  if (from < to) return static_cast<std::uint16_t>(std::min<int>(from + step, to));
  return static_cast<std::uint16_t>(std::max<int>(from - step, to));
}

// These hold off targets even when busy is 0, so the gesture plays to its end.
bool reacting_action(PetAction action) {
  return action == PetAction::Hearts || action == PetAction::Startle || action == PetAction::Puzzled;
}

}  // namespace

// The screen as one update sees it.
struct PetAnimation::Place {
  std::uint16_t max_x;
  std::uint16_t max_y;
  std::uint16_t whale_columns;
  std::uint16_t whale_rows;
  std::uint16_t top;
  bool pinned;  // dragged, or still

  // The whale's rect: a 1-based cell inside columns x.. and rows top.. of it.
  bool holds(std::uint16_t x, PetCell cell) const {
    // x and top are 0-based and cells 1-based: x = 10 with 8 columns holds columns 11 to 18.
    return x < cell.col && cell.col <= x + whale_columns && top < cell.row && cell.row <= top + whale_rows;
  }
};

PetAnimation PetAnimation::create(std::uint32_t seed, const std::set<PetFeature>& features) {
  PetAnimation a;
  a.chase_dice = seed;
  a.action_dice = seed;
  // Chasing needs both features, since a whale that may not roam could not follow the pointer.
  a.chase_state = features.contains(PetFeature::Roam) && features.contains(PetFeature::Mouse) ? kIdle : kDisabled;
  a.forage_state = features.contains(PetFeature::Forage) ? kIdle : kDisabled;
  a.still = features.contains(PetFeature::Roam) ? 0 : 1;
  return a;
}

void PetAnimation::start(PetAction next) {
  // Folds the old pose's offset into lift, before action and counter change, so the whale carries
  // on from the height it had.
  lift = static_cast<std::uint16_t>(std::min<std::uint32_t>(lift + pose_offset(), UINT16_MAX));
  busy = 0;
  phase = 0;
  action = next;
  counter = 0;
  // Drops a running chase but leaves a disabled one disabled.
  if (chase_state != kDisabled) chase_state = kIdle;
}

void PetAnimation::start_busy(PetAction next) {
  start(next);
  // Set after start, which clears it.
  busy = 1;
}

std::optional<PetCell> PetAnimation::update(std::uint64_t tick, std::uint16_t max_x, std::uint16_t max_y,
                                            std::uint16_t whale_columns, std::uint16_t whale_rows) {
  lift = std::min(lift, max_y);

  // Targets that left the screen are dropped.
  const std::uint32_t cols = std::uint32_t{whale_columns} + max_x + 1;
  // Summed in 32 bits, as two 16-bit values could overflow. With max_x 70 and 10 whale columns,
  // treats and forage cells may reach column 80 and the pointer 81.
  const std::uint32_t rows = std::uint32_t{whale_rows} + max_y;
  const auto off = [&](std::uint16_t col, std::uint16_t row, std::uint32_t last_col) {
    return col == 0 || col > last_col || row == 0 || row > rows;
  };
  if (treat_state != kNoTreat && off(treat_col, treat_row, cols - 1)) treat_state = kNoTreat;
  if (forage_state == kActive && off(forage_col, forage_row, cols - 1)) forage_state = kIdle;
  if (chase_state == kActive && off(chase_col, chase_row, cols)) chase_state = kIdle;

  Place place{max_x, max_y, whale_columns, whale_rows, max_y, false};
  // Dragging wins over standing still, and both pin the whale so that it does not travel to
  // targets.
  if (dragged) {
    x = std::min<std::uint16_t>(down(drag_col), max_x);
    place.top = std::min<std::uint16_t>(down(drag_row), max_y);
    // lift counts rows up from the bottom position: max_y 20 and top 5 give 15.
    lift = static_cast<std::uint16_t>(max_y - place.top);
    place.pinned = true;
  } else if (still != 0) {
    x = max_x;
    lift = 0;
    place.pinned = true;
  } else if (!last_tick) {
    x = max_x;
  } else {
    x = std::min(x, max_x);
  }

  const std::optional<std::uint64_t> before = last_tick;
  last_tick = tick;
  last_screen = Screen{max_x, max_y, whale_columns, whale_rows};
  // The first update only places the whale. A tick that repeats or goes back runs no steps but
  // becomes the new base.
  if (!before || tick <= *before) return std::nullopt;
  std::optional<PetCell> bite;
  for (std::uint64_t n = std::min(tick - *before, kMaxSteps); n > 0; --n) step(place, bite);
  return bite;
}

bool PetAnimation::resting() const { return (action == PetAction::Rest || action == PetAction::Nap) && !dragged; }

std::optional<std::uint64_t> PetAnimation::next_change() const {
  if (!last_tick || !last_screen || !resting()) return std::nullopt;
  // What a step can change that the pet draws or acts on: the whale's look
  // and place, and the targets it goes to (a bite starts as an action).
  const auto drawn = [](const PetAnimation& a) {
    // Counters and cooldowns are left out on purpose: they change on nearly every step and would
    // end the search at once.
    return std::tuple(a.action, a.frame(), a.facing_left, a.x, a.lift, a.drift, a.pose_offset(), a.chase_state,
                      a.treat_state, a.forage_state);
  };
  const auto now = drawn(*this);
  const Screen& s = *last_screen;
  // A copy, so looking ahead leaves the real state untouched.
  PetAnimation ahead = *this;
  for (std::uint64_t tick = *last_tick + 1; tick < *last_tick + kMaxSteps; ++tick) {
    if (ahead.update(tick, s.max_x, s.max_y, s.whale_columns, s.whale_rows) || drawn(ahead) != now) return tick;
  }
  // No change found: this is the tick to look again, not necessarily a change.
  return *last_tick + kMaxSteps;
}

void PetAnimation::catch_up(std::uint64_t tick) {
  const std::optional<std::uint64_t> change = next_change();
  if (!change) return;
  // The changing step itself is left to the pet's update, which draws it.
  const std::uint64_t quiet = std::min(tick, *change - 1);
  // With last tick 100, a change at 130 and tick 200, this runs to 129. At most 127 steps are
  // asked for, so the cap in update drops none.
  if (quiet > *last_tick) {
    (void)update(quiet, last_screen->max_x, last_screen->max_y, last_screen->whale_columns, last_screen->whale_rows);
  }
}

// Advances the counters first, then chooses what to do. A reaction or busy action finishes before
// anything else; after that a treat comes before the pointer, and the pointer before a forage
// bite.
void PetAnimation::step(const Place& place, std::optional<PetCell>& bite) {
  drift = 0;
  counter = up(counter);
  phase = action == PetAction::Bob ? static_cast<std::uint8_t>((phase + 1) % 12) : 0;
  glance_cooldown = down(glance_cooldown);
  startle_cooldown = down(startle_cooldown);

  const std::uint16_t chase = chase_state == kDisabled ? kIdle : chase_state;
  bool forage_ready = false;
  if (forage_state != kDisabled) {
    forage_age = up(forage_age);
    // Read before it is lowered, so a cooldown of 120 allows a bite on the 120th step after it was
    // set.
    const std::uint16_t cooldown = forage_cooldown;
    forage_cooldown = down(forage_cooldown);
    forage_ready = forage_state == kActive && forage_age >= kBiteAge && cooldown <= 1;
    // A pinned whale can eat only what already lies within its rect.
    if (place.pinned) forage_ready = forage_ready && place.holds(x, {forage_col, forage_row});
  }
  const bool bite_ready = chase == kIdle && forage_ready;
  const bool reacting = busy != 0 || reacting_action(action);

  bool treat = treat_state != kNoTreat;
  if (treat && place.pinned && !place.holds(x, {treat_col, treat_row})) treat = false;
  if (treat) {
    if (reacting) {
      progress(place, reacting);
    } else {
      go_to(place, Target::Treat, {treat_col, treat_row}, bite);
    }
  } else if (reacting || (chase == kIdle && !bite_ready)) {
    progress(place, reacting);
  } else if (bite_ready) {
    go_to(place, Target::Forage, {forage_col, forage_row}, bite);
  } else {
    go_to(place, Target::Pointer, {chase_col, chase_row}, bite);
  }
}

void PetAnimation::progress(const Place& place, bool reacting) {
  // Getting here in a swimming pose means there is no target to swim to now; surfacing is marked
  // busy so that it plays through.
  if (action == PetAction::Dive || action == PetAction::Swim) {
    start_busy(PetAction::Surface);  // the swim ended without arriving
    return;
  }
  const std::uint32_t duration = action_duration(action, action_dice);
  // One row per step. A resting whale keeps its height.
  if (busy == 0 && !place.pinned && !reacting && action != PetAction::Bite && action != PetAction::Rest) {
    lift = down(lift);  // sink back to the bottom
  }
  if (!place.pinned && (action == PetAction::Bob || action == PetAction::Leap)) {
    idle_steps = up(idle_steps);
    // counter is already 1 on an action's first step, so a bob moves on steps 2, 4, 6 and a leap
    // on every step.
    const bool moves = action == PetAction::Leap || (counter - 1) % 2 == 1;
    if (moves) {
      if (action == PetAction::Bob) drift = 1;
      // At an edge the whale turns and moves one column back in; with max_x 0 it stays at 0.
      if (x == 0) {
        facing_left = false;
        x = std::min<std::uint16_t>(1, place.max_x);
      } else if (x >= place.max_x) {
        facing_left = true;
        x = static_cast<std::uint16_t>(place.max_x - (place.max_x > 0 ? 1 : 0));
      } else {
        x = facing_left ? down(x) : std::min<std::uint16_t>(up(x), place.max_x);
      }
    }
  }
  if (counter < duration) return;

  busy = 0;
  counter = 0;
  const PetAction ended = action;
  if (ended == PetAction::Nap) {
    idle_steps = 0;
    action_dice = next_random(action_dice);
    action = PetAction::Rest;
  } else if (ended == PetAction::Bite || ended == PetAction::EatTreat) {
    // Restarts the wait of kBiteAge steps before another bite.
    if (forage_state != kDisabled) forage_age = 0;
    start_busy(PetAction::Burp);
  } else {
    static constexpr std::array kVariants = {PetAction::Bob, PetAction::LookUp, PetAction::Leap, PetAction::Cheer,
                                             PetAction::Bubbles};
    action_dice = next_random(action_dice);
    // Only unpinned bobs and leaps add to idle_steps, so a nap follows 160 such steps, and waking
    // clears the count.
    if (idle_steps > 159) {
      action = PetAction::Nap;
    } else if (ended != PetAction::Rest || still != 0) {
      action = PetAction::Rest;
    } else {
      // Uses the upper 16 bits: dice 458752 gives 7, and 7 % 5 = 2 picks Leap.
      action = kVariants[(action_dice / 65536) % kVariants.size()];
    }
  }
  phase = 0;
}

void PetAnimation::go_to(const Place& place, Target target, PetCell cell, std::optional<PetCell>& bite) {
  const std::uint16_t whale_rows = place.whale_rows;
  // Rows from the whale's top down to the target: for 16 rows, 8 for forage and 10 otherwise. The
  // lower bound of one extra row serves small whales: 4 rows give 3, which is also the limit.
  const std::uint16_t reach =
      target == Target::Forage
          ? whale_rows / 2
          : std::min<std::uint16_t>(
                static_cast<std::uint16_t>(whale_rows / 2 + whale_rows / 8 + (whale_rows / 8 == 0 ? 1 : 0)),
                down(whale_rows));
  // Centres the whale on the cell: column 40 with 10 whale columns gives 34, held within 0 to
  // max_x.
  std::uint16_t goal_x = narrow(
      std::min<std::int64_t>(std::max<std::int64_t>(cell.col - 1 - place.whale_columns / 2, 0), place.max_x));
  const std::int64_t goal_top = std::max<std::int64_t>(cell.row - 1 - reach, 0);
  std::uint16_t goal_lift = narrow(place.max_y - goal_top);
  // Its own place becomes the goal, so it counts as arrived without moving.
  if (place.pinned) {
    goal_x = x;
    goal_lift = lift;
  }
  if (x != goal_x) facing_left = x > goal_x;

  std::uint16_t stride = 1;
  if (target == Target::Pointer) {
    stride = 2;  // in whale form
    if (action == PetAction::Dive) {
      // Finishes the dive on the spot; the swim then starts moving in this same step.
      if (counter < 5) return;
      action = PetAction::Swim;
      counter = 0;
    } else if (action != PetAction::Swim) {
      // The dive starts from the height the old pose was shown at.
      lift = std::min<std::uint16_t>(narrow(std::int64_t{lift} + pose_offset()), place.max_y);
      action = PetAction::Dive;
      counter = 0;
      return;
    }
  }
  x = toward(x, goal_x, stride);
  lift = toward(lift, goal_lift, 1);

  // Still on the way: the counter wraps at the pose's cycle so the animation loops instead of
  // running out.
  if (x != goal_x || lift != goal_lift) {
    if (target == Target::Pointer) {
      action = PetAction::Swim;
      counter %= 6;
    } else {
      action = PetAction::Bob;
      counter %= 16;
    }
    return;
  }
  // Arriving at any target also ends a chase.
  if (chase_state != kDisabled) chase_state = kIdle;
  counter = 0;
  switch (target) {
    case Target::Treat:
      treat_state = kNoTreat;
      if (forage_state != kDisabled) {
        forage_age = 0;
        // A treat delays the next forage bite just as a bite does.
        forage_cooldown = kMealCooldown;
      }
      busy = 1;
      action = PetAction::EatTreat;
      break;
    case Target::Forage:
      forage_age = 0;
      forage_cooldown = kMealCooldown;
      forage_state = kIdle;
      // busy is not set here, so a treat or a new chase can still cut the bite short.
      action = PetAction::Bite;
      bite = PetCell{forage_col, forage_row};
      break;
    case Target::Pointer:
      busy = 1;
      action = PetAction::Arrive;
      break;
  }
}

// Hearts, Startle and Puzzled are the gestures that reacting_action protects from targets; the
// others give way unless started as busy. A value outside the enum falls back to Rest.
PetAction reaction_gesture(ReactionKind kind) {
  switch (kind) {
    case ReactionKind::Editing: return PetAction::LookUp;
    case ReactionKind::Running: return PetAction::Bob;
    case ReactionKind::Done: return PetAction::Hearts;
    case ReactionKind::Failed: return PetAction::Startle;
    case ReactionKind::Interrupted: return PetAction::Rest;
    case ReactionKind::NotFound: return PetAction::Puzzled;
  }
  return PetAction::Rest;
}

}  // namespace vantok::playground::wavelorn_pet
