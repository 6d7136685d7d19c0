#pragma once
// A row of a frame as text, in the three readings the tests compare with.

#include <cstdint>
#include <string>

#include "vantok/render/buffer.hpp"

namespace vantok::test_support {

inline std::string cell_text(const render::Cell& cell) {
  return cell.content.symbol.is_empty() ? std::string(" ") : std::string(cell.content.symbol.text());
}

// As the user reads it: wide characters once, trailing blanks dropped.
inline std::string row_text(const render::Buffer& frame, std::uint16_t y) {
  std::string text;
  for (std::uint16_t x = 0; x < frame.width(); ++x) {
    const render::Cell& cell = frame.cell(x, y);
    if (!cell.is_continuation()) text += cell_text(cell);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Cell by cell: a wide character's second cell reads as a blank; trailing
// blanks dropped.
inline std::string row(const render::Buffer& frame, std::uint16_t y) {
  std::string text;
  for (std::uint16_t x = 0; x < frame.width(); ++x) text += cell_text(frame.cell(x, y));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The whole width, trailing blanks kept: continuation cells are left out, and
// empty cells (and, with `blank` set, spaces) show as `blank`.
inline std::string full_row(const render::Buffer& b, std::uint16_t y, char blank = ' ') {
  std::string out;
  for (std::uint16_t x = 0; x < b.width(); ++x) {
    const render::Cell& c = b.cell(x, y);
    if (c.is_continuation()) continue;
    const bool empty = c.content.symbol.is_empty() || c.content.symbol == render::Symbol::scalar(U' ');
    if (empty && (blank != ' ' || c.content.symbol.is_empty())) out += blank;
    else c.content.symbol.append_to(out);
  }
  return out;
}

}  // namespace vantok::test_support
