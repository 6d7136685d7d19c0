#pragma once
// The whale's image for one frame: the frame scaled to S x S by nearest
// pixel, mirrored when it faces left (or the bite's mouth is on the left),
// with the fish in hand while eating and the swallow during a bite.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "wavelorn_pet/animation/pending_bite.hpp"
#include "wavelorn_pet/animation/pet_animation.hpp"
#include "wavelorn_pet/pet/swallow.hpp"

namespace vantok::playground::wavelorn_pet {

// The fish's top-left in frame pixels.
struct FishInHand {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  friend bool operator==(const FishInHand&, const FishInHand&) = default;
};

// Where the fish is at counter 0..15 of `EatTreat`; none later.
std::optional<FishInHand> fish_in_hand(std::uint16_t counter);

// The S x S RGBA8 image, row-major.
std::vector<std::uint8_t> compose_sprite(std::size_t frame, std::uint32_t size, bool mirror,
                                         std::optional<FishInHand> fish, const std::optional<GulpEnvelope>& swallow);

// Everything the image depends on; an unchanged key reuses the image.
struct SpriteKey {
  std::uint8_t frame = 0;
  std::uint32_t size = 0;
  bool mirror = false;
  std::optional<FishInHand> fish;
  std::optional<std::uint32_t> bite_sub;  // during a bite
  friend bool operator==(const SpriteKey&, const SpriteKey&) = default;
};

// The key for the animation at a 30-per-second frame number: a pending bite
// runs its own frames at sub = counter * 3 + frame mod 3.
SpriteKey sprite_key(const PetAnimation& animation, const PendingBite& bite, std::uint64_t frame_number,
                     std::uint32_t size);

// A composed image shared by reference count with whoever draws it.
struct ComposedSprite {
  std::optional<SpriteKey> key;
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;

  // Composes for the key unless it is the one held; true when it composed.
  bool refresh(const SpriteKey& wanted);
};

}  // namespace vantok::playground::wavelorn_pet
