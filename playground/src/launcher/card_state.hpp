#pragma once
// The eight experience cards of the launcher and what each card remembers.

#include <cstdint>

namespace vantok::playground::launcher {

// The card number: position in the list, digit key minus one and index of
// every per-kind table.
enum class ExperienceKind : std::uint8_t { Voxel, Clockwork, Desk, Hud, Pet, Plotter, Jellyfish, Doctor };

inline constexpr std::uint8_t kKindCount = 8;

struct CardState {
  std::uint64_t variant = 0;  // kept below the card's variant count
  double pulse_time = -100.0; // app time of the last pulse
  std::uint64_t pulses = 0;   // saturating
};

}  // namespace vantok::playground::launcher
