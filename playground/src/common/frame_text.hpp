#pragma once
// What a run of buffer cells shows, as plain text: headless checks read
// frames row by row and search them for expected words.

#include <span>
#include <string>

#include "vantok/render/cell.hpp"

namespace vantok::playground {

// The symbols in order, without separators; empty symbols and cells
// covered by a wide glyph add nothing.
std::string row_text(std::span<const render::Cell> cells);

}  // namespace vantok::playground
