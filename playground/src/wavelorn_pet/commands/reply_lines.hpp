#pragma once
// The rules a pack's strings follow: reply lines and command patterns, and
// how a commands list is written in messages.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantok::playground::wavelorn_pet {

// Nothing when every line has text after trimming, no control character and
// no exact twin earlier in the list, and the list is not empty; otherwise the
// message naming the list as `name`.
std::optional<std::string> validate_reply_lines(std::string_view name, std::span<const std::string> lines,
                                                bool chinese);

// Words of ASCII letters, digits and "+-./:=@_" separated by single spaces.
bool is_command_pattern(std::string_view pattern);

// `["cargo", "go"]`: each command quoted and escaped, comma-separated.
std::string commands_display(std::span<const std::string> commands);

}  // namespace vantok::playground::wavelorn_pet
