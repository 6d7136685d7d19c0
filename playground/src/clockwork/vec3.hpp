#pragma once
// Single-precision points and directions of the clockwork's world (y up).

#include <cmath>
#include <numbers>

#include "common/vec3.hpp"

namespace vantok::playground::clockwork {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTau = 2.0f * kPi;

// Float: the 132 parts are transformed every frame.
using Vec3 = BasicVec3<float>;

constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// v / |v|, or `fallback` for a vector shorter than 1e-6.
inline Vec3 normalize_or(Vec3 v, Vec3 fallback) {
  const float length = v.length();
  if (length < 1e-6f) return fallback;
  return {v.x / length, v.y / length, v.z / length};
}

inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};

}  // namespace vantok::playground::clockwork
