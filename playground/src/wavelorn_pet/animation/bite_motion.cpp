/*
 * Computes where the whale is drawn during a bite and which columns its mouth has cleared.
 * bite_motion blends the tween's position through four horizontal legs, each starting where the
 * previous one ends, with a separate vertical envelope on top. bite_sweep turns the mouth's column
 * into ranges, using the bite's reach as memory between calls.
 */
#include "wavelorn_pet/animation/bite_motion.hpp"

#include <algorithm>
#include <cmath>

#include "wavelorn_pet/animation/smoothstep.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

constexpr std::int64_t kSweep = 16;  // columns on either side of the bite

double unit(double v) { return std::clamp(v, 0.0, 1.0); }

// Clamped before the cast, because converting an out-of-range double to an integer is undefined.
std::uint32_t pixel(double v) { return static_cast<std::uint32_t>(std::clamp(std::round(v), 0.0, 4294967295.0)); }

}  // namespace

std::pair<std::uint32_t, std::uint32_t> bite_motion(const PendingBite& bite, std::uint32_t sub, std::uint32_t x,
                                                    std::uint32_t y, const BiteArea& area) {
  const bool left = bite.mouth_left != 0;
  const double size = area.size;
  const double max_x = area.max_x;
  const double mouth = static_cast<double>(std::uint64_t{left ? 39u : 280u} * area.size / 320);
  // Left edge that puts the mouth over the middle of a 1-based column: column 20 with 10-pixel
  // cells is centred at 195.
  const auto place = [&](std::int64_t col) { return std::clamp((col - 0.5) * area.cell_w - mouth, 0.0, max_x); };
  const std::int64_t col = bite.col;
  // A left mouth starts right of the bite and travels left; a right mouth does the reverse.
  const double approach = place(left ? col + kSweep : std::max<std::int64_t>(col - kSweep, 1));
  std::int64_t target_col = col;
  if (bite.state == PendingBite::kSweeping) target_col = left ? std::max<std::int64_t>(col - kSweep, 1) : col + kSweep;
  const double target = place(target_col);
  const double recoil = std::clamp(target + (left ? -0.08 : 0.08) * size, 0.0, max_x);

  const double s = sub;
  double nx = 0.0;
  if (sub <= 11) {
    nx = x + smoothstep(s / 12.0) * (approach - x);
  } else if (sub <= 59) {
    nx = approach + smoothstep((s - 12.0) / 48.0) * (target - approach);
  } else if (sub <= 67) {
    nx = target + smoothstep((s - 60.0) / 8.0) * (recoil - target);
  } else {
    nx = recoil + smoothstep(std::min(s - 68.0, 15.0) / 15.0) * (x - recoil);
  }

  const double mouth_y = static_cast<double>(std::uint64_t{194} * area.size / 320);
  const double bite_y = std::max((bite.row - 0.5) * area.cell_h - mouth_y, 0.0);
  // Full from sub 16 to 68, then back to 0 at 83, so the whale ends on the tween's y.
  const double reach = (1.0 - smoothstep(unit((s - 68.0) / 15.0))) * smoothstep(std::min(s, 16.0) / 16.0) *
                       (std::min<double>(area.max_y, bite_y) - y);
  // Subtracted below, so it raises the whale: up to 0.09 of its size at sub 65.
  const double dip = (1.0 - smoothstep(unit((s - 65.0) / 18.0))) * smoothstep(unit((s - 60.0) / 5.0)) * 0.09 * size;
  const double ny = std::clamp(y + reach - dip, 0.0, static_cast<double>(area.max_y));
  return {pixel(nx), pixel(ny)};
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> bite_sweep(PendingBite& bite, std::uint32_t sub,
                                                                   std::uint16_t mouth_col) {
  if (sub <= 16 || bite.state != PendingBite::kSweeping) return std::nullopt;
  const std::int64_t d = bite.mouth_left != 0 ? -1 : 1;
  const std::int64_t edge = bite.col - kSweep * d;
  // Columns counted from the starting edge, both ends included. With bite column 40 and a right
  // mouth, the edge is 24, so mouth column 30 gives 7 and the range 24 to 30. After sub 59 the
  // full 33 count, even if the mouth was clamped short.
  const std::int64_t n = sub > 59 ? 2 * kSweep + 1 : std::clamp<std::int64_t>(d * (mouth_col - edge) + 1, 0, 2 * kSweep);
  const std::int64_t reach = bite.reach;
  // A mouth that stood still or moved back reports nothing.
  if (n <= reach) return std::nullopt;
  bite.reach = static_cast<std::uint16_t>(n);
  const std::int64_t a = edge + d * reach, b = edge + d * (n - 1);
  const auto column = [](std::int64_t c) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(c, 1, 65535)); };
  return std::pair{column(std::min(a, b)), column(std::max(a, b))};
}

}  // namespace vantok::playground::wavelorn_pet
