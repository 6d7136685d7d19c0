/*
 * Turns the animation's state into pixels in two stages. `sprite_key` gathers what the image
 * depends on, and `ComposedSprite::refresh` composes a new image just when that key differs from
 * the one it holds. Composing samples the frame pixel by pixel and lets the fish or the swallow
 * replace single pixels, both of them placed in frame coordinates, so scaling and mirroring apply
 * to them too.
 */
#include "wavelorn_pet/animation/sprite.hpp"

#include "wavelorn_pet/animation/frame_table.hpp"
#include "wavelorn_pet/pet/fish_map.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

constexpr std::uint32_t kFishWidth = 64;
constexpr std::uint32_t kFishHeight = 32;
constexpr std::uint32_t kFishRight = 160;  // the fish vanishes into the mouth here

// The fish's colour at frame pixel (x, y), when it covers it.
std::optional<Rgba> fish_pixel(const FishInHand& fish, std::uint32_t x, std::uint32_t y) {
  // The range tests come first because the unsigned subtractions below would wrap for a pixel left
  // of or above the fish.
  if (x < fish.x || x >= std::min(fish.x + kFishWidth, kFishRight) || y < fish.y || y >= fish.y + kFishHeight) {
    return std::nullopt;
  }
  const char letter = kFishMap[(y - fish.y) * kFishMapHeight / kFishHeight][(x - fish.x) * kFishMapWidth / kFishWidth];
  if (letter == '.') return std::nullopt;
  return fish_color(letter);
}

}  // namespace

std::optional<FishInHand> fish_in_hand(std::uint16_t counter) {
  // The fish rises from (90, 196) to (95, 166), waits at (96, 160) for counters 6 to 8, then moves
  // right 8 pixels a step. At 15 its x is 152, so `kFishRight` leaves 8 columns visible.
  if (counter <= 5) return FishInHand{90u + counter, 196u - 6u * counter};
  if (counter <= 8) return FishInHand{96, 160};
  if (counter <= 15) return FishInHand{8u * counter + 32u, 160};
  return std::nullopt;
}

std::vector<std::uint8_t> compose_sprite(std::size_t frame, std::uint32_t size, bool mirror,
                                         std::optional<FishInHand> fish, const std::optional<GulpEnvelope>& swallow) {
  const std::vector<std::uint8_t>& source = frame_image(frame);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
  const std::uint32_t half = kFrameEdge / 2;
  std::vector<std::uint32_t> columns(size);  // the frame column of each output column
  // Samples at the centre of each output pixel: (j + 0.5) * edge / size, doubled to stay in
  // integers. The result stays below `kFrameEdge`, and with size equal to the edge it is j itself.
  for (std::uint32_t j = 0; j < size; ++j) columns[j] = (2 * (mirror ? size - 1 - j : j) + 1) * half / size;
  std::uint8_t* to = out.data();
  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint32_t y = (2 * i + 1) * half / size;
    const std::uint8_t* row = &source[static_cast<std::size_t>(y) * kFrameEdge * 4];
    for (const std::uint32_t x : columns) {
      std::optional<Rgba> replaced;
      if (fish) {
        replaced = fish_pixel(*fish, x, y);
      } else if (swallow) {
        replaced = swallow_pixel(*swallow, frame, x, y);
      }
      const std::uint8_t* from = replaced ? replaced->data() : row + static_cast<std::size_t>(x) * 4;
      std::copy(from, from + 4, to);
      to += 4;
    }
  }
  return out;
}

SpriteKey sprite_key(const PetAnimation& animation, const PendingBite& bite, std::uint64_t frame_number,
                     std::uint32_t size) {
  SpriteKey key;
  key.size = size;
  if (animation.action == PetAction::Bite && bite.pending()) {
    // Three sub-steps per animation step: counter 4 at frame number 31 gives 4 * 3 + 1 = 13.
    const std::uint32_t sub = std::uint32_t{animation.counter} * 3 + static_cast<std::uint32_t>(frame_number % 3);
    key.frame = bite_frame(sub);
    key.mirror = bite.mouth_left != 0;
    key.bite_sub = sub;
    return key;
  }
  key.frame = animation.frame();
  key.mirror = animation.facing_left;
  if (animation.action == PetAction::EatTreat) key.fish = fish_in_hand(animation.counter);
  return key;
}

bool ComposedSprite::refresh(const SpriteKey& wanted) {
  if (key == wanted && pixels) return false;
  const std::optional<GulpEnvelope> swallow = wanted.bite_sub ? gulp_envelope(*wanted.bite_sub) : std::nullopt;
  // A new buffer is allocated each time, so whoever still holds the previous image keeps it
  // unchanged.
  pixels = std::make_shared<const std::vector<std::uint8_t>>(
      compose_sprite(wanted.frame, wanted.size, wanted.mirror, wanted.fish, swallow));
  key = wanted;
  return true;
}

}  // namespace vantok::playground::wavelorn_pet
