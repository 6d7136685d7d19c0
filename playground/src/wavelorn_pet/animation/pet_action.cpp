/*
 * Gives each action's length in steps, which PetAnimation::progress compares with its counter.
 */
#include "wavelorn_pet/animation/pet_action.hpp"

namespace vantok::playground::wavelorn_pet {

std::uint32_t action_duration(PetAction action, std::uint32_t action_dice) {
  switch (action) {
    // 48 to 96 steps. The dice must stay unchanged while the action runs, or its end would move.
    case PetAction::Bob: return 48 + action_dice % 49;
    case PetAction::Dive: return 5;
    case PetAction::Swim: return 6;
    case PetAction::Surface: return 4;
    case PetAction::LookUp: return 16;
    case PetAction::Arrive: return 19;
    case PetAction::Cheer: return 16;
    case PetAction::Leap: return 40;
    case PetAction::Bubbles: return 23;
    case PetAction::Hearts: return 20;
    case PetAction::Startle: return 12;
    case PetAction::Puzzled: return 16;
    // At three sub-frames a step, 84 sub-frames: 0 to 83.
    case PetAction::Bite: return 28;
    case PetAction::EatTreat: return 16;
    case PetAction::Burp: return 14;
    case PetAction::Nap: return 48;
    // 70 to 150 steps.
    case PetAction::Rest: return 70 + action_dice % 81;
  }
  return 0;
}

}  // namespace vantok::playground::wavelorn_pet
