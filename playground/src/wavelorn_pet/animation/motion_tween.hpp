#pragma once
// Eases the whale's cell position (moved ten times a second) into a pixel
// position for every frame at 30 per second.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "wavelorn_pet/animation/pet_action.hpp"

namespace vantok::playground::wavelorn_pet {

// One coordinate easing from `from` to `to` over `duration` frames.
struct Tween {
  std::uint64_t start = 0;
  std::uint64_t duration = 0;
  std::uint32_t from = 0;
  std::uint32_t to = 0;

  std::uint32_t value(std::uint64_t frame) const;
  friend bool operator==(const Tween&, const Tween&) = default;
};

struct TweenLayout {
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
  std::uint16_t cell_w = 0;
  std::uint16_t cell_h = 0;
  friend bool operator==(const TweenLayout&, const TweenLayout&) = default;
};

enum class MotionMode : std::uint8_t { Normal = 0, Drifting = 1, Dragged = 2, MenuOpen = 3 };

struct MotionTween {
  static constexpr std::uint8_t kNoMode = 255;

  std::uint8_t last_mode = kNoMode;
  std::uint32_t last_lift = 0;  // pixels
  Tween x;
  Tween y;
  std::uint64_t last_frame = 0;
  std::optional<TweenLayout> last_layout;
  // The action whose lift applied last frame; the lift is only known
  // relative to it.
  std::optional<PetAction> last_pose;

  // The pixel position (x, y) for the whale's 0-based left column and top
  // row; lift (pixels) is that of the pose kind's curve.
  std::pair<std::uint32_t, std::uint32_t> advance(std::uint64_t frame, std::uint16_t col, std::uint16_t row,
                                                  TweenLayout layout, MotionMode mode, std::optional<PetAction> pose,
                                                  std::uint32_t lift);

  // The whale stood still through `frame` without being drawn: as though
  // every frame had been, which moves nothing but the last frame.
  void still_until(std::uint64_t frame) { last_frame = std::max(last_frame, frame); }

  // Forgets everything, as when the whale no longer fits.
  void reset() { *this = MotionTween{}; }
};

}  // namespace vantok::playground::wavelorn_pet
