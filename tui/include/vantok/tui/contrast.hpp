#pragma once
// How far apart two colours read to the eye: relative luminance and the
// contrast ratio between two colours, on the sRGB curve. Text wants at least
// 4.5:1 against what is behind it.

#include "vantok/render/style.hpp"

namespace vantok::tui {

// 0 for black to 1 for white.
double relative_luminance(render::Rgb colour);
// From 1 (the same luminance) to 21 (black on white), in either order.
double contrast_ratio(render::Rgb a, render::Rgb b);

}  // namespace vantok::tui
