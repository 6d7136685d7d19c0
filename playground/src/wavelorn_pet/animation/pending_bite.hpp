#pragma once
// A forage bite in progress: where it lands, how far a sweeping bite has
// gone, and which side the whale's mouth is on.

#include <cstdint>

namespace vantok::playground::wavelorn_pet {

struct PendingBite {
  static constexpr std::uint8_t kSingle = 0;    // one cell
  static constexpr std::uint8_t kSweeping = 1;  // the mouth sweeps 32 columns across the bite
  static constexpr std::uint8_t kNone = 2;

  std::uint16_t col = 0;  // 1-based
  std::uint16_t row = 0;
  std::uint16_t reach = 0;  // columns already swept
  std::uint8_t mouth_left = 0;
  std::uint8_t state = kNone;

  bool pending() const { return state != kNone; }
  friend bool operator==(const PendingBite&, const PendingBite&) = default;
};

}  // namespace vantok::playground::wavelorn_pet
