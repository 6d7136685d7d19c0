#pragma once
// Classes of code points that the text rules and the terminals' cluster
// widths both look at.

namespace vantok::render::text {

// Whether an emoji presentation selector may widen `c`: a pictograph or a
// keycap's base. Terminals keep any other character as wide as it is.
bool takes_emoji_presentation(char32_t c);

// Conjoining Hangul jamo: a leading consonant, and the vowels and trailing
// consonants that build a syllable with it.
constexpr bool is_hangul_leading(char32_t c) { return (c >= 0x1100 && c <= 0x115F) || (c >= 0xA960 && c <= 0xA97F); }
constexpr bool is_hangul_medial(char32_t c) { return (c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF); }

}  // namespace vantok::render::text
