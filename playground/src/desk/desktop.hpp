#pragma once
// The floating spatial desk: two windows that can float over every page and
// the state of the 3D scene the desk page draws, with the messages that
// change them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <vantok/tui/widgets/canvas_pointer.hpp>
#include <vantok/tui/widgets/floating_window.hpp>

namespace vantok::playground::desk {

using tui::WindowMode;
using tui::WindowRect;

// One floating window.
struct WindowConfig {
  WindowRect rect;
  WindowMode visibility = WindowMode::Expanded;
  bool open = true;
  friend bool operator==(const WindowConfig&, const WindowConfig&) = default;
};

namespace desktop_msg {
struct ToggleDesk {};
struct ShowWindow { std::uint64_t index = 0; };
struct CloseWindow { std::uint64_t index = 0; };
struct ArrangeWindows {};
struct MoveWindow { WindowRect rect; std::uint64_t index = 0; };
struct SetWindowMode { WindowMode mode = WindowMode::Expanded; std::uint64_t index = 0; };
struct FocusWindow { std::string key; };
struct TogglePause {};
struct SwitchScene {};
struct DeskPointer { tui::CanvasPointer pointer; };
}  // namespace desktop_msg

using DesktopMsg =
    std::variant<desktop_msg::ToggleDesk, desktop_msg::ShowWindow, desktop_msg::CloseWindow,
                 desktop_msg::ArrangeWindows, desktop_msg::MoveWindow, desktop_msg::SetWindowMode,
                 desktop_msg::FocusWindow, desktop_msg::TogglePause, desktop_msg::SwitchScene,
                 desktop_msg::DeskPointer>;

// The seven bottom rows of the screen belong to the desk's dock.
inline constexpr std::uint16_t kDockRows = 7;
inline constexpr std::uint16_t kMinWindowWidth = 28;
inline constexpr std::uint16_t kMinWindowHeight = 11;
inline constexpr std::uint16_t kMaxWindowWidth = 90;
inline constexpr std::uint16_t kMaxWindowHeight = 32;
// Below this viewport width the narrow layout places the windows.
inline constexpr std::uint16_t kNarrowLayoutBelow = 108;
inline constexpr WindowRect kStandardLens{30, 11, 43, 19};
inline constexpr WindowRect kStandardSignal{68, 21, 38, 14};

// A left-button press: what starts a ripple.
inline bool is_left_press(const tui::CanvasPointer& pointer) {
  return pointer.kind == render::MouseEventKind::Press && pointer.button == render::MouseButton::Left;
}

// "floating-{index}".
std::string window_key(std::uint64_t index);
// The standard layout of both windows, or the narrow one below 108 columns.
std::array<WindowRect, 2> standard_layout(std::uint16_t viewport_width);
// `rect` kept inside the window area of a width × height viewport.
WindowRect clamp_window(const WindowRect& rect, std::uint16_t width, std::uint16_t height);

struct Desktop {
  bool enabled = false;
  std::array<WindowConfig, 2> windows{WindowConfig{kStandardLens}, WindowConfig{kStandardSignal}};
  std::optional<std::string> focus = std::string("floating-1");
  std::uint64_t scene = 0;  // 0 or 1; `morph` eases toward it
  double morph = 0;
  double scene_time = 0;
  double ripple_at = -10.0;
  bool paused = false;
  std::optional<std::pair<double, double>> pointer;

  // Shows the desk and fits both windows to the viewport.
  void enable(std::uint16_t width, std::uint16_t height);
  // Both windows kept inside the window area, window 0 first.
  void clamp_windows(std::uint16_t width, std::uint16_t height);
  // Applies one message; width and height are the viewport's.
  void update(const DesktopMsg& message, std::uint16_t width, std::uint16_t height);

  friend bool operator==(const Desktop&, const Desktop&) = default;
};

}  // namespace vantok::playground::desk
