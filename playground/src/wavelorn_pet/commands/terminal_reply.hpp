#pragma once
// Which control sequences in the input are a terminal's replies to queries
// (focus, cursor position, attributes, status, window, keyboard and mode
// reports) rather than keys the user pressed.

#include <cstdint>
#include <string_view>

namespace vantok::playground::wavelorn_pet {

// `parameters` are the bytes between "ESC [" and the final byte.
bool is_terminal_reply(std::uint8_t final_byte, std::string_view parameters);

}  // namespace vantok::playground::wavelorn_pet
