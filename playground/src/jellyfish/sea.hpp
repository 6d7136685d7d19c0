#pragma once
// One frame of the deep-sea aquarium as linear RGB light: a water column
// crossed by slow light bands, drifting specks, two pulsing jellyfish and
// rising plankton. A pure function of (width, height, time) in single
// precision; light adds up unclamped, the consumer clamps.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/float_color.hpp"

namespace vantok::playground::jellyfish {

// Kept by its owner so the pixel storage is allocated once.
struct SeaRaster {
  std::vector<ColorF> pixels;  // linear light, row-major, row 0 at the top
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  float scale = 0.0f;  // pixels per sea unit
};

void render_sea(SeaRaster& sea, std::uint64_t width, std::uint64_t height, double t);

// Where a jellyfish is at scene time `t` in a sea `extent` units wide.
struct JellyMotion {
  float centre_x;  // C, sea units
  float centre_y;  // D
  float pulse;     // p, 0..1: the bell's contraction
  float radius;    // F
  float height;    // H
  float sway;      // w
};
JellyMotion jellyfish_motion(std::size_t which, float t, float extent);

// A jellyfish's size (sea units; its tentacles hang 1.3 to 2 sizes below
// the bell's rim) and colour.
struct JellyLook {
  float size;
  ColorF colour;
};
JellyLook jellyfish_look(std::size_t which);

// The left end of drifting speck `k` at time `t`: it moves right and
// re-enters a quarter unit left of the sea once a quarter unit past it.
float speck_x(std::uint32_t k, float t, float extent);

}  // namespace vantok::playground::jellyfish
