#pragma once
// One decoded SGR mouse report (CSI "<b;x;yM" or "...m").

#include <cstdint>
#include <string>

namespace vantok::overlay {

struct MouseReport {
  enum Kind : std::uint8_t {
    LeftPress = 0,
    LeftDrag = 1,
    LeftRelease = 2,
    RightPress = 3,
    Move = 4,
    Other = 5,
  };

  // The report's bytes as received.
  std::string raw;
  // Low two bits: 0 left, 1 middle, 2 right, 3 none; 4 shift, 8 alt,
  // 16 control, 32 motion, 64 wheel, 128 extended buttons.
  std::uint16_t buttons = 0;
  static constexpr unsigned kModifiers = 4 | 8 | 16;
  static constexpr unsigned kMotion = 32;
  static constexpr unsigned kWheel = 64;
  // What the pointer does, modifiers left out (`base`).
  static constexpr unsigned kWheelUp = kWheel;
  static constexpr unsigned kWheelDown = kWheel | 1;
  static constexpr unsigned kMoveWithoutButton = kMotion | 3;
  static constexpr unsigned base(std::uint16_t buttons) { return buttons & ~kModifiers; }
  // One step of the vertical wheel.
  static constexpr bool wheel_step(unsigned base) { return base == kWheelUp || base == kWheelDown; }
  // 1-based.
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  // The report ended in "m".
  bool release = false;
  Kind kind = Other;

  // A report with its kind derived from the buttons and the release flag.
  static MouseReport make(std::string raw, std::uint16_t buttons, std::uint16_t column, std::uint16_t row,
                          bool release);
  static Kind kind_of(std::uint16_t buttons, bool release);
  friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

}  // namespace vantok::overlay
