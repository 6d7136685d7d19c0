#pragma once
// Single-precision points and directions of the clockwork's world (y up).
// Not the voxel's Vec3: the clockwork's 132 parts are transformed every frame
// in float, the voxel's physics and ray casts need double.

#include <cmath>
#include <numbers>

namespace vantok::playground::clockwork {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTau = 2.0f * kPi;

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
  friend constexpr Vec3 operator*(float k, Vec3 a) { return a * k; }
  friend constexpr bool operator==(Vec3, Vec3) = default;
  Vec3& operator+=(Vec3 b) { return *this = *this + b; }

  float length() const { return std::sqrt(x * x + y * y + z * z); }
};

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
