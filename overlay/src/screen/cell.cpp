/*
 * Writes text into the rows of the screen model and reads it back as UTF-8, and unpacks the
 * colours of its cells. Text of several code points lives in its row's cluster list, with a
 * flagged index in the cell, so such a cell means something only together with its own row.
 */
#include "screen/cell.hpp"

#include <bit>
#include <cstddef>

#include "vantok/render/cell_output.hpp"
#include "vantok/render/text.hpp"

namespace vantok::overlay {

bool ScreenCell::is_single_char() const {
  return !text.empty() && render::text::decode(text).second == text.size();
}

namespace screen {

CellColor unpack_color(PackedColor c) {
  switch (c >> 24) {
    // The cast keeps the low byte, the payload: 0x02030201 unpacks to red 1, green 2, blue 3.
    case 1: return CellColor::indexed(static_cast<std::uint8_t>(c));
    case 2: return CellColor::rgb(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                  static_cast<std::uint8_t>(c >> 16));
    default: return {};
  }
}

// The run must fit: x + n is not checked against the row, and `used` is not raised here.
void Row::put_ascii(std::size_t x, const unsigned char* text, std::size_t n, const Pen& pen, std::uint8_t flags) {
  Cell* out = cells.data() + x;
  if constexpr (std::endian::native == std::endian::little && offsetof(Cell, fg) == 4 && offsetof(Cell, bg) == 8 &&
                offsetof(Cell, attrs) == 12 && offsetof(Cell, flags) == 13 && offsetof(Cell, decoration) == 14) {
    // A cell as two words, only the first of which changes along the run:
    // two stores a cell instead of one for each field.
    const std::uint64_t colour = std::uint64_t{pen.fg} << 32;
    // Each shift is the field's offset within the second word: bytes 12, 13 and 14 of the cell
    // land at bits 32, 40 and 48.
    const std::uint64_t rest =
        pen.bg | std::uint64_t{pen.attrs} << 32 | std::uint64_t{flags} << 40 | std::uint64_t{pen.decoration} << 48;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t first = colour | (text[i] == ' ' ? 0u : text[i]);
      std::memcpy(bytes + i * sizeof(Cell), &first, 8);
      std::memcpy(bytes + i * sizeof(Cell) + 8, &rest, 8);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = Cell{text[i] == ' ' ? 0u : text[i], pen.fg, pen.bg, pen.attrs, flags, pen.decoration};
    }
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

void Row::append_sent(const Cell& cell, std::string& out) const {
  if (!cell.is_shifted()) return append_text(cell, out);
  render::command::designate_charset(out, '*', '0');
  render::command::single_shift(out, 2);
  append_text(cell, out);
  render::command::designate_charset(out, '*', 'B');
}

void Row::put_cell(std::size_t x, Cell cell, const Row& from) {
  // An index from another row would name the wrong text here. The string is copied before
  // `store_cluster` can compact the list, so `from` may be this very row.
  if (cell.is_cluster()) cell.ch = store_cluster(from.clusters[cell.ch & ~kClusterFlag]);
  cells[x] = cell;
}

char32_t Row::store_cluster(std::string text) {
  // A cell refers to one cluster at most, so compacting an 80-column row with nothing kept leaves
  // 80 or fewer, and at least eight more fit before the next walk. Kept cells are renumbered too,
  // or they would point at moved texts. Each text is moved out once, so no two cells may share an
  // index.
  if (clusters.size() >= cells.size() + kept.size() + 8) {
    std::vector<std::string> live;
    for (auto* part : {&cells, &kept}) {
      for (auto& c : *part) {
        if (!c.is_cluster()) continue;
        live.push_back(std::move(clusters[c.ch & ~kClusterFlag]));
        c.ch = kClusterFlag | static_cast<char32_t>(live.size() - 1);
      }
    }
    clusters = std::move(live);
  }
  clusters.push_back(std::move(text));
  return kClusterFlag | static_cast<char32_t>(clusters.size() - 1);
}

}  // namespace screen
}  // namespace vantok::overlay
