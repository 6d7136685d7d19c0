#pragma once
// Bytes a terminal sends as input: what the decoder reads, and what a
// program standing in for a terminal writes to its own child.

#include <string_view>

namespace vantok::render::input_sequence {

inline constexpr std::string_view PASTE_START = "\x1b[200~";
inline constexpr std::string_view PASTE_END = "\x1b[201~";
// The arrows in normal and in application cursor-key mode.
inline constexpr std::string_view ARROW_UP = "\x1b[A";
inline constexpr std::string_view ARROW_DOWN = "\x1b[B";
inline constexpr std::string_view APPLICATION_ARROW_UP = "\x1bOA";
inline constexpr std::string_view APPLICATION_ARROW_DOWN = "\x1bOB";
// The starts of the mouse reports: SGR, and the X10 form whose three
// values follow as single bytes.
inline constexpr std::string_view SGR_MOUSE_REPORT = "\x1b[<";
inline constexpr std::string_view X10_MOUSE_REPORT = "\x1b[M";

}  // namespace vantok::render::input_sequence
