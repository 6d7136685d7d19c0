#include "screen/cell.hpp"

#include "vantok/render/text.hpp"

namespace vantok::overlay {

bool ScreenCell::is_single_char() const {
  return !text.empty() && render::text::decode(text).second == text.size();
}

namespace screen {

CellColor unpack_color(PackedColor c) {
  switch (c >> 24) {
    case 1: return CellColor::indexed(static_cast<std::uint8_t>(c));
    case 2: return CellColor::rgb(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                  static_cast<std::uint8_t>(c >> 16));
    default: return {};
  }
}

void Row::append_text(const Cell& cell, std::string& out) const {
  if (cell.is_cluster()) {
    out += clusters[cell.ch & ~kClusterFlag];
  } else if (cell.ch < 0x80) {
    if (cell.ch != 0) out += static_cast<char>(cell.ch);
  } else {
    render::text::append_utf8(out, cell.ch);
  }
}

char32_t Row::store_cluster(std::string text) {
  if (clusters.size() >= cells.size() + 8) {
    std::vector<std::string> kept;
    for (auto& c : cells) {
      if (!c.is_cluster()) continue;
      kept.push_back(std::move(clusters[c.ch & ~kClusterFlag]));
      c.ch = kClusterFlag | static_cast<char32_t>(kept.size() - 1);
    }
    clusters = std::move(kept);
  }
  clusters.push_back(std::move(text));
  return kClusterFlag | static_cast<char32_t>(clusters.size() - 1);
}

void Row::fit(std::size_t columns) {
  if (columns < cells.size() && columns > 0 && cells[columns - 1].is_wide()) {
    cells[columns - 1] = Cell::blank(cells[columns - 1].bg);
  }
  cells.resize(columns, Cell::blank());
  used = std::min(used, columns);
}

}  // namespace screen
}  // namespace vantok::overlay
