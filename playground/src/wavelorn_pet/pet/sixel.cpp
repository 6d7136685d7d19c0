/*
 * Encodes RGBA pictures as Sixel strings and repaints the terminal cells that a moved picture
 * uncovers. Encoding maps pixels to a fixed palette or to transparent, then walks the picture in
 * bands six pixels high and writes one run-length-coded line for each colour present. Restoring
 * compares the old and the next sprite in screen pixels, marks the cells to repair and rewrites
 * them in horizontal runs from the mirror. Both halves treat alpha below 128 as transparent and
 * must agree on it, or pixels would be left behind. Output is appended to the caller's string.
 */
#include "wavelorn_pet/pet/sixel.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include <fmt/format.h>

#include "vantok/render/cell_output.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// One past the last palette index, which is why indices are held in 16 bits.
constexpr std::uint16_t kTransparent = 256;
constexpr std::size_t kBand = 6;

// Packs the colour as 3 bits of red, 3 of green and 2 of blue. For example (200, 100, 50) gives
// 192 | 12 | 0 = 204.
std::uint16_t palette_index(const std::uint8_t* p) {
  if (p[3] < 128) return kTransparent;
  return static_cast<std::uint16_t>((p[0] & 224) | ((p[1] >> 3) & 28) | (p[2] >> 6));
}

void append_run(std::string& out, std::size_t n, char c) {
  // The repeat form takes at least three characters, so it saves space only from four sixels on.
  if (n > 3) {
    fmt::format_to(std::back_inserter(out), "!{}{}", n, c);
  } else {
    out.append(n, c);
  }
}

// One colour's sixels of a band, run-length coded.
void append_sixels(std::string& out, std::span<const std::uint8_t> masks) {
  std::size_t i = 0;
  while (i < masks.size()) {
    std::size_t j = i + 1;
    while (j < masks.size() && masks[j] == masks[i]) ++j;
    // The six mask bits, lowest bit for the top pixel, are offset by 63 into '?' to '~'. Mask 5,
    // the first and third pixel, becomes 'D'.
    append_run(out, j - i, static_cast<char>(63 + masks[i]));
    i = j;
  }
}

}  // namespace

// Takes a 1-based cell while move_to counts from 0, so col and row must be at least 1; a 0 would
// wrap to 65535.
void encode_sixel(std::string& out, std::uint16_t col, std::uint16_t row, std::uint32_t width,
                  std::span<const std::uint8_t> rgba, std::uint16_t x_offset, std::uint16_t y_offset) {
  render::command::move_to(out, static_cast<std::uint16_t>(col - 1), static_cast<std::uint16_t>(row - 1));
  encode_sixel_picture(out, width, rgba, x_offset, y_offset);
}

void encode_sixel_picture(std::string& out, std::uint32_t width, std::span<const std::uint8_t> rgba,
                          std::uint16_t x_offset, std::uint16_t y_offset) {
  const std::size_t w = width;
  // A zero width gives an empty picture instead of a division by zero, and an incomplete last row
  // is dropped.
  const std::size_t height = w == 0 ? 0 : rgba.size() / 4 / w;
  std::vector<std::uint16_t> index(w * height);
  std::array<bool, 256> used{};
  for (std::size_t i = 0; i < index.size(); ++i) {
    index[i] = palette_index(&rgba[i * 4]);
    if (index[i] != kTransparent) used[index[i]] = true;
  }
  const std::size_t total_h = height + y_offset;
  // The second parameter, 1, makes the terminal leave unset pixels as they are, which transparency
  // relies on. The raster size includes the offsets.
  fmt::format_to(std::back_inserter(out), "\x1bP0;1q\"1;1;{};{}", w + x_offset, total_h);
  for (unsigned i = 0; i < 256; ++i) {
    if (used[i]) {
      // Sixel colours are percentages, so each field is scaled to 0..100. Index 204 has fields 6,
      // 3 and 0 and is defined as 85;42;0.
      fmt::format_to(std::back_inserter(out), "#{};2;{};{};{}", i, (i >> 5) * 100 / 7, ((i >> 2) & 7) * 100 / 7,
                     (i & 3) * 100 / 3);
    }
  }
  // Per colour, the band's masks and its last non-empty column; only the
  // colours present in a band are touched and cleared again.
  std::vector<std::uint8_t> masks(256 * w);
  std::array<std::size_t, 256> last{};
  std::array<bool, 256> present{};
  for (std::size_t band_top = 0; band_top < total_h; band_top += kBand) {
    if (band_top > 0) out += '-';
    present.fill(false);
    for (std::size_t k = 0; k < kBand && band_top + k < total_h; ++k) {
      const std::size_t y = band_top + k;
      // Rows inside the vertical offset stay empty. With an offset of 2 the picture's first row
      // lands in bit 2 of the first band.
      if (y < y_offset) continue;
      const std::uint16_t* line = &index[(y - y_offset) * w];
      for (std::size_t x = 0; x < w; ++x) {
        const std::uint16_t c = line[x];
        if (c == kTransparent) continue;
        masks[c * w + x] |= static_cast<std::uint8_t>(1u << k);
        if (!present[c]) {
          present[c] = true;
          last[c] = x;
        } else {
          last[c] = std::max(last[c], x);
        }
      }
    }
    for (std::size_t c = 0; c < 256; ++c) {
      if (!present[c]) continue;
      fmt::format_to(std::back_inserter(out), "#{}", c);
      // '?' is an empty sixel. The horizontal offset is repeated for each colour because '$' goes
      // back to the left edge.
      if (x_offset != 0) fmt::format_to(std::back_inserter(out), "!{}?", x_offset);
      const std::span<std::uint8_t> line(&masks[c * w], last[c] + 1);
      append_sixels(out, line);
      // The masks are shared by all bands and must be zero again for the next one. Nothing was set
      // beyond last[c], so clearing this far is enough.
      std::fill(line.begin(), line.end(), std::uint8_t{0});
      // Returns to the start of the same band, so the next colour is laid over this one.
      out += '$';
    }
  }
  out += "\x1b\\";
}

