/*
 * Moves 132 parts between a docking ring and the poses of three creatures. solve_poses derives
 * every target from form and time alone, body first and then the twelve limbs attached to it, so
 * no pose state carries over between calls. Machine::step blends each target with the part's home
 * and lets a damped spring pull the part there, while pulse switches the springs off for a moment
 * through pulse_amount. advance turns elapsed time into such fixed steps. Variety between parts
 * comes from hashing the part index, so runs repeat exactly.
 */
#include "clockwork/machine.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "common/pcg_hash.hpp"

namespace vantok::playground::clockwork {
namespace {

// The per-part salts of the seeded unit values.
enum Salt : std::uint32_t {
  kHomeHeight = 1,
  kDelay = 7,
  kRadial = 19,
  kArc = 21,
  kUpward = 37,
  kHomeRadius = 45,
  kSpin = 93,
};

// The salt only shifts the index, so all the streams are offsets of one sequence: part 6 with
// kHomeHeight and part 0 with kDelay both hash 7.
float part_unit(std::size_t i, Salt salt) { return unit_hash(static_cast<std::uint32_t>(i) + salt); }

float home_height(std::size_t i) { return 0.18f + 0.13f * part_unit(i, kHomeHeight); }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float smoothstep(float p) { return p * p * (3.0f - 2.0f * p); }
Vec3 lerp(Vec3 a, Vec3 b, float t) { return a * (1.0f - t) + b * t; }

// The length goes into size.y and the direction into axis; coincident ends give length zero and an
// upright axis.
Pose segment(Vec3 a, Vec3 b, float w, float d) {
  const Vec3 delta = b - a;
  return {(a + b) * 0.5f, normalize_or(delta, kUp), {w, delta.length(), d}};
}
Pose segment(Vec3 a, Vec3 b, float r) { return segment(a, b, r, r); }

Pose plate(Vec3 center, Vec3 axis, Vec3 size) { return {center, axis, size}; }

struct Body {
  float height;  // Hb
  float sway;    // Sx
  Vec3 normal;
};

Body body_of(std::size_t form, float t) {
  switch (form) {
    case 0: return {1.48f + 0.055f * std::cos(5.2f * t), 0.22f * std::sin(0.37f * t), {0, 0, 1}};
    case 1: return {2.02f + 0.15f * std::sin(2.4f * t), 0.0f, {0, 0, 1}};
    default: return {1.65f, 0.0f, kUp};
  }
}

// Fills slots 0 to 11 in the order kBody in material_of relies on. Form 2 turns slot 3 into a stem
// rising to the hub and lays the six outer gears flat around it.
void body_poses(std::vector<Pose>& poses, std::size_t form, const Body& body) {
  const float hb = body.height;
  const float sx = body.sway;
  const Vec3 n = body.normal;
  const Vec3 c{sx, hb, 0.0f};
  poses[0] = plate(c + n * 0.17f, n, {0.46f, 0.11f, 0.46f});
  poses[1] = plate(c - n * 0.16f, n, {0.32f, 0.13f, 0.32f});
  poses[2] = segment(c - Vec3{0.65f, 0, 0}, c + Vec3{0.65f, 0, 0}, 0.13f);
  poses[3] = form == 2 ? segment({0, 0.13f, 0}, c, 0.18f) : segment(c - Vec3{0, 0, 0.85f}, c + Vec3{0, 0, 0.85f}, 0.23f);
  poses[4] = plate({sx, hb + 0.12f, -0.18f}, {0, 0, 1}, {0.42f, 0.82f, 0.26f});
  poses[5] = plate({sx, hb + 0.05f, 0.32f}, kUp, {0.15f, 0.26f, 0.12f});
  for (std::size_t k = 0; k < 6; ++k) {
    const float phi = static_cast<float>(k) * kTau / 6.0f;
    const Vec3 center = form == 2 ? Vec3{sx + 0.63f * std::cos(phi), hb, 0.63f * std::sin(phi)}
                                  : Vec3{sx + 0.6f * std::cos(phi), hb + 0.45f * std::sin(phi), 0.06f};
    poses[6 + k] = plate(center, n, {0.15f, 0.08f, 0.15f});
  }
}

// Root, middle joint and tip of one limb.
struct Limb {
  Vec3 root;
  Vec3 middle;
  Vec3 tip;
};

Limb limb_of(std::size_t form, std::size_t limb, const Body& body, float t) {
  const float s = limb < 6 ? -1.0f : 1.0f;
  const float j = static_cast<float>(limb < 6 ? limb : limb - 6);
  const float hb = body.height;
  const float sx = body.sway;
  if (form == 0) {
    // Neighbouring limbs pair up into three rows: limbs 2 and 3 both get k = 1, with z0 of -0.08
    // and 0.08.
    const float k = static_cast<float>((limb < 6 ? limb : limb - 6) / 2);
    const float z0 = (static_cast<float>(limb % 2) - 0.5f) * 0.16f + (k - 1.0f) * 0.91f;
    const float psi = 2.1f * k + 2.6f * t + (limb < 6 ? kPi : 0.0f);
    const float sp = std::sin(psi);
    // Clamping the sine at zero keeps a foot at y 0.17 for half of the cycle, while the cosine
    // goes on sweeping it along z.
    return {{sx + 0.46f * s, hb, z0},
            {s * (1.19f + 0.08f * sp), 0.94f, z0 + 0.1f},
            {1.88f * s, 0.17f + 0.53f * std::max(sp, 0.0f), z0 + 0.36f * std::cos(psi)}};
  }
  if (form == 1) {
    const float s24 = std::sin(2.4f * t);
    return {{sx + 0.25f * s, hb, 0.29f * (j - 2.5f) * 0.35f},
            {sx + s * (1.16f + 0.06f * j), hb + 0.18f + 0.43f * s24, 0.29f * (j - 2.5f)},
            {sx + s * (2.55f - 0.11f * j), hb + 0.24f + 0.98f * s24, 0.29f * 1.85f * (j - 2.5f) - 0.1f}};
  }
  // open runs from 0 to 1, taking the tip radius from 0.72 to 2.32 while the tip sinks from 1.45
  // to 0.35 above the hub.
  const float open = 0.5f + 0.5f * std::sin(0.75f * t);
  const float theta = static_cast<float>(limb) * kTau / 12.0f + 0.12f * t;
  const float c = std::cos(theta);
  const float sn = std::sin(theta);
  const float mid = 0.7f + 0.65f * open;
  const float far = 0.72f + 1.6f * open;
  return {{sx + 0.36f * c, hb, 0.36f * sn},
          {sx + mid * c, hb + 0.68f - 0.18f * open, mid * sn},
          {sx + far * c, hb + 1.45f - 1.1f * open, far * sn}};
}

void limb_poses(std::vector<Pose>& poses, std::size_t form, std::size_t limb, const Body& body, float t) {
  const auto [r, m, tip] = limb_of(form, limb, body, t);
  const float hb = body.height;
  const float width = form == 0 ? 0.15f : 0.27f;
  // In form 2 each limb points its own way, so its joint discs face along the tangent. This relies
  // on that form having no sway, as r is taken as measured from the vertical axis.
  const Vec3 joint = form == 2 ? normalize_or({-r.z, 0.0f, r.x}, kUp) : Vec3{0, 0, 1};
  const Vec3 knee_root{r.x, hb, r.z};
  const Vec3 tendon_root{(r.x + m.x) / 2.0f, (hb + m.y) / 2.0f, (r.z + m.z) / 2.0f};
  // Ten slots per limb follow the twelve of the body, so limb 11 fills 122 to 131. Their order has
  // to match kLimb in material_of.
  Pose* out = &poses[12 + 10 * limb];
  out[0] = segment(r, m, 0.1f);
  out[1] = segment(m, tip, 0.075f);
  out[2] = segment({r.x, hb - 0.12f, r.z}, m * 0.75f + tip * 0.25f, 0.057f);
  out[3] = segment(tendon_root, m * 0.55f + tip * 0.45f, 0.027f);
  out[4] = plate(r, joint, {0.19f, 0.08f, 0.19f});
  out[5] = plate(m, joint, {0.16f, 0.07f, 0.16f});
  out[6] = plate(tip, joint, {0.1f, 0.065f, 0.1f});
  out[7] = segment(knee_root * 0.75f + m * 0.25f, knee_root * 0.22f + m * 0.78f, width, 0.07f);
  out[8] = segment(m * 0.8f + tip * 0.2f, m * 0.18f + tip * 0.82f, 1.25f * width, 0.055f);
  out[9] = plate(tip + Vec3{0, 0.06f, 0}, kUp, {0.1f, 0.09f, 0.1f});
}

// Kind and spin of part `i`, fixed by its index.
struct Material {
  std::uint8_t kind;
  bool spins;
};

Material material_of(std::size_t i) {
  static constexpr std::array<Material, 12> kBody{{{0, true}, {0, true}, {0, false}, {2, false}, {2, false}, {3, false},
                                                   {0, true}, {0, true}, {0, true}, {0, true}, {0, true}, {0, true}}};
  static constexpr std::array<Material, 10> kLimb{{{0, false}, {0, false}, {2, false}, {1, false}, {0, true},
                                                   {0, true}, {0, true}, {1, false}, {1, false}, {3, false}}};
  return i < 12 ? kBody[i] : kLimb[(i - 12) % 10];
}

Part initial_part(std::size_t i) {
  const Material material = material_of(i);
  Part part;
  part.pose = {home_position(i), kUp, {0.1f, 0.1f, 0.1f}};
  part.phase = part_unit(i, kSpin) * kTau;
  part.kind = material.kind;
  part.spins = material.spins;
  return part;
}

// The exploded view: the creature swells by 1.38 about (0, 1.7, 0) and
// every part moves 0.35 further out.
Vec3 exploded_target(Vec3 x) {
  // Example: (1, 1.7, 0) gives d = (1, 0, 0) and lands at x = 1.38 + 0.35 = 1.73, same height. A
  // point at the centre has no direction and goes straight up.
  const Vec3 d = x - Vec3{0, 1.7f, 0};
  const float length = d.length();
  if (length < 1e-6f) return {1.38f * x.x, 1.38f * d.y + 1.7f + 0.35f, 1.38f * x.z};
  return {1.38f * x.x + 0.35f * x.x / length, 1.38f * d.y + 1.7f + 0.35f * d.y / length,
          1.38f * x.z + 0.35f * x.z / length};
}

struct Springs {
  float stiffness;
  float damping;
  float gravity;
};

}  // namespace

std::string_view form_name(std::size_t form) {
  static constexpr auto kNames = std::to_array<std::string_view>({"STRIDER", "ORNITHOPTER", "CLOCKWORK IRIS"});
  static_assert(kNames.size() == kFormCount, "each form of the machine needs a name in kNames");
  return kNames[form % kFormCount];
}

Vec3 home_position(std::size_t i) {
  const float a = static_cast<float>(i) / static_cast<float>(kPartCount) * kTau * 5.0f;
  const float radius = 2.65f + 0.55f * part_unit(i, kHomeRadius);
  return {radius * std::cos(a), home_height(i), radius * std::sin(a)};
}

std::vector<Pose> solve_poses(std::size_t form, float time) {
  std::vector<Pose> poses(kPartCount);
  const Body body = body_of(form, time);
  body_poses(poses, form, body);
  for (std::size_t limb = 0; limb < 12; ++limb) limb_poses(poses, form, limb, body, time);
  return poses;
}

Machine::Machine() {
  parts.reserve(kPartCount);
  for (std::size_t i = 0; i < kPartCount; ++i) parts.push_back(initial_part(i));
}

Machine Machine::with_scatter(std::size_t form, double time, float scatter) {
  Machine machine;
  const std::size_t f = form % kFormCount;
  const float t = static_cast<float>(time);
  const std::vector<Pose> poses = solve_poses(f, t);
  for (std::size_t i = 0; i < kPartCount; ++i) {
    Part& part = machine.parts[i];
    const Pose& target = poses[i];
    part.pose = target;
    if (scatter > 0.001f) {
      const float x = target.center.x;
      const float z = target.center.z;
      // 0.0625 is 0.25 squared, so (x, 0.25, z) / rho is a unit vector tilted slightly upward, and
      // rho can't reach zero for a part on the axis.
      const float rho = std::sqrt(x * x + 0.0625f + z * z);
      const float m = (0.45f + 0.95f * part_unit(i, kRadial)) * scatter;
      const float lift = 0.35f * scatter * part_unit(i, kUpward);
      part.pose.center += Vec3{m * x / rho, m * 0.25f / rho + lift, m * z / rho};
    }
    if (part.spins) {
      const float rate = i % 2 == 0 ? 1.4f : -1.1f;
      // fmod keeps the sign of its first argument and odd parts turn backwards, so a negative
      // remainder is lifted by one turn.
      float phase = std::fmod(rate * t + part_unit(i, kSpin) * kTau, kTau);
      if (phase < 0.0f) phase += kTau;
      part.phase = phase;
    }
  }
  machine.time = time;
  // The longest delay of 1.2 s plus 2.4 s of travel ends at 3.6 s, so 7 means fully assembled.
  machine.cycle = 7.0;
  machine.form = f;
  machine.pulse_amount = std::clamp(scatter, 0.0f, 1.5f);
  machine.auto_cycle = false;
  return machine;
}

void Machine::advance(double dt) {
  accumulator += dt;
  // The tolerance lets frame times that fall short of a step by rounding still count. With dt =
  // 0.02 and an empty accumulator, two steps run and about 0.0033 s is left for the next call.
  while (accumulator + 1e-10 >= kStep) {
    step();
    accumulator -= kStep;
  }
}

void Machine::pulse() {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Part& part = parts[i];
    const float x = part.pose.center.x;
    const float z = part.pose.center.z;
    const float rho = std::sqrt(x * x + z * z);
    const float outward = 2.5f + 3.0f * part_unit(i, kRadial);
    const float upward = 2.0f + 4.0f * part_unit(i, kUpward);
    // Replaces the velocity, so repeated pulses don't add up. A part on the axis has no outward
    // direction and puts that share into upward speed.
    part.velocity = rho < 1e-6f ? Vec3{0, upward + outward, 0} : Vec3{outward * x / rho, upward, outward * z / rho};
  }
  // step counts this down in seconds and keeps the springs off above 0.55, so parts fly loose for
  // about 0.65 s.
  pulse_amount = 1.2f;
}

