#pragma once
// The bytes that switch the terminal's modes on and off.

#include <string_view>

namespace vantok::render::mode_sequence {

inline constexpr std::string_view ENTER_ALT_SCREEN = "\x1b[?1049h";
inline constexpr std::string_view CLEAR_SCREEN = "\x1b[2J";
inline constexpr std::string_view BRACKETED_PASTE_ON = "\x1b[?2004h";
inline constexpr std::string_view MOUSE_ON = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
inline constexpr std::string_view FOCUS_ON = "\x1b[?1004h";
inline constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
// Disambiguated keys, event types, alternate keys, every key as a sequence.
inline constexpr std::string_view KEYBOARD_PUSH = "\x1b[>15u";
inline constexpr std::string_view KEYBOARD_POP = "\x1b[<u";
inline constexpr std::string_view FOCUS_OFF = "\x1b[?1004l";
inline constexpr std::string_view BRACKETED_PASTE_OFF = "\x1b[?2004l";
inline constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
inline constexpr std::string_view MOUSE_OFF = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
inline constexpr std::string_view LEAVE_ALT_SCREEN = "\x1b[?1049l";

}  // namespace vantok::render::mode_sequence
