#pragma once
// Running a runtime in the terminal: the runtime core becomes the render
// event loop's application, fullscreen or in an inline viewport.

#include <memory>

#include "vantok/tui/error.hpp"
#include "vantok/tui/runtime/runtime_core.hpp"

namespace vantok::tui {

// Runs until the app quits, the exit key is pressed or the loop ends, then
// shuts the runtime down and hands it back (its model still inside). Refuses
// inside an async runtime; a terminal or loop failure is a `TuiError`.
TuiResult<std::unique_ptr<RuntimeCore>> run_in_terminal(std::unique_ptr<RuntimeCore> core);

}  // namespace vantok::tui
