#pragma once
// What the runtime hands to an app's input observer: one terminal input
// event, or the input capabilities the event loop reports once the terminal
// is entered.

#include <variant>

#include "vantok/render/input_event.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::tui {

using RuntimeInput = std::variant<render::Event, render::InputCapabilities>;

}  // namespace vantok::tui
