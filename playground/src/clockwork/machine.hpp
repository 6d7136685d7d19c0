#pragma once
// The clockwork machine: 132 rigid parts that lie docked in a ring, fly up
// and assemble into one of three creatures, live, undock and start again
// with the next creature. A fixed-step spring simulation moves every part
// toward the pose the creature's skeleton gives it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "clockwork/vec3.hpp"

namespace vantok::playground::clockwork {

inline constexpr std::size_t kPartCount = 132;
inline constexpr std::size_t kFormCount = 3;
// One simulation step: exact for the clocks, rounded for the integration.
inline constexpr double kStep = 1.0 / 120.0;
inline constexpr float kStepF = 0.008333334f;

struct Pose {
  Vec3 center;
  Vec3 axis;  // long axis of a segment, face normal of a disc or plate
  Vec3 size;  // x width (disc radius), y extent along the axis, z depth
};

struct Part {
  Pose pose;
  Vec3 velocity;
  float phase = 0.0f;      // spin about the axis, radians
  std::uint8_t kind = 0;   // 0 brass, 1 steel, 2 blued steel, 3 lamp
  bool spins = false;      // drawn as a toothed gear
};

// "STRIDER", "ORNITHOPTER" or "CLOCKWORK IRIS".
std::string_view form_name(std::size_t form);

// The home of part `i` in the docking ring.
Vec3 home_position(std::size_t i);

// The 132 target poses of creature `form` (0..2) at `time` seconds.
std::vector<Pose> solve_poses(std::size_t form, float time);

struct Machine {
  std::vector<Part> parts;
  double time = 0.0;         // animation seconds; drives the gait
  double cycle = 0.0;        // seconds since the current form started assembling
  std::size_t form = 0;      // 0 walker, 1 ornithopter, 2 flower
  double accumulator = 0.0;  // seconds not yet stepped
  float pulse_amount = 0.0f; // pulse seconds left; the scatter of a preview machine
  bool auto_cycle = true;
  bool exploded = false;

  // Every part docked at home, form 0, cycling on.
  Machine();
  // A frozen machine for previews: every part on its pose of form (form mod
  // 3) at `time`, pushed outward by `scatter`.
  static Machine with_scatter(std::size_t form, double time, float scatter);

  // Runs fixed steps of 1/120 s while `dt` plus what was left covers one.
  void advance(double dt);
  // The magnetic pulse: every part flies outward and up.
  void pulse();
  // One fixed step.
  void step();
};

}  // namespace vantok::playground::clockwork
