#pragma once
// The swallow drawn over the whale's mouth during a bite: the jaw opens,
// the blush rises, and a gulp runs down the throat. The shader works in
// unmirrored frame coordinates; the sprite is mirrored afterwards.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "wavelorn_pet/animation/frame_image.hpp"

namespace vantok::playground::wavelorn_pet {

struct GulpEnvelope {
  double open_x = 0.0;
  double open_y = 0.0;
  double blush = 0.0;
  bool gulping = false;
  friend bool operator==(const GulpEnvelope&, const GulpEnvelope&) = default;
};

// The swallow at the bite's sub-frame (30 per second); none outside 13..74.
std::optional<GulpEnvelope> gulp_envelope(std::uint32_t sub);

// The colour replacing frame pixel (x, y), or none to keep it.
std::optional<Rgba> swallow_pixel(const GulpEnvelope& envelope, std::size_t frame, std::uint32_t x, std::uint32_t y);

}  // namespace vantok::playground::wavelorn_pet
