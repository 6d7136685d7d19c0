#pragma once
// Points and directions in three dimensions, in the precision of the world
// that uses them: the clockwork's in float, the voxel's in double.

#include <cmath>

namespace vantok::playground {

template <class T>
struct BasicVec3 {
  T x = 0;
  T y = 0;
  T z = 0;

  friend constexpr BasicVec3 operator+(BasicVec3 a, BasicVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr BasicVec3 operator-(BasicVec3 a, BasicVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr BasicVec3 operator-(BasicVec3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr BasicVec3 operator*(BasicVec3 a, T k) { return {a.x * k, a.y * k, a.z * k}; }
  friend constexpr BasicVec3 operator*(T k, BasicVec3 a) { return a * k; }
  friend constexpr bool operator==(BasicVec3, BasicVec3) = default;
  BasicVec3& operator+=(BasicVec3 b) { return *this = *this + b; }

  T length() const { return std::sqrt(x * x + y * y + z * z); }
  BasicVec3 normalized() const { return *this * (T{1} / length()); }
};

}  // namespace vantok::playground
