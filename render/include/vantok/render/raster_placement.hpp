#pragma once
// What decides the pixels a placed raster shows, apart from the cell: the
// raster's state and how it is fitted into its area. Part of the keys of the
// Kitty tiles and of the Sixel tile cache.

#include <cstddef>
#include <cstdint>

#include "vantok/render/raster.hpp"
#include "vantok/render/style.hpp"

namespace vantok::render {

struct RasterPlacement {
  std::uint64_t identity = 0;
  std::uint64_t version = 0;
  std::uint16_t grid_columns = 0;
  std::uint16_t grid_rows = 0;
  RasterFit fit = RasterFit::Contain;
  RasterAlign align_x = RasterAlign::Start;
  RasterAlign align_y = RasterAlign::Start;
  Rgb background;

  static RasterPlacement of(const RasterFragment& f) {
    return {f.raster.identity(), f.raster.version(), f.grid_columns, f.grid_rows, f.fit, f.align_x, f.align_y,
            f.background};
  }
  friend bool operator==(const RasterPlacement&, const RasterPlacement&) = default;
};

// Mixes `value` into `seed`; the presenters' map keys are hashed with it.
inline void hash_combine(std::size_t& seed, std::uint64_t value) {
  value ^= value >> 33;
  value *= 0xff51afd7ed558ccdULL;
  value ^= value >> 33;
  seed ^= static_cast<std::size_t>(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

inline void hash_combine(std::size_t& seed, const RasterPlacement& p) {
  hash_combine(seed, p.identity);
  hash_combine(seed, p.version);
  hash_combine(seed, (std::uint64_t{p.grid_columns} << 48) | (std::uint64_t{p.grid_rows} << 32) |
                         (std::uint64_t(p.fit) << 24) | (std::uint64_t(p.align_x) << 16) |
                         (std::uint64_t(p.align_y) << 8));
  hash_combine(seed, (std::uint64_t{p.background.r} << 16) | (std::uint64_t{p.background.g} << 8) | p.background.b);
}

}  // namespace vantok::render
