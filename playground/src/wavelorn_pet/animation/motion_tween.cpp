/*
 * Smooths cell positions into pixels with one tween per axis. Each advance recovers where the
 * whale was last drawn, picks a target and durations from the mode, and restarts a tween only when
 * its target or duration changed. It relies on the previous call's frame, layout, pose and lift,
 * so these are read before being overwritten.
 */
#include "wavelorn_pet/animation/motion_tween.hpp"

#include <algorithm>

namespace vantok::playground::wavelorn_pet {
namespace {

// 30 frames a second over ten steps a second.
constexpr std::uint64_t kStepFrames = 3;

}  // namespace

std::uint32_t Tween::value(std::uint64_t frame) const {
  if (duration == 0) return to;
  // Counts the starting frame as 1, so movement shows at once. From 0 to 9 over 3 frames gives 3,
  // 6, 9; adding duration / 2 rounds to nearest.
  const std::uint64_t k = frame < start ? 1 : std::min(frame - start + 1, duration);
  return static_cast<std::uint32_t>((std::uint64_t{from} * (duration - k) + std::uint64_t{to} * k + duration / 2) /
                                    duration);
}

std::pair<std::uint32_t, std::uint32_t> MotionTween::advance(std::uint64_t frame, std::uint16_t col,
                                                             std::uint16_t row, TweenLayout layout, MotionMode mode,
                                                             std::optional<PetAction> pose, std::uint32_t lift) {
  // Also true on the first call, when no layout is stored.
  const bool snap = last_layout != layout;
  last_layout = layout;
  const std::uint32_t last_y = y.value(last_frame);
  const std::uint32_t base_y = last_pose ? last_y - std::min(last_y, last_lift) : last_y;

  std::uint32_t target_x = std::uint32_t{col} * layout.cell_w;
  std::uint32_t target_y = std::uint32_t{row} * layout.cell_h;
  // Aligned to the step grid: frame 31 starts at 30.
  std::uint64_t start = frame - frame % kStepFrames;
  std::uint64_t duration_x = kStepFrames;
  std::uint64_t duration_y = kStepFrames;
  switch (mode) {
    case MotionMode::Normal: break;
    case MotionMode::Drifting: duration_x = 2 * kStepFrames; break;
    case MotionMode::Dragged: start = frame; break;
    case MotionMode::MenuOpen:
      // Stays exactly where it was drawn, without a lift.
      target_x = x.value(last_frame);
      target_y = base_y;
      pose = std::nullopt;
      lift = 0;
      duration_x = 0;
      duration_y = 0;
      break;
  }
  if (snap) {
    duration_x = 0;
    duration_y = 0;
  }
  // A new pose kind brings a new lift: restart y where the whale is drawn.
  if (pose != last_pose && !snap && mode != MotionMode::MenuOpen && frame - std::min(frame, last_frame) <= kStepFrames) {
    // Keeps the drawn place: a tween at 100 with lift 10 draws at 90, so a new lift of 4 restarts
    // it at 94.
    y = {frame, 0, base_y + lift, base_y + lift};
  }
  last_mode = static_cast<std::uint8_t>(mode);
  last_lift = lift;
  last_pose = pose;
  last_frame = frame;

  const auto retarget = [&](Tween& tween, std::uint32_t target, std::uint64_t duration) {
    // Starts from the value at this frame, so a change of target midway causes no jump.
    if (tween.to != target || tween.duration != duration) tween = {start, duration, tween.value(frame), target};
  };
  retarget(x, target_x, duration_x);
  retarget(y, target_y, duration_y);
  const std::uint32_t shown_y = y.value(frame);
  return {x.value(frame), shown_y - std::min(shown_y, lift)};
}

}  // namespace vantok::playground::wavelorn_pet
