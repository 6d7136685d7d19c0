/*
 * Supplies the presenter tests with raster content and with ways to inspect what was written:
 * `solid_cell` and `place` both build their fragments through `fragment_of`, and `text` turns
 * output bytes into a string that `count` can search.
 */
#pragma once
// Rasters and fragments for the presenter tests.

#include <cstdint>
#include <string>
#include <vector>

#include "vantok/render/buffer.hpp"
#include "vantok/render/raster.hpp"

namespace vantok::render::testing {

inline constexpr Rgb kRed{255, 0, 0};

inline RasterFragment fragment_of(const Raster& raster, std::uint16_t grid_columns = 1, std::uint16_t grid_rows = 1,
                                  std::uint16_t column = 0, std::uint16_t row = 0, Rgb background = {}) {
  return {raster, grid_columns, grid_rows, column, row, RasterFit::Stretch, RasterAlign::Start, RasterAlign::Start,
          background};
}

inline RasterFragment solid_cell(Rgb color, std::uint32_t w = 10, std::uint32_t h = 20) {
  // The result of `create` is dereferenced unchecked, so both sizes must be non-zero and within
  // the pixel limit.
  return fragment_of(*Raster::create(w, h, color));
}

// Places the raster over columns x rows cells with its top-left cell at (x, y).
inline void place(Buffer& buffer, const Raster& raster, std::uint16_t x, std::uint16_t y, std::uint16_t columns,
                  std::uint16_t rows) {
  // Each cell gets the same raster and grid size; just the column and row within the grid differ.
  for (std::uint16_t r = 0; r < rows; ++r) {
    for (std::uint16_t c = 0; c < columns; ++c) {
      (void)buffer.set_raster(x + c, y + r, fragment_of(raster, columns, rows, c, r));
    }
  }
}

inline std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline std::size_t count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  // The search resumes one past each hit, so overlapping matches count: "aa" in "aaa" gives 2.
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace vantok::render::testing
