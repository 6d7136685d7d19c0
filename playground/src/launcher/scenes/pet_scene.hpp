#pragma once
// Pieces of the pet preview that tests check on their own.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "launcher/scenes/pixel_buffer.hpp"

namespace vantok::playground::launcher {

// Where the pet is, what it shows and which way it faces.
struct PetPose {
  float x = 0.0f;  // sprite centre, pixels
  float y = 0.0f;
  std::size_t clip = 0;  // into the preview clips
  float clip_time = 0.0f;
  bool mirrored = false;
  float leap_y = 0.0f;  // y before it is kept in view: the splash follows it
};

// The sprite frame clip `clip` shows at clip time `tau` seconds.
std::size_t preview_clip_frame(std::size_t clip, float tau);

// The choreography of `variant` (a card counter) at time t in a W × H preview,
// before a pulse and before keeping the sprite in view; r is the
// horizontal room.
PetPose pet_choreography(std::uint64_t variant, float t, float width, float height, float room);

// Sprite frame `frame_index` area-sampled into an s × s square centred on
// (x, y), mirrored on request, blended by its straight alpha; clipped.
void draw_pet_sprite(PixelView view, std::size_t frame_index, float x, float y, std::int64_t s, bool mirrored);

// The sprite's edge in pixels.
float pet_sprite_size(float width, float height);

// The pose drawn: the choreography, the leap while a pulse is `pulse_dt`
// seconds old, and y kept in view.
PetPose pet_pose(std::uint64_t variant, float t, std::optional<float> pulse_dt, float width, float height);

// Bubbles drawn by variant (a card counter).
std::size_t pet_bubble_count(std::uint64_t variant);

}  // namespace vantok::playground::launcher
