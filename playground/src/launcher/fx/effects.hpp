#pragma once
// The launcher's colour and pixel effects: colour mixing, the travelling
// shimmer of titles and bars, the header emblem and the preview wipe. Pure:
// all animation comes from the time argument.

#include <cstddef>

#include "launcher/packed_color.hpp"
#include "launcher/scenes/pixel_buffer.hpp"

namespace vantok::playground::launcher {

// Each channel round(a + (b − a) · t), t clamped to 0..1 and 0 when not finite.
PackedColor lerp_rgb(PackedColor a, PackedColor b, float t);

// A shimmer between c and d travelling along x, with a white glint.
PackedColor color_wave(float x, double time, PackedColor c, PackedColor d);

// The animated header emblem, width × height pixels.
void logo_shader(std::size_t width, std::size_t height, double time, PackedColor a, PackedColor b, PixelBuffer& out);

// The wipe from one scene to the next at progress p with a glowing front
// tinted by `accent`; a pixel missing from an input counts as black.
void blend_transition(const PixelBuffer& from, const PixelBuffer& to, std::size_t width, std::size_t height, float p,
                      PackedColor accent, PixelBuffer& out);

}  // namespace vantok::playground::launcher
