#pragma once
// How a widget's rectangle animates between layouts, as the widget contract
// carries it: which animation drives position and size, how the animated
// rectangle is clipped and which rectangle counts as the widget's bounds.

#include <cstdint>
#include <optional>
#include <string>

#include "vantok/render/geometry.hpp"
#include "vantok/tui/animation.hpp"

namespace vantok::tui {

// Which rectangle is recorded as a widget's bounds (for hit testing, pointer
// services and hover).
enum class BoundsMode : std::uint8_t { LayoutRect = 0, AnimatedRect = 1, Union = 2, NoBounds = 3 };

// The rectangle `mode` picks from the laid-out and the drawn rectangle.
std::optional<render::Rect> pick_bounds(BoundsMode mode, const render::Rect& layout, const render::Rect& drawn);

enum class TransitionClip : std::uint8_t { Free = 0, Parent = 1, Layout = 2 };

struct TransitionSpec {
  // Drives x and y; absent: the position jumps.
  std::optional<Animation> first;
  // Drives width and height; absent: the size jumps.
  std::optional<Animation> second;
  TransitionClip clip = TransitionClip::Free;
  BoundsMode bounds = BoundsMode::LayoutRect;

  // Both animations adjusted to the motion settings.
  TransitionSpec scaled(const MotionSettings& settings) const;
  friend bool operator==(const TransitionSpec&, const TransitionSpec&) = default;
};

// A rectangle transition matched by name across widgets and frames.
struct SharedTransition {
  std::string name;
  TransitionSpec spec;
  friend bool operator==(const SharedTransition&, const SharedTransition&) = default;
};

}  // namespace vantok::tui
