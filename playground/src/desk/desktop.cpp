/*
 * Keeps the state of the floating desk: where its two windows are, which has focus, and what the
 * 3D scene is doing. Changes come in through Desktop::update, which picks a branch by message type
 * at compile time and needs the current viewport to fit windows into it. Fitting goes through
 * clamp_window, which first takes the dock rows off the height.
 */
#include "desk/desktop.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace vantok::playground::desk {
namespace {

// The windows' area: the viewport less the dock rows.
std::uint16_t window_area_height(std::uint16_t height) {
  // Without the test a short screen would wrap around: 5 rows less 7 would become 65534. As
  // written, 5 rows give 0 and 44 rows give 37.
  return height > kDockRows ? static_cast<std::uint16_t>(height - kDockRows) : std::uint16_t{0};
}

}  // namespace

std::string window_key(std::uint64_t index) { return fmt::format("floating-{}", index); }

std::array<WindowRect, 2> standard_layout(std::uint16_t viewport_width) {
  std::array<WindowRect, 2> rects{kStandardLens, kStandardSignal};
  if (viewport_width < kNarrowLayoutBelow) {
    rects[0].x = 3;
    rects[0].y = 8;
    // The sum is done in signed 32 bits so that it can go below zero before max lifts it. At 100
    // columns the second window starts at 59, and at 30 columns at 0.
    rects[1].x = std::max(0, std::int32_t{viewport_width} - 41);
    rects[1].y = 15;
  }
  return rects;
}

WindowRect clamp_window(const WindowRect& rect, std::uint16_t width, std::uint16_t height) {
  return rect.clamp_into(width, window_area_height(height), kMinWindowWidth, kMinWindowHeight, kMaxWindowWidth,
                         kMaxWindowHeight);
}

void Desktop::enable(std::uint16_t width, std::uint16_t height) {
  enabled = true;
  // The rectangles are kept while the desk is off, so they are fitted again to the viewport of the
  // moment it returns.
  clamp_windows(width, height);
}

void Desktop::clamp_windows(std::uint16_t width, std::uint16_t height) {
  for (WindowConfig& window : windows) window.rect = clamp_window(window.rect, width, height);
}

void Desktop::update(const DesktopMsg& message, std::uint16_t width, std::uint16_t height) {
  namespace m = desktop_msg;
  // Indices come only from the desk's own controls; anything else is ignored.
  const auto window = [this](std::uint64_t index) -> WindowConfig* {
    return index < windows.size() ? &windows[index] : nullptr;
  };
  std::visit(
      [&](const auto& msg) {
        using T = std::decay_t<decltype(msg)>;
        if constexpr (std::is_same_v<T, m::ToggleDesk>) {
          if (enabled) {
            enabled = false;
          } else {
            enable(width, height);
          }
        } else if constexpr (std::is_same_v<T, m::ShowWindow>) {
          if (WindowConfig* w = window(msg.index)) {
            // One message is enough from any state: it turns the desk on, unfolds the window,
            // reopens it and gives it focus.
            enabled = true;
            w->visibility = WindowMode::Expanded;
            w->open = true;
            focus = window_key(msg.index);
          }
        } else if constexpr (std::is_same_v<T, m::CloseWindow>) {
          // Only the flag changes; the rectangle stays, so a later ShowWindow brings the window
          // back where it was.
          if (WindowConfig* w = window(msg.index)) w->open = false;
        } else if constexpr (std::is_same_v<T, m::ArrangeWindows>) {
          focus = window_key(1);
          const std::array<WindowRect, 2> layout = standard_layout(width);
          // A fresh WindowConfig also reopens and expands the window through its defaults. The
          // clamp has to follow, because the layout looks at the width alone and ignores the
          // height.
          for (std::size_t i = 0; i < windows.size(); ++i) windows[i] = WindowConfig{layout[i]};
          clamp_windows(width, height);
        } else if constexpr (std::is_same_v<T, m::MoveWindow>) {
          if (WindowConfig* w = window(msg.index)) w->rect = msg.rect;
        } else if constexpr (std::is_same_v<T, m::SetWindowMode>) {
          if (WindowConfig* w = window(msg.index)) w->visibility = msg.mode;
        } else if constexpr (std::is_same_v<T, m::FocusWindow>) {
          focus = msg.key;
        } else if constexpr (std::is_same_v<T, m::TogglePause>) {
          paused = !paused;
        } else if constexpr (std::is_same_v<T, m::SwitchScene>) {
          scene = scene == 0 ? 1 : 0;
        } else if constexpr (std::is_same_v<T, m::DeskPointer>) {
          pointer = std::pair(msg.pointer.x, msg.pointer.y);
          // Every pointer event moves the stored position, but only a left press starts a ripple,
          // dated in scene time and not wall time.
          if (is_left_press(msg.pointer)) ripple_at = scene_time;
        }
      },
      message);
}

}  // namespace vantok::playground::desk
