#pragma once
// How far apart a text colour and its background stand for the eye: the
// relative luminance of an sRGB colour and the contrast ratio of two, from
// 1 (the same) to 21 (black on white), as the web's accessibility
// guidelines define them.

#include "vantok/render/style.hpp"

namespace vantok::tui {

// The least ratio at which ordinary text reads comfortably.
inline constexpr double kReadableContrast = 4.5;

// 0 for black to 1 for white.
double relative_luminance(render::Rgb colour);
// The same whichever of the two colours is the text.
double contrast_ratio(render::Rgb a, render::Rgb b);

}  // namespace vantok::tui
