#pragma once
// The cyclic frame table of each action and the bite's frames.

#include <cstdint>
#include <span>

#include "wavelorn_pet/animation/pet_action.hpp"

namespace vantok::playground::wavelorn_pet {

// One entry: the frame shows while t mod cycle < end.
struct FrameSpan {
  std::uint16_t end;
  std::uint8_t frame;
};

// The action's table; `Rest` picks its variant by action_dice's lowest bit,
// `Puzzled` and `Burp` by the side the whale faces.
std::span<const FrameSpan> frame_table(PetAction action, std::uint32_t action_dice, bool facing_left);

// Every frame either variant of `Rest` shows.
std::span<const std::uint8_t> rest_frames();

// Every frame the idle cycle shows: rest, bob, leap, look-up, cheer,
// bubbles and nap.
std::span<const std::uint8_t> idle_frames();

// The frame of the first entry whose end is above t mod the cycle.
std::uint8_t table_frame(std::span<const FrameSpan> table, std::uint32_t t);

// The bite's frame at 30 per second, sub 0..83 (and later).
std::uint8_t bite_frame(std::uint32_t sub);

}  // namespace vantok::playground::wavelorn_pet