void Machine::step() {
  time += kStep;
  cycle += kStep;
  if (auto_cycle && cycle + 1e-8 >= 18.0) {
    // Subtracting keeps the remainder, so the cycle doesn't drift. The latest undocking ends at
    // 14.5 + 0.36 + 2.2 = 17.06 s, so every goal is back home by now and the change of form makes
    // none jump.
    cycle -= 18.0;
    form = (form + 1) % kFormCount;
  }
  pulse_amount = std::max(pulse_amount - kStepF, 0.0f);
  const std::vector<Pose> poses = solve_poses(form, static_cast<float>(time));
  const Springs springs = pulse_amount > 0.55f ? Springs{0.0f, 0.7f, 5.0f} : Springs{52.0f, 11.0f, 0.0f};
  const float tc = static_cast<float>(cycle);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Part& part = parts[i];
    const Pose& target = poses[i];
    // The min stops the unsigned subtraction from wrapping for body parts: part 5 gives 0, and
    // part 131 gives 119 / 10 = 11, or 0.88 s.
    const float limb_delay = 0.08f * static_cast<float>((i - std::min<std::size_t>(i, 12)) / 10);
    const float delay = std::min(0.3f * part_unit(i, kDelay) + limb_delay, 1.2f);
    const float assembled = smoothstep(clamp01((tc - delay) / 2.4f));
    float undocked = 0.0f;
    if (auto_cycle) undocked = smoothstep(clamp01((tc - 14.5f - 0.3f * delay) / 2.2f));
    const float a = (1.0f - undocked) * assembled;

    const Vec3 x = exploded ? exploded_target(target.center) : target.center;
    const Vec3 home = home_position(i);
    // The sine vanishes at a = 0 and a = 1, so the arc lifts the path without moving either end.
    const float arc = (0.7f + 0.8f * part_unit(i, kArc)) * std::sin(kPi * a);
    const Vec3 goal{a * x.x + (1.0f - a) * home.x, a * x.y + (1.0f - a) * home_height(i) + arc,
                    a * x.z + (1.0f - a) * home.z};

    Vec3& v = part.velocity;
    Vec3& c = part.pose.center;
    // Velocity is updated first and the position uses the new value, which is more stable for a
    // stiff spring than the reverse. Damping 11 lies below the critical 2 * sqrt(52), about 14.4,
    // so parts overshoot slightly.
    v += ((goal - c) * springs.stiffness - v * springs.damping - Vec3{0, springs.gravity, 0}) * kStepF;
    c += v * kStepF;
    if (c.y < 0.11f) {
      c.y = 0.11f;
      v = {v.x * 0.85f, std::abs(v.y) * 0.25f, v.z * 0.85f};
    }

    const Vec3 wanted = normalize_or(lerp(kUp, target.axis, a), kUp);
    // Axis and size ease by a fixed share per step, so their pace depends on kStep: the size gap
    // shrinks to about 36 percent in 15 steps, or 0.125 s.
    part.pose.axis = normalize_or(part.pose.axis * 0.925f + wanted * 0.075f, kUp);
    part.pose.size = part.pose.size * (14.0f / 15.0f) + target.size * (1.0f / 15.0f);
    const float spin = (2.0f * a + 0.4f) * kStepF;
    part.phase += i % 2 == 0 ? spin : -spin;
  }
}

}  // namespace vantok::playground::clockwork
