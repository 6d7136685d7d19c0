#pragma once
// The line that moves the user's shell to a directory, quoted for the shell
// the session actually runs, or why none can be typed.

#include <expected>
#include <string>
#include <string_view>

namespace vantok::playground::hud {

// Typed before every command line the HUD sends: end of line, then kill the
// line, so that text the user had half typed is not run with it.
inline constexpr std::string_view kClearLine = "\x05\x15";

// `shell`: the program the session runs (a path or a name). The result is
// the whole text to type, or one of the fixed refusal messages.
std::expected<std::string, std::string_view> cd_command(std::string_view path, std::string_view shell);

// The program's file name without its final extension, ASCII lower-cased; a
// name whose only dot is its first character keeps it. Empty when there is
// no file name.
std::string shell_stem(std::string_view shell);

}  // namespace vantok::playground::hud
