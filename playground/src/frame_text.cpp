/*
 * Joins the symbols of a span of cells, in order, into one string.
 */
#include "frame_text.hpp"

namespace vantok::playground {

std::string row_text(std::span<const render::Cell> cells) {
  std::string out;
  for (const render::Cell& c : cells) c.content.symbol.append_to(out);
  return out;
}

}  // namespace vantok::playground
