#pragma once
// What the program asks of the terminal it runs in before any experience
// takes it over: whether standard input and output are terminals. The
// window's size is render's `Terminal::window_size`.

#include "common/error.hpp"

namespace vantok::playground {

// Standard input and then standard output are terminals.
bool stdio_are_terminals();

// The guard experiences call before they take over the terminal.
Result require_interactive_terminal();

}  // namespace vantok::playground
