#pragma once
// Where the eight dots of a braille glyph sit in its cell of 2 × 4 dots.

#include <array>

namespace vantok::canvas {

// A dot's column (0 left, 1 right) and row (0 top to 3 bottom).
struct BrailleDot {
  int column;
  int row;
};

// The glyph with dots `bits` is kBrailleBase + bits.
inline constexpr char32_t kBrailleBase = U'\u2800';

// The dot of bit k of a braille glyph: dots 1-3 and 4-6 down the left and
// right columns, dots 7 and 8 under them.
inline constexpr std::array<BrailleDot, 8> kBrailleDots{{
    {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 3}, {1, 3},
}};

}  // namespace vantok::canvas
