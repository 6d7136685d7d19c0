#pragma once
// The whale as last drawn in Sixel, and the repaint of the cells a moved
// whale uncovers: Sixel pixels stay until text is written over them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vantok/overlay/screen_mirror.hpp"

namespace vantok::playground::wavelorn_pet {

// The whale as last drawn.
struct DrawnSprite {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // S x S RGBA8
  std::size_t pixel_count = 0;
  std::uint32_t size = 0;
  std::uint16_t x_offset = 0;
  std::uint16_t y_offset = 0;
  std::uint16_t col = 0;  // 1-based
  std::uint16_t row = 0;
  std::uint16_t cell_w = 0;
  std::uint16_t cell_h = 0;
};

// xterm lays pictures and text on a double-width or double-height row at
// other columns, and crashes drawing a wide character there. The rows of
// `rows` (the first row a picture starts on, a box's rows) that the mirror
// has double size go single width for the drawing; the repaint of their
// cells puts them back whole.
void narrow_sized_rows(const overlay::ScreenMirror* mirror, const render::Rect& rows, std::string& out);

// Repaints `width` cells of a row from the mirror, blanks written over them
// first: a terminal may keep the Sixel pixels of merely erased cells and show
// them again when it redraws (a screen switch), but never under characters.
// On a double-size row the blanks go where the pixels are, the row made
// single width for them, and the row comes back whole.
// The pen must be the default one.
void repaint_sixel_cells(const overlay::ScreenMirror* mirror, std::uint16_t col, std::uint16_t row,
                         std::uint16_t width, std::string& out);

// Repaints from the mirror the cells where the old whale showed pixels that
// the new one (none: nothing) does not cover, and the row it started on
// when drawing it made that row single width.
void restore_under_sprite(const DrawnSprite& old, const DrawnSprite* next, std::uint16_t cols, std::uint16_t rows,
                          const overlay::ScreenMirror* mirror, std::string& out);

}  // namespace vantok::playground::wavelorn_pet
