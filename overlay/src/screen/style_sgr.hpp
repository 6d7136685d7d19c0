#pragma once
// The full SGR of a cell style: "\x1b[0" then the attributes and colours, "m".

#include <string>

#include "screen/cell.hpp"

namespace vantok::overlay::screen {

void append_style(std::string& out, const Pen& pen);

}  // namespace vantok::overlay::screen
