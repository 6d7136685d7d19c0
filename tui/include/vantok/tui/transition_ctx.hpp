#pragma once
// The context of `Widget::update_transitions`: focus and hover tests and the
// animation store in which a widget re-targets its hover and focus
// transitions.

#include <optional>
#include <string_view>

#include "vantok/tui/animation.hpp"
#include "vantok/tui/animation_store.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/widget_path.hpp"

namespace vantok::tui {

class TransitionCtx {
 public:
  WidgetPath path;
  WidgetId id;
  const WidgetId* focused = nullptr;
  std::optional<WidgetPath> hovered;
  Instant frame_time;
  MotionSettings motion;
  MotionTokens tokens;  // the theme's, in the theme's order
  AnimationStore* store = nullptr;

  bool is_focused() const { return focused != nullptr && *focused == id; }
  bool is_hovered() const { return hovered && *hovered == path; }
  bool is_hover_within() const { return hovered && hovered->starts_with(path); }
  bool animate_value(std::string_view name, double target, const Animation& animation) {
    return store->animate_value(id, name, target, animation, motion, frame_time);
  }
  bool animate_style(std::string_view name, const ThemeStyle& target, const Animation& animation) {
    return store->animate_style(id, name, target, animation, motion, frame_time);
  }
};

}  // namespace vantok::tui
