#pragma once
// The screen model's storage: 16-byte cells in rows; a cell's text is one code
// point, or an index into its row's clusters when several code points joined.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "vantok/overlay/screen_cell.hpp"

namespace vantok::overlay::screen {

// Colour packed as kind << 24 | payload (index, or r | g << 8 | b << 16).
using PackedColor = std::uint32_t;
constexpr PackedColor kDefaultColor = 0;
constexpr PackedColor indexed_color(unsigned i) { return 1u << 24 | (i & 0xFF); }
constexpr PackedColor rgb_color(unsigned r, unsigned g, unsigned b) {
  return 2u << 24 | (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
}
CellColor unpack_color(PackedColor c);

enum Attr : std::uint8_t {
  Bold = 1,
  Dim = 2,
  Italic = 4,
  Underline = 8,
  Inverse = 16,
  Blink = 32,
  Conceal = 64,
  Strike = 128,
};

// `decoration` names the rarer renditions in the screen's Decorations.
struct Pen {
  PackedColor fg = kDefaultColor;
  PackedColor bg = kDefaultColor;
  std::uint8_t attrs = 0;
  std::uint16_t decoration = 0;
  bool is_default() const { return fg == kDefaultColor && bg == kDefaultColor && attrs == 0 && decoration == 0; }
  friend bool operator==(const Pen&, const Pen&) = default;
};

// Marks `Cell::ch` as an index into `Row::clusters`.
constexpr char32_t kClusterFlag = 0x80000000u;

struct Cell {
  // Shifted: `ch` is a 7-bit character a child sent through a line-drawing
  // G2 or G3, which only some terminals draw as lines; it is sent back the
  // same way, so each terminal draws it as it did.
  // Protected: a selective erase spares it (DECSCA).
  enum Flags : std::uint8_t { Wide = 1, Continuation = 2, Shifted = 4, Protected = 8 };

  char32_t ch = 0;  // 0: no text
  PackedColor fg = kDefaultColor;
  PackedColor bg = kDefaultColor;
  std::uint8_t attrs = 0;
  std::uint8_t flags = 0;
  std::uint16_t decoration = 0;

  static Cell blank(PackedColor bg = kDefaultColor) { return Cell{0, kDefaultColor, bg, 0, 0, 0}; }
  Pen pen() const { return {fg, bg, attrs, decoration}; }
  bool is_wide() const { return flags & Wide; }
  bool is_continuation() const { return flags & Continuation; }
  bool is_cluster() const { return ch & kClusterFlag; }
  bool is_shifted() const { return flags & Shifted; }
  bool is_protected() const { return flags & Protected; }
  // No text and nothing that shows: the erase of a repaint covers it.
  bool is_blank() const {
    return ch == 0 && fg == kDefaultColor && bg == kDefaultColor && attrs == 0 && decoration == 0;
  }
};

static_assert(std::is_trivially_copyable_v<Cell> && sizeof(Cell) == 16);

// A shell-integration mark kitty keeps on a line (OSC 133): a prompt (A,
// also a secondary one) or the start of a command's output (C).
enum class PromptMark : std::uint8_t { None, Prompt, Output };

struct Row {
  std::vector<Cell> cells;
  std::vector<std::string> clusters;
  // Cells from here on are all Cell::blank(): a clear need not touch them,
  // so a scroll costs what the line held, not the screen's width.
  std::size_t used = 0;
  // The line's DEC size: 0 single, '3' or '4' the top or bottom half of
  // double height, '6' double width. A row erased whole is single again.
  std::uint8_t line_size = 0;
  // The line goes on in the next row: text wrapped there, not a new line.
  bool wrapped = false;
  // Cells a narrower window cut off the row, kept for a wider one.
  std::vector<Cell> kept;
  // Goes with the line; an erase of the whole line drops it, one of its
  // cells does not (kitty, measured).
  PromptMark prompt = PromptMark::None;

  void touch(std::size_t end) { used = std::max(used, std::min(end, cells.size())); }
  void clear(std::size_t columns, PackedColor bg) {
    if (bg == kDefaultColor && cells.size() == columns) {
      // A blank cell is all zero bytes.
      std::memset(static_cast<void*>(cells.data()), 0, used * sizeof(Cell));
    } else {
      cells.assign(columns, Cell::blank(bg));
    }
    used = bg == kDefaultColor ? 0 : columns;
    clusters.clear();
    line_size = 0;
    wrapped = false;
    kept.clear();
    prompt = PromptMark::None;
  }
  // Writes printable ASCII from column x on in one pen, a space as no text,
  // each cell with `flags`.
  void put_ascii(std::size_t x, const unsigned char* text, std::size_t n, const Pen& pen, std::uint8_t flags = 0);
  // Appends the cell's text (nothing for a blank cell) as UTF-8.
  void append_text(const Cell& cell, std::string& out) const;
  // The same as the terminal is to get it: a shifted cell through a
  // line-drawing G2, with ASCII in G2 again after it.
  void append_sent(const Cell& cell, std::string& out) const;
  // Stores a cluster for a cell, dropping clusters no cell refers to when
  // the row has collected too many.
  char32_t store_cluster(std::string text);
  // Puts `cell`, a cell of `from`, at x, the text of its cluster with it.
  void put_cell(std::size_t x, Cell cell, const Row& from);
};

}  // namespace vantok::overlay::screen
