#pragma once
// The pet's behaviour machine: which action the whale performs, where it is
// in cells, and what it does next. It steps ten times a second.
//
// Positions are cells: x is the whale's left column, 0-based, 0..max_x; lift
// counts rows above its lowest row max_y. Targets are 1-based cells.

#include <cstdint>
#include <optional>
#include <set>

#include "wavelorn_pet/animation/pet_action.hpp"
#include "wavelorn_pet/options.hpp"

namespace vantok::playground::wavelorn_pet {

// A 1-based terminal cell.
struct PetCell {
  std::uint16_t col = 0;
  std::uint16_t row = 0;
  friend bool operator==(const PetCell&, const PetCell&) = default;
};

struct PetAnimation {
  // The screen one update steps on: the whale's last column and lowest row,
  // and its size in cells.
  struct Screen {
    std::uint16_t max_x = 0;
    std::uint16_t max_y = 0;
    std::uint16_t whale_columns = 0;
    std::uint16_t whale_rows = 0;
  };

  // Chase and forage states.
  static constexpr std::uint16_t kIdle = 0;
  static constexpr std::uint16_t kActive = 1;  // chasing the pointer / a forage target set
  static constexpr std::uint16_t kDisabled = 2;
  // Treat states.
  static constexpr std::uint8_t kTreatFollowing = 0;
  static constexpr std::uint8_t kTreatDragged = 1;
  static constexpr std::uint8_t kTreatDropped = 2;
  static constexpr std::uint8_t kNoTreat = 255;

  std::optional<std::uint64_t> last_tick;
  std::optional<Screen> last_screen;
  std::uint32_t chase_dice = 0;  // the random state the chase odds are drawn from
  std::uint16_t chase_state = kIdle;
  std::uint16_t chase_col = 0;
  std::uint16_t chase_row = 0;
  std::uint32_t action_dice = 0;  // the random state durations and idle variants are drawn from
  bool dragged = false;  // the pointer holds the whale
  std::uint16_t drag_col = 0;  // 1-based cell of the dragged whale's top-left
  std::uint16_t drag_row = 0;
  std::uint16_t forage_state = kIdle;
  std::uint16_t forage_col = 0;
  std::uint16_t forage_row = 0;
  std::uint16_t forage_age = 0;       // steps since the last meal, saturating
  std::uint16_t forage_cooldown = 0;  // steps before the next bite may start
  std::uint16_t treat_col = 0;
  std::uint16_t treat_row = 0;
  std::uint8_t treat_state = kNoTreat;
  std::uint16_t counter = 0;     // steps in the current action
  std::uint16_t idle_steps = 0;  // steps of `Bob` or `Leap` since the last nap
  std::uint16_t glance_cooldown = 0;
  std::uint16_t startle_cooldown = 0;
  std::uint16_t x = 0;
  std::uint16_t lift = 0;
  std::uint8_t still = 0;
  std::uint8_t busy = 0;
  bool facing_left = false;  // mirrored
  std::uint8_t drift = 0;     // the last step was a `Bob` drift step
  PetAction action = PetAction::Rest;
  std::uint8_t phase = 0;  // `Bob` phase 0..11

  static PetAnimation create(std::uint32_t seed, const std::set<PetFeature>& features);

  // Both generators step this way.
  static std::uint32_t next_random(std::uint32_t state) { return state * 1664525U + 1013904223U; }

  // Advances to the tick (10 per second); returns the forage bite started
  // during this update.
  std::optional<PetCell> update(std::uint64_t tick, std::uint16_t max_x, std::uint16_t max_y,
                                std::uint16_t whale_columns, std::uint16_t whale_rows);

  // While the whale rests or naps: the first tick after the last update
  // whose step changes the action, the whale as drawn (frame, facing, place,
  // lift) or a target, at most as far as one update steps. None while it
  // does anything else, or before its first update.
  std::optional<std::uint64_t> next_change() const;
  // Runs the steps due by `tick` that change nothing, on the last update's
  // screen, while the whale rests: an event then meets the behaviour of its
  // own moment, however long nothing was drawn.
  void catch_up(std::uint64_t tick);

  void start(PetAction next);
  void start_busy(PetAction next);

  // The frame of the current action at its counter.
  std::uint8_t frame() const;
  // Whole rows the current gesture lifts the whale at its counter.
  std::uint16_t pose_offset() const;
  // Fractional rows of lift at the counter plus the sub-step phase (0..1),
  // limited by the rows above the whale; none when nothing lifts.
  std::optional<double> pose_lift(double sub_step, std::uint32_t room) const;

 private:
  enum class Target { Treat, Forage, Pointer };
  // Resting or napping, not dragged.
  bool resting() const;
  struct Place;

  void step(const Place& place, std::optional<PetCell>& bite);
  void progress(const Place& place, bool reacting);
  void go_to(const Place& place, Target target, PetCell cell, std::optional<PetCell>& bite);
};

// The gesture `Pet::react` starts for a reaction kind: editing 0, running 1,
// done 2, failed 3, interrupted 4, not found 5.
enum class ReactionKind : std::uint8_t { Editing = 0, Running, Done, Failed, Interrupted, NotFound };
PetAction reaction_gesture(ReactionKind kind);

}  // namespace vantok::playground::wavelorn_pet
