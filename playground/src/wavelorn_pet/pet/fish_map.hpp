#pragma once
// The dried fish: a 24 x 12 character map, "." transparent, letters colours
// of the 3-3-2 palette.

#include <array>
#include <cstddef>
#include <string_view>

#include "wavelorn_pet/animation/frame_image.hpp"

namespace vantok::playground::wavelorn_pet {

inline constexpr std::size_t kFishMapWidth = 24;
inline constexpr std::size_t kFishMapHeight = 12;

inline constexpr std::array<std::string_view, kFishMapHeight> kFishMap = {
    "...........kkk..........", "..........kggakk........", ".........kggakkkkkk.....",
    ".kk....kkccccgggcccckk..", ".kgkk.kggggcgggggccegak.", "..kggkaggggcaggcggceggak",
    "...kgaagggagggaggggggggk", "..kggkraaagggagggaaggaak", ".kakk.krraaaaaaaaarrrkk.",
    ".kk....kkrrraakkkkkkk...", ".........kkkkkagk.......", "..............kk........",
};

// The colour of a map letter; any other letter is an internal error.
Rgba fish_color(char letter);

}  // namespace vantok::playground::wavelorn_pet
