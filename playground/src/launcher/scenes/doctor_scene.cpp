// The doctor card: one calibration pattern in four quadrants (checkered,
// plain, 2 × 2 blocks, boosted) with a scan line on a pulse.

#include <algorithm>
#include <cmath>

#include "doctor/patterns.hpp"
#include "launcher/catalog.hpp"
#include "launcher/scenes/scene_frame.hpp"

namespace vantok::playground::launcher {
namespace {

constexpr std::uint8_t kDivider[3]{56, 72, 108};

static_assert(card_variant_count(ExperienceKind::Doctor) == doctor::kPatternCount,
              "the doctor card names each calibration pattern: a variant name for each of doctor::kPatternCount");

// Channel k of a colour packed with red lowest: for 0x302010, k = 1 gives 0x20.
std::uint8_t byte_at(std::uint32_t packed, int k) { return static_cast<std::uint8_t>(packed >> (8 * k)); }

}  // namespace

void render_doctor_scene(const SceneFrame& frame) {
  const int pattern = static_cast<int>(frame.variant);
  const bool pulse = frame.pulse_active(2.0);
  // Crosses the picture in 1.4 and then rests at the right edge until the pulse ends.
  const float sweep = std::clamp(frame.dtf() / 1.4f, 0.0f, 1.0f);
  const std::size_t w = frame.width();
  const std::size_t h = frame.height();
  const std::size_t mid_row = h / 2;
  const std::size_t mid_col = w / 2;
  const float t = frame.t;
  for (std::size_t y = 0; y < h; ++y) {
    const bool top = y < mid_row;
    // Coordinates start again in each quadrant, so all four show the whole pattern at their own
    // size.
    const std::size_t ry = top ? y : y - mid_row;
    // The lower and right parts take the odd pixel, since the middle is rounded down. The minimum
    // of 1 keeps the divisor above zero.
    const float hh = static_cast<float>(std::max<std::size_t>(top ? mid_row : h - mid_row, 1));
    for (std::size_t x = 0; x < w; ++x) {
      std::uint8_t* p = frame.view.at(x, y);
      if (y == mid_row || x == mid_col) {
        std::copy(kDivider, kDivider + 3, p);
        // Divider pixels are finished here, so the scan line does not light them.
        continue;
      }
      const bool left = x < mid_col;
      const std::size_t rx = left ? x : x - mid_col;
      const float hw = static_cast<float>(std::max<std::size_t>(left ? mid_col : w - mid_col, 1));
      // Pixel centres mapped to -1..1: in a quadrant 40 wide, column 0 gives -0.975 and column 39
      // gives 0.975.
      const float pu = (static_cast<float>(rx) + 0.5f) / hw * 2.0f - 1.0f;
      const float pv = (static_cast<float>(ry) + 0.5f) / hh * 2.0f - 1.0f;
      if (top && left) {
        const std::uint32_t c = doctor::calibration_pattern_color(pattern, pu, pv, t);
        const bool odd = (rx + ry) % 2 == 1;
        if (odd) {
          p[0] = byte_at(c, 0) / 3;
          p[1] = byte_at(c, 1) / 3;
          // Blue is halved rather than cut to a third, and never drops under 16, so the dark
          // squares keep a blue cast.
          p[2] = std::max<std::uint8_t>(byte_at(c, 2) / 2, 16);
        } else {
          constexpr int lift[3]{20, 10, 30};
          // Limited before the cast, which would otherwise wrap: 250 + 20 becomes 255 and not 14.
          for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::min(byte_at(c, k) + lift[k], 255));
        }
      } else if (top) {
        const std::uint32_t c = doctor::calibration_pattern_color(pattern, pu, pv, t);
        for (int k = 0; k < 3; ++k) p[k] = byte_at(c, k);
      } else if (left) {
        // Both columns of a pair sample the border between them: rx = 6 and rx = 7 each give 7.
        // With the same for rows, a 2 × 2 block has one colour.
        const float bu = static_cast<float>(rx / 2 * 2 + 1) / hw * 2.0f - 1.0f;
        const float bv = static_cast<float>(ry / 2 * 2 + 1) / hh * 2.0f - 1.0f;
        const std::uint32_t c = doctor::calibration_pattern_color(pattern, bu, bv, t);
        for (int k = 0; k < 3; ++k) p[k] = byte_at(c, k);
      } else {
        const std::uint32_t c = doctor::calibration_pattern_color(pattern, pu, pv, t);
        // 200 becomes 224, while 240 would be 268.8 and stops at 255.
        for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::min(byte_at(c, k) * 1.12f, 255.0f));
      }
      if (pulse) {
        const float d = (static_cast<float>(x) / static_cast<float>(w) - sweep) / 0.045f;
        const float e = std::exp(-d * d);
        // Cuts the line off about 0.09 of the width from its centre, where the added light has
        // become faint.
        if (e > 0.02f) {
          p[0] = channel_byte(p[0] + 110.0f * e);
          p[1] = channel_byte(p[1] + 210.0f * e);
          p[2] = channel_byte(p[2] + 255.0f * e);
        }
      }
    }
  }
}

}  // namespace vantok::playground::launcher
