#include "common/frame_text.hpp"

namespace vantok::playground {

std::string row_text(std::span<const render::Cell> cells) {
  std::string out;
  for (const render::Cell& c : cells) {
    // A cell covered by a wide glyph further left adds nothing of its own.
    if (!c.owner) c.content.symbol.append_to(out);
  }
  return out;
}

}  // namespace vantok::playground
