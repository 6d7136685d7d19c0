#pragma once
// Text from outside the program (arguments, values, paths, environment) as a
// message shows it: control characters and `quote` escaped the way
// `escape_debug` does, invalid UTF-8 as U+FFFD, without the quotes around it,
// so that no byte of it can reach the user's terminal as a control sequence.

#include <string>
#include <string_view>

namespace vantok::playground {

// The `quote` for text a message shows bare, with no quotes around it
// ("Saved x.svg"): only controls and backslashes are escaped.
inline constexpr char kUnquoted = '\0';

std::string outside_text(std::string_view text, char quote = '\'');

}  // namespace vantok::playground
