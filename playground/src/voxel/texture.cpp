// Block faces have no image assets: every texel is computed from the hit point.

#include "voxel/texture.hpp"

#include <cmath>
#include <cstdlib>

namespace vantok::playground::voxel {
namespace {

constexpr Rgbf kGrass{92, 151, 50};
constexpr Rgbf kDirt{132, 91, 58};
constexpr Rgbf kStone{134, 137, 133};
constexpr Rgbf kSand{222, 210, 146};
constexpr Rgbf kRingDark{134.16, 110.76, 67.86};
constexpr Rgbf kRingLight{172, 142, 87};
constexpr Rgbf kBarkDark{72.76, 53.72, 27.88};
constexpr Rgbf kBark{119.84, 88.48, 45.92};
constexpr Rgbf kLeaves{53, 115, 38};
constexpr Rgbf kPlankSeam{125.3, 98.7, 57.4};
constexpr Rgbf kPlanks{179, 141, 82};
constexpr Rgbf kGlassFrame{202, 232, 229};
constexpr Rgbf kGlassGlint{164, 206, 214};
constexpr Rgbf kGlassPane{74, 108, 113};
constexpr Rgbf kWaterDeep{47, 116, 197};
constexpr Rgbf kWaterLight{131, 183, 225};
constexpr Rgbf kBedrock{55, 57, 56};
constexpr Rgbf kWool{225, 226, 211};
constexpr Rgbf kCoal{61, 55, 48};
constexpr Rgbf kAir{135, 192, 238};

// Faces darken within this margin of their edges, outlining every block.
constexpr double kOutlineLow = 0.012;
constexpr double kOutlineHigh = 0.988;

// The remainder modulo 1, in [0, 1) also for negative values; one rounding of
// the same real number as the remainder plus one, and much cheaper.
double frac(double a) { return a - std::floor(a); }

struct Texel {
  double u;
  double v;
  std::int32_t column;
  std::int32_t row;
  bool horizontal;  // a top or bottom face
  double noise;
};

// The axis of the face normal decides which two world coordinates span the face. On side faces v
// is the height within the block, which the grass fringe relies on.
Texel texel_of(const RayHit& hit) {
  Texel t{};
  if (hit.normal.x != 0) {
    t.u = frac(hit.point.z);
    t.v = frac(hit.point.y);
  } else if (hit.normal.y != 0) {
    t.u = frac(hit.point.x);
    t.v = frac(hit.point.z);
    t.horizontal = true;
  } else {
    t.u = frac(hit.point.x);
    t.v = frac(hit.point.y);
  }
  // Truncation picks the texel: u = 0.53 gives 8.48, so column 8.
  t.column = saturate_i32(16.0 * t.u);
  t.row = saturate_i32(16.0 * t.v);
  // Seeding with the cell and the whole texel gives hits within one texel the same noise in each
  // frame, so the grain does not flicker as the view moves.
  t.noise = hash_noise(hash_triple(hit.cell.x * 16 + t.column, hit.cell.y * 16 + t.row, hit.cell.z));
  return t;
}

Rgbf cracked(Rgbf base, const Texel& t) {
  // Rows 0 and 8 are horizontal cracks. The vertical ones shift with each band of four rows:
  // columns 0 and 8 in rows 0 to 3, then 5 and 13 in rows 4 to 7, because 3 + 5 = 8.
  const bool crack = t.row % 8 == 0 || ((t.row / 4) * 3 + t.column) % 8 == 0;
  return crack ? base.scaled(0.83) : base;
}

Rgbf base_color(const RayHit& hit, const Texel& t, double time) {
  switch (hit.block) {
    case Block::Grass:
      // A ragged fringe of grass along the upper edge of the side faces.
      return t.horizontal || t.v > 0.76 - 0.15 * t.noise ? kGrass : kDirt;
    case Block::Dirt:
      return kDirt;
    case Block::Stone:
      return cracked(kStone, t);
    case Block::Sand:
      return kSand;
    case Block::Wood:
      if (t.horizontal) {
        // Taking the larger of the two centre distances makes the rings square. At u = 0.8, v =
        // 0.5 the value is 12 * 0.3 = 3.6, so ring 3, which is dark.
        const std::int32_t ring = saturate_i32(12.0 * std::max(std::abs(t.u - 0.5), std::abs(t.v - 0.5)));
        return ring % 2 == 1 ? kRingDark : kRingLight;
      }
      return t.column % 4 == 0 ? kBarkDark : kBark;
    case Block::Leaves:
      return kLeaves;
    case Block::Planks:
      // Alternate boards have their end seams offset by 8 texels.
      return t.row % 4 == 0 || (t.column + 2 * (t.row & 4)) % 16 == 0 ? kPlankSeam : kPlanks;
    case Block::Glass:
      if (t.column == 0 || t.column == 15 || t.row == 0 || t.row == 15) return kGlassFrame;
      // The glint is a diagonal three texels wide, where column and row differ by at most 1.
      return std::abs(t.column - t.row) < 2 ? kGlassGlint : kGlassPane;
    case Block::Water: {
      // The product of the sines lies in -1..1, so w stays between 0.10 and 0.34; time shifts both
      // waves.
      const double w = 0.22 + 0.12 * std::sin(1.3 * time + 3.0 * hit.point.x) * std::sin(4.0 * hit.point.z - time);
      return mix(kWaterDeep, kWaterLight, w);
    }
    case Block::Bedrock:
      return cracked(kBedrock, t);
    case Block::Wool:
      return kWool;
    case Block::Coal:
      return kCoal;
    // With these listed and no default label, a compiler can warn when a new Block value has no
    // case.
    case Block::Air:
    case Block::Count:
      break;
  }
  return kAir;
}

double light_factor(const RayHit& hit, const Texel& t, bool night) {
  // Top faces get full light, x faces 0.73; z faces and undersides share 0.86.
  double factor = hit.normal.y > 0 ? 1.0 : hit.normal.x != 0 ? 0.73 : 0.86;
  // The grain scales by 0.84 to 1.10, so a lit top face can come out brighter than its base
  // colour.
  if (hit.block != Block::Water) factor *= 0.84 + 0.26 * t.noise;
  if (night) factor *= 0.4;
  return factor;
}

}  // namespace

double hash_noise(std::uint32_t h) {
  h ^= h >> 13;
  // Unsigned arithmetic wraps by definition. Zero passes through the mixing unchanged and yields
  // exactly 0.
  h *= 1274126177u;
  h ^= h >> 16;
  return h / 4294967295.0;
}

std::uint32_t hash_triple(std::int32_t a, std::int32_t b, std::int32_t c) {
  // The casts to unsigned make negative coordinates and overflowing products wrap instead of being
  // undefined behaviour.
  return (static_cast<std::uint32_t>(a) * 374761393u) ^ (static_cast<std::uint32_t>(b) * 668265263u) ^
         (static_cast<std::uint32_t>(c) * 2147483647u);
}

Rgbf block_texel_color(const RayHit& hit, double time, bool night) {
  const Texel t = texel_of(hit);
  Rgbf color = base_color(hit, t, time).scaled(light_factor(hit, t, night));
  if (t.u < kOutlineLow || t.u > kOutlineHigh || t.v < kOutlineLow || t.v > kOutlineHigh) color = color.scaled(0.84);
  return color;
}

}  // namespace vantok::playground::voxel
