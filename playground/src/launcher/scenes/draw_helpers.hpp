#pragma once
// Drawing primitives of the scene previews. Positions and sizes are
// fractions of the buffer so the pictures scale with the layout; everything
// is clipped to the buffer and nothing allocates. Colours (ColorF) are on
// the 0..255 scale.

#include <array>
#include <cstdint>

#include "common/float_color.hpp"
#include "launcher/packed_color.hpp"
#include "launcher/scenes/pixel_buffer.hpp"

namespace vantok::playground::launcher {

// f · size rounded half away from zero; saturating, 0 for NaN.
std::int64_t fraction_to_pixel(float f, std::size_t size);

// Every pixel of the clipped rectangle becomes p · (1 − a) + colour · a, a in 0..1.
void blend_rect(PixelView view, float x, float y, float w, float h, ColorF colour, float alpha);

// An additive Gaussian spot of radius (fraction of the shorter side), over
// the ±2.2 radii box only and only where it adds more than 1 %.
void add_glow(PixelView view, float cx, float cy, float radius, PackedColor colour, float intensity);

// A small desktop window: border, one to three title rows with three dots, body.
void draw_window(PixelView view, float x, float y, float w, float h, ColorF body, ColorF border, ColorF title_tint);

// A live shell's look: window dots, five shimmering text lines, a blinking cursor.
void draw_shell_backdrop(PixelView view, float t);

}  // namespace vantok::playground::launcher
