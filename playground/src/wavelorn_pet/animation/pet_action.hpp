#pragma once
// What the pet is doing: one byte, the values fixed.

#include <cstdint>

namespace vantok::playground::wavelorn_pet {

enum class PetAction : std::uint8_t {
  Bob = 0,
  Dive = 1,
  Swim = 2,
  Surface = 3,
  LookUp = 4,
  Arrive = 5,
  Cheer = 6,
  Leap = 7,
  Bubbles = 8,
  Hearts = 9,
  Startle = 10,
  Puzzled = 11,
  Bite = 12,
  EatTreat = 13,
  Burp = 14,
  Nap = 15,
  Rest = 16,
};

// Steps the action lasts; `Bob` and `Rest` vary with action_dice. `Swim` loops
// while it moves, so its value is its cycle.
std::uint32_t action_duration(PetAction action, std::uint32_t action_dice);

}  // namespace vantok::playground::wavelorn_pet
