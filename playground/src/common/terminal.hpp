#pragma once
// What the program asks of the terminal it runs in before any experience
// takes it over: whether standard input and output are terminals, and the
// window's size.

#include <cstdint>
#include <expected>

#include "common/error.hpp"
#include "vantok/render/io_error.hpp"

namespace vantok::playground {

// Standard input and then standard output are terminals.
bool stdio_are_terminals();

// The guard experiences call before they take over the terminal.
Result require_interactive_terminal();

struct WindowSize {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  std::uint16_t pixel_width = 0;
  std::uint16_t pixel_height = 0;
};

// The window of the terminal on standard output (else standard input), at
// most `render::kMaxTerminalSize`; an error when neither is a terminal or it
// reports no cells.
std::expected<WindowSize, IoError> window_size();

}  // namespace vantok::playground
