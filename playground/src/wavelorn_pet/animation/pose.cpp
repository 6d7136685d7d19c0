// The frame and the lift curves of the current action.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "wavelorn_pet/animation/frame_table.hpp"
#include "wavelorn_pet/animation/pet_animation.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// A lift: amplitude times shape.
struct Lift {
  double amplitude;
  double shape;
};

// A parabola that is 0 at u = 0 and u = 1 and peaks at 1 when u = 0.5.
double hop(double u) { return 4.0 * u * (1.0 - u); }

// The lift of a lifting action at action time t (and `Bob` phase p).
std::optional<Lift> lift_curve(PetAction action, std::uint32_t action_dice, double t, double p) {
  switch (action) {
    case PetAction::Bob: return Lift{1.0, (1.0 - std::cos(2.0 * std::numbers::pi * p / 12.0)) / 2.0};
    // The hop spans counters 2 to 14 and the clamp gives no lift outside them; at 8, u is 0.5 and
    // the lift is 3 rows.
    case PetAction::Cheer: return Lift{3.0, hop(std::clamp((t / 16.0 - 0.125) / 0.75, 0.0, 1.0))};
    case PetAction::Leap:
      // The dice set a height of 5 to 13 rows; `min` holds the sine at its end from counter 39 on.
      return Lift{5.0 + action_dice % 9, std::max(std::sin(std::numbers::pi * std::min(t / 39.0, 1.0)), 0.0)};
    case PetAction::Startle: return Lift{5.0, hop(std::clamp((t / 12.0) / 0.8333333, 0.0, 1.0))};
    default: return std::nullopt;
  }
}

}  // namespace

std::uint8_t PetAnimation::frame() const {
  const std::uint32_t t = action == PetAction::Rest ? counter + action_dice % 21 : counter;
  return table_frame(frame_table(action, action_dice, facing_left), t);
}

std::uint16_t PetAnimation::pose_offset() const {
  if (still != 0 || dragged) return 0;
  const auto lift = lift_curve(action, action_dice, counter, phase);
  if (!lift) return 0;
  const double rows = std::round(std::min(lift->amplitude, 65535.0) * lift->shape);
  return static_cast<std::uint16_t>(std::clamp(rows, 0.0, 65535.0));
}

std::optional<double> PetAnimation::pose_lift(double sub_step, std::uint32_t room) const {
  if (room == 0 || still != 0 || dragged) return std::nullopt;
  // `Bob` at phase 11 plus a sub-step of 1 completes the cosine's turn, so it meets phase 0
  // without a jump.
  const auto lift = lift_curve(action, action_dice, counter + sub_step, phase + sub_step);
  if (!lift) return std::nullopt;
  // Capping the amplitude, not the product, scales the whole arc: with room 2, `Cheer` at counter
  // 5 gives 2 * 0.75 = 1.5 rows.
  return std::min(static_cast<double>(room), lift->amplitude) * lift->shape;
}

}  // namespace vantok::playground::wavelorn_pet
