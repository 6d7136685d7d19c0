#pragma once
// The 74 frames of the pet, by index.

#include "raster.hpp"

namespace pet_art {

inline constexpr int kFrameCount = 74;

void draw_frame(int index, Canvas& canvas);

}  // namespace pet_art
