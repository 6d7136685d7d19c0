/*
 * Chooses which rectangle bounds a widget whose drawn place may differ from its layout place, and
 * scales both parts of a transition.
 */
#include "vantok/tui/transition_spec.hpp"

#include <algorithm>

namespace vantok::tui {

std::optional<render::Rect> pick_bounds(BoundsMode mode, const render::Rect& layout, const render::Rect& drawn) {
  switch (mode) {
    case BoundsMode::LayoutRect: return layout;
    case BoundsMode::AnimatedRect: return drawn;
    // The smallest rectangle around both, gap included: columns 2 to 6 and 4 to 10 give x = 2 and
    // width 8.
    case BoundsMode::Union: {
      std::uint16_t left = std::min(layout.x, drawn.x);
      std::uint16_t top = std::min(layout.y, drawn.y);
      std::uint16_t right = std::max(layout.right(), drawn.right());
      std::uint16_t bottom = std::max(layout.bottom(), drawn.bottom());
      return render::Rect{left, top, static_cast<std::uint16_t>(right - left),
                          static_cast<std::uint16_t>(bottom - top)};
    }
    case BoundsMode::NoBounds: return std::nullopt;
  }
  return std::nullopt;
}

TransitionSpec TransitionSpec::scaled(const MotionSettings& settings) const {
  TransitionSpec s = *this;
  // An absent part stays absent.
  if (s.first) s.first = s.first->scaled(settings);
  if (s.second) s.second = s.second->scaled(settings);
  return s;
}

}  // namespace vantok::tui
