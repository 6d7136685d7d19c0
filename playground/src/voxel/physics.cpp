// The player's frame step: looking, walking with step-up, gravity and flight,
// in four sub-steps so a fast frame cannot tunnel through a block.

#include <algorithm>
#include <cmath>

#include "voxel/world.hpp"

namespace vantok::playground::voxel {
namespace {

// Caps the time one tick simulates, so after a long stall the world runs slow instead of leaping
// ahead. At the cap a sub-step lasts 0.02 s, and the fastest fall covers 18 x 0.02 = 0.36 blocks
// in it.
constexpr double kMaxStep = 0.08;
constexpr int kSubSteps = 4;
constexpr double kGroundProbe = 0.06;
constexpr double kStepUp = 1.01;
constexpr double kGravity = 20.0;
constexpr double kFastestFall = 18.0;
constexpr double kJumpSpeed = 7.0;
constexpr double kPitchLimit = 1.45;
constexpr double kImpulseDecay = 0.055;
constexpr double kWalkImpulse = 0.36;
constexpr double kMaxWalkImpulse = 0.72;
constexpr double kMaxLookImpulse = 0.18;
constexpr double kFlyImpulse = 0.5;

double clamp_pitch(double pitch) { return std::clamp(pitch, -kPitchLimit, kPitchLimit); }

// Scales (a, b) down to `limit` when it is longer.
void limit_length(double& a, double& b, double limit) {
  const double length = std::hypot(a, b);
  if (length > limit) {
    a *= limit / length;
    b *= limit / length;
  }
}

// The share of an impulse that plays out this tick; the rest stays for later ticks.
double take_share(double& input, double k) {
  const double amount = input * k;
  input -= amount;
  return amount;
}

}  // namespace

// Tests the player's space 0.06 lower. The margin matters because a blocked fall leaves the player
// slightly above the floor, not exactly on it.
bool World::standing() const { return !free(player - Vec3{0.0, kGroundProbe, 0.0}); }

// All or nothing: a blocked move leaves the player where it was, with no sliding up to the
// obstacle.
bool World::try_move(Vec3 delta) {
  const Vec3 target = player + delta;
  if (!free(target)) return false;
  player = target;
  return true;
}

void World::walk_axis(Vec3 delta) {
  if (try_move(delta)) return;
  // The 1.01 lift clears a one-block ledge with a little to spare. Requiring ground underfoot
  // keeps a jumping or falling player from climbing walls.
  if (standing()) try_move(delta + Vec3{0.0, kStepUp, 0.0});
}

void World::sub_step(double dx, double dz, double dy_fly, double step_time) {
  if (flying) {
    // One axis at a time, so a wall that blocks x still lets the player slide along z.
    try_move({dx, 0.0, 0.0});
    try_move({0.0, 0.0, dz});
    try_move({0.0, dy_fly, 0.0});
    return;
  }
  walk_axis({dx, 0.0, 0.0});
  walk_axis({0.0, 0.0, dz});
  vertical_velocity = std::max(vertical_velocity - kGravity * step_time, -kFastestFall);
  // Floors and ceilings both cancel the speed. A fall blocked just above the floor starts again
  // from zero, and its smaller moves close the gap.
  if (!try_move({0.0, vertical_velocity * step_time, 0.0})) vertical_velocity = 0.0;
}

void World::tick(double dt) {
  if (frozen()) return;
  dt = dt > 0.0 ? std::min(dt, kMaxStep) : 0.0;  // negative and NaN alike move nothing
  elapsed += dt;
  status_timer = std::max(status_timer - dt, 0.0);
  action_flash = std::max(action_flash - 4.0 * dt, 0.0);

  MoveAxes amounts;
  if (keys.independent) {
    amounts = keys.axes(dt);
  } else {
    // Exponential decay makes the total independent of frame rate: a tick of 0.055 s plays out
    // about 63% of what is left, and two half ticks give the same sum.
    const double k = 1.0 - std::exp(-dt / kImpulseDecay);
    amounts.forward = take_share(move_input.forward, k);
    amounts.strafe = take_share(move_input.strafe, k);
    amounts.yaw = take_share(look_input.yaw, k);
    amounts.pitch = take_share(look_input.pitch, k);
    amounts.vertical = take_share(vertical_input, k);
  }

  yaw += amounts.yaw;
  pitch = clamp_pitch(pitch + amounts.pitch);
  const double s = std::sin(yaw);
  const double c = std::cos(yaw);
  // At yaw 0 forward is +z and strafe is +x. Dividing by the sub-step count keeps the whole tick's
  // distance unchanged.
  const double dx = (amounts.strafe * c + amounts.forward * s) / kSubSteps;
  const double dz = (amounts.forward * c - amounts.strafe * s) / kSubSteps;
  for (int i = 0; i < kSubSteps; ++i) sub_step(dx, dz, amounts.vertical / kSubSteps, dt / kSubSteps);
}

void World::add_move(double forward, double strafe) {
  if (frozen()) return;
  move_input.forward += kWalkImpulse * forward;
  move_input.strafe += kWalkImpulse * strafe;
  // Repeated presses build up only to 0.72: a third forward press would make 1.08 and is scaled
  // back, keeping its direction.
  limit_length(move_input.forward, move_input.strafe, kMaxWalkImpulse);
}

void World::add_look(double dyaw, double dpitch) {
  if (frozen()) return;
  look_input.yaw += dyaw;
  look_input.pitch += dpitch;
  limit_length(look_input.yaw, look_input.pitch, kMaxLookImpulse);
}

void World::turn_by(double dyaw, double dpitch) {
  if (frozen()) return;
  // A direct look change replaces held arrows and look impulses still playing out.
  using Kind = render::KeyCode::Kind;
  for (const Kind arrow : {Kind::Left, Kind::Right, Kind::Up, Kind::Down}) keys.held.erase(arrow);
  look_input = {};
  yaw += dyaw;
  pitch = clamp_pitch(pitch + dpitch);
}

void World::jump() {
  if (frozen()) return;
  if (flying) {
    vertical_input = std::clamp(vertical_input + kFlyImpulse, -1.0, 1.0);
  } else if (standing()) {
    // Rises about 7² / (2 x 20) = 1.2 blocks, enough for a one-block ledge. In mid-air the press
    // does nothing.
    vertical_velocity = kJumpSpeed;
  }
}

}  // namespace vantok::playground::voxel
