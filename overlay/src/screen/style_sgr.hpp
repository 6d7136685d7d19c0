#pragma once
// The full SGR of a cell style: CSI "0" then the attributes and colours, "m"
// (split in two when too long for one); and the OSC 8 that opens or closes a
// cell's link.

#include <string>

#include "screen/cell.hpp"
#include "screen/decorations.hpp"

namespace vantok::overlay::screen {

void append_style(std::string& out, const Pen& pen, const Decoration& decoration);
// Opens `link` ("params;URI"), or closes the open one when it is empty.
void append_link(std::string& out, const std::string& link);

}  // namespace vantok::overlay::screen