void repaint_sixel_cells(const overlay::ScreenMirror* mirror, std::uint16_t col, std::uint16_t row,
                         std::uint16_t width, std::string& out) {
  render::command::move_to(out, static_cast<std::uint16_t>(col - 1), static_cast<std::uint16_t>(row - 1));
  out.append(width, ' ');
  overlay::ScreenMirror::repaint_row(mirror, col, row, width, out);
}

namespace {

// Takes 0-based screen pixels. The arithmetic is signed because the point may lie left of or above
// the sprite, and outside its square the answer is false.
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
  // With another cell size the two sprites' pixel positions cannot be compared, so all of the old
  // one counts as uncovered.
  if (next != nullptr && (next->cell_w != old.cell_w || next->cell_h != old.cell_h || !next->pixels)) next = nullptr;
  // Rounds up to whole cells, then clips to the screen. Size 100 at offset 5 with cells 20 high
  // touches (100 + 5 + 19) / 20 = 6 rows.
  const std::size_t cell_rows =
      std::min<std::size_t>((old.size + old.y_offset + old.cell_h - 1) / old.cell_h, rows - old.row + 1u);
  const std::size_t cell_cols =
      std::min<std::size_t>((old.size + old.x_offset + old.cell_w - 1) / old.cell_w, cols - old.col + 1u);
  std::vector<bool> dirty(cell_rows * cell_cols);
  const std::int64_t left = std::int64_t{old.col - 1} * old.cell_w;
  const std::int64_t top = std::int64_t{old.row - 1} * old.cell_h;
  for (std::size_t y = 0; y < old.size; ++y) {
    const std::size_t cr = (y + old.y_offset) / old.cell_h;
    if (cr >= cell_rows) break;
    for (std::size_t x = 0; x < old.size; ++x) {
      const std::size_t cc = (x + old.x_offset) / old.cell_w;
      if (cc >= cell_cols) break;
      if ((*old.pixels)[(y * old.size + x) * 4 + 3] < 128 || dirty[cr * cell_cols + cc]) continue;
      const std::int64_t sx = left + old.x_offset + static_cast<std::int64_t>(x);
      const std::int64_t sy = top + old.y_offset + static_cast<std::int64_t>(y);
      // One uncovered pixel is enough to repaint the whole cell; later pixels of that cell are
      // skipped.
      if (next == nullptr || !opaque_at(*next, sx, sy)) dirty[cr * cell_cols + cc] = true;
    }
  }
  bool reset = false;
  for (std::size_t cr = 0; cr < cell_rows; ++cr) {
    std::size_t cc = 0;
    while (cc < cell_cols) {
      if (!dirty[cr * cell_cols + cc]) {
        ++cc;
        continue;
      }
      // Adjacent dirty cells are written together. With old.col 10, flags 0 1 1 0 1 give one
      // repaint at column 11, width 2, and one at column 14, width 1.
      std::size_t end = cc;
      while (end < cell_cols && dirty[cr * cell_cols + end]) ++end;
      // The repaint needs the default pen. The reset is written once, and not at all when nothing
      // is dirty.
      if (!reset) {
        out += render::command::SGR_RESET;
        reset = true;
      }
      repaint_sixel_cells(mirror, static_cast<std::uint16_t>(old.col + cc), static_cast<std::uint16_t>(old.row + cr),
                          static_cast<std::uint16_t>(end - cc), out);
      cc = end;
    }
  }
}

}  // namespace vantok::playground::wavelorn_pet
