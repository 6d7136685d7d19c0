/*
 * Repairs the screen where an old picture showed pixels that its successor does not cover, with
 * extra care for double-size rows. restore_under_sprite turns the old sprite's opaque pixels into
 * a grid of dirty cells and walks it row by row. On a normal row each dirty run is blanked and
 * refilled from the mirror at once. On a double-size row the runs are only blanked, in single
 * width, and the full row is repainted after the last of them.
 */
#include "wavelorn_pet/pet/sixel_repaint.hpp"

#include <algorithm>

#include "vantok/render/cell_output.hpp"

namespace vantok::playground::wavelorn_pet {

// Without a mirror there is no record of double-size rows, so nothing is written.
void narrow_sized_rows(const overlay::ScreenMirror* mirror, const render::Rect& rows, std::string& out) {
  if (mirror != nullptr) mirror->with_sized_rows(rows, &out);
}

namespace {

// Blanks over `width` cells from `col` of `row` (1-based), where a
// picture's pixels are: a double-size row goes single width for them.
void blank_sixel_cells(const overlay::ScreenMirror* mirror, std::uint16_t col, std::uint16_t row,
                       std::uint16_t width, std::string& out) {
  // Must come before the move and the blanks, because the row's width mode decides where its
  // columns lie. The rectangle is 0-based and names just this row.
  narrow_sized_rows(mirror, {0, static_cast<std::uint16_t>(row - 1), 1, 1}, out);
  render::command::move_to(out, static_cast<std::uint16_t>(col - 1), static_cast<std::uint16_t>(row - 1));
  out.append(width, ' ');
}

}  // namespace

void repaint_sixel_cells(const overlay::ScreenMirror* mirror, std::uint16_t col, std::uint16_t row,
                         std::uint16_t width, std::string& out) {
  // Row 0 lies off the 1-based screen, and subtracting 1 from it would wrap to 65535.
  if (row == 0) return;
  blank_sixel_cells(mirror, col, row, width, out);
  overlay::ScreenMirror::repaint_row(mirror, col, row, width, out);
}

namespace {

// Dereferences s.pixels, so the caller has to rule out a null picture first. Alpha 128 and above
// counts as covering.
bool opaque_at(const DrawnSprite& s, std::int64_t screen_x, std::int64_t screen_y) {
  const std::int64_t left = std::int64_t{s.col - 1} * s.cell_w + s.x_offset;
  const std::int64_t top = std::int64_t{s.row - 1} * s.cell_h + s.y_offset;
  const std::int64_t x = screen_x - left;
  const std::int64_t y = screen_y - top;
  if (x < 0 || y < 0 || x >= s.size || y >= s.size) return false;
  return (*s.pixels)[(static_cast<std::size_t>(y) * s.size + static_cast<std::size_t>(x)) * 4 + 3] >= 128;
}

}  // namespace

void restore_under_sprite(const DrawnSprite& old, const DrawnSprite* next, std::uint16_t cols, std::uint16_t rows,
                          const overlay::ScreenMirror* mirror, std::string& out) {
  if (old.row > rows || old.col > cols || old.row == 0 || old.col == 0 || old.cell_w == 0 || old.cell_h == 0 ||
      !old.pixels) {
    return;
  }
  // Dropping next here also guarantees that opaque_at never gets a sprite without pixels.
  if (next != nullptr && (next->cell_w != old.cell_w || next->cell_h != old.cell_h || !next->pixels)) next = nullptr;
  const std::size_t cell_rows =
      std::min<std::size_t>((old.size + old.y_offset + old.cell_h - 1) / old.cell_h, rows - old.row + 1u);
  const std::size_t cell_cols =
      std::min<std::size_t>((old.size + old.x_offset + old.cell_w - 1) / old.cell_w, cols - old.col + 1u);
  // One flag per cell, row by row, over the clipped area only; this keeps the later 16-bit rows
  // and columns on the screen.
  std::vector<bool> dirty(cell_rows * cell_cols);
  const std::int64_t left = std::int64_t{old.col - 1} * old.cell_w;
  const std::int64_t top = std::int64_t{old.row - 1} * old.cell_h;
  for (std::size_t y = 0; y < old.size; ++y) {
    const std::size_t cr = (y + old.y_offset) / old.cell_h;
    // Pixel rows only move downward through the cells, so the first one past the clipped area ends
    // the scan.
    if (cr >= cell_rows) break;
    for (std::size_t x = 0; x < old.size; ++x) {
      const std::size_t cc = (x + old.x_offset) / old.cell_w;
      if (cc >= cell_cols) break;
      if ((*old.pixels)[(y * old.size + x) * 4 + 3] < 128 || dirty[cr * cell_cols + cc]) continue;
      const std::int64_t sx = left + old.x_offset + static_cast<std::int64_t>(x);
      const std::int64_t sy = top + old.y_offset + static_cast<std::int64_t>(y);
      if (next == nullptr || !opaque_at(*next, sx, sy)) dirty[cr * cell_cols + cc] = true;
    }
  }
  bool reset = false;
  // Either a dirty run or a whole-row repaint may be the first to write, so both go through this;
  // the reset is still written at most once.
  const auto reset_pen = [&] {
    if (!reset) out += render::command::SGR_RESET;
    reset = true;
  };
  for (std::size_t cr = 0; cr < cell_rows; ++cr) {
    const auto row = static_cast<std::uint16_t>(old.row + cr);
    // A double-size row is blanked run by run and comes back whole once.
    // The first row went single width for the picture even where it showed
    // no pixel; a new whale starting there makes it so again.
    const bool sized = mirror != nullptr && mirror->sized_row(static_cast<std::uint16_t>(row - 1));
    bool whole = sized && cr == 0;
    std::size_t cc = 0;
    while (cc < cell_cols) {
      if (!dirty[cr * cell_cols + cc]) {
        ++cc;
        continue;
      }
      std::size_t end = cc;
      while (end < cell_cols && dirty[cr * cell_cols + end]) ++end;
      reset_pen();
      const auto col = static_cast<std::uint16_t>(old.col + cc);
      const auto width = static_cast<std::uint16_t>(end - cc);
      if (sized) {
        // Only blanks are written here. Refilling the run now would put its text on a row that is
        // still single width.
        blank_sixel_cells(mirror, col, row, width, out);
        whole = true;
      } else {
        repaint_sixel_cells(mirror, col, row, width, out);
      }
      cc = end;
    }
    if (whole) {
      reset_pen();
      // Runs from column 1 over the full width, and only after the last run, since later blanks
      // would wipe out restored text.
      overlay::ScreenMirror::repaint_row(mirror, 1, row, cols, out);
    }
  }
}

}  // namespace vantok::playground::wavelorn_pet
