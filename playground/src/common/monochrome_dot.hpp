#pragma once
// A picture drawn in coloured dots shows every dot alike where colours are
// not written (NO_COLOR): the subject drowns in its own background. There a
// dot is lit by its brightness instead, through an ordered 4 x 4 threshold,
// so that the dark background stays empty and the subject reads as a dotted
// silhouette, its brighter parts denser.

#include <cstddef>

namespace vantok::playground {

// Whether the dot at (x, y) of a picture, of linear colour (r, g, b) each
// 0..1, is lit in a picture without colours.
bool monochrome_dot_lit(float r, float g, float b, std::size_t x, std::size_t y);

}  // namespace vantok::playground
