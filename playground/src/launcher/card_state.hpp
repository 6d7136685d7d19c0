#pragma once
// What each card of the launcher remembers, and the names of the cards the
// code refers to one by one. The cards themselves are the experiences of the
// table (program/experience_table.hpp) that have one, picked in
// launcher/catalog.hpp.

#include <cstdint>

namespace vantok::playground::launcher {

// The card number: position in the list, digit key minus one and index of
// every per-kind table. The names are checked against the table (catalog.hpp).
enum class ExperienceKind : std::uint8_t { Voxel, Clockwork, Desk, Hud, Pet, Plotter, Jellyfish, Doctor };

struct CardState {
  std::uint64_t variant = 0;  // kept below the card's variant count
  double pulse_time = -100.0; // app time of the last pulse
  std::uint64_t pulses = 0;   // saturating
};

}  // namespace vantok::playground::launcher
