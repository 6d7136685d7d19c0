#pragma once
// The bytes that switch the terminal's modes on and off.

#include <algorithm>
#include <array>
#include <string_view>

namespace vantok::render::mode_sequence {

inline constexpr std::string_view ENTER_ALT_SCREEN = "\x1b[?1049h";
inline constexpr std::string_view CLEAR_SCREEN = "\x1b[2J";
inline constexpr std::string_view BRACKETED_PASTE_ON = "\x1b[?2004h";
// The mouse modes one at a time, in the order they go on; they go off in the
// reverse order. The report encoding goes on before the tracking that sends
// reports, so that no report leaves in the default encoding.
inline constexpr std::string_view MOUSE_SGR_REPORTS_ON = "\x1b[?1006h";
inline constexpr std::string_view MOUSE_BUTTONS_ON = "\x1b[?1000h";
inline constexpr std::string_view MOUSE_DRAG_ON = "\x1b[?1002h";
inline constexpr std::string_view MOUSE_MOTION_ON = "\x1b[?1003h";
inline constexpr std::string_view MOUSE_MOTION_OFF = "\x1b[?1003l";
inline constexpr std::string_view MOUSE_DRAG_OFF = "\x1b[?1002l";
inline constexpr std::string_view MOUSE_BUTTONS_OFF = "\x1b[?1000l";
inline constexpr std::string_view MOUSE_SGR_REPORTS_OFF = "\x1b[?1006l";

// The bytes of several sequences in a row, as one constant.
template <const std::string_view&... Parts>
struct Joined {
  static constexpr std::array<char, (Parts.size() + ...)> bytes = [] {
    std::array<char, (Parts.size() + ...)> out{};
    auto at = out.begin();
    ((at = std::ranges::copy(Parts, at).out), ...);
    return out;
  }();
  static constexpr std::string_view view{bytes.data(), bytes.size()};
};

inline constexpr std::string_view MOUSE_ON =
    Joined<MOUSE_SGR_REPORTS_ON, MOUSE_BUTTONS_ON, MOUSE_DRAG_ON, MOUSE_MOTION_ON>::view;
inline constexpr std::string_view FOCUS_ON = "\x1b[?1004h";
inline constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
// DECAWM off: text at the right edge stays on its line.
inline constexpr std::string_view WRAP_OFF = "\x1b[?7l";
inline constexpr std::string_view WRAP_ON = "\x1b[?7h";
// Disambiguated keys, event types, alternate keys, every key as a sequence.
inline constexpr std::string_view KEYBOARD_PUSH = "\x1b[>15u";
inline constexpr std::string_view KEYBOARD_POP = "\x1b[<u";
inline constexpr std::string_view FOCUS_OFF = "\x1b[?1004l";
inline constexpr std::string_view BRACKETED_PASTE_OFF = "\x1b[?2004l";
inline constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
inline constexpr std::string_view MOUSE_OFF =
    Joined<MOUSE_MOTION_OFF, MOUSE_DRAG_OFF, MOUSE_BUTTONS_OFF, MOUSE_SGR_REPORTS_OFF>::view;
inline constexpr std::string_view LEAVE_ALT_SCREEN = "\x1b[?1049l";

}  // namespace vantok::render::mode_sequence
