/*
 * Builds a mouse report from numbers already read, and derives its kind from the buttons and the
 * release flag so that the two always agree in a report made here.
 */
#include "vantok/overlay/mouse_report.hpp"

#include <utility>

namespace vantok::overlay {

MouseReport::Kind MouseReport::kind_of(std::uint16_t buttons, bool release) {
  // Modifiers (shift, alt, control) do not change what the pointer does.
  const unsigned base = MouseReport::base(buttons);
  if (release) return base == 0 ? LeftRelease : Other;
  switch (base) {
    case 0: return LeftPress;
    case kMotion: return LeftDrag;
    case 2: return RightPress;
    case kMotion | 1:
    // Drags with the other buttons count as plain movement.
    case kMotion | 2:
    case kMoveWithoutButton: return Move;
    default: return Other;
  }
}

MouseReport MouseReport::make(std::string raw, std::uint16_t buttons, std::uint16_t column, std::uint16_t row,
                              bool release) {
  return {std::move(raw), buttons, column, row, release, kind_of(buttons, release)};
}

}  // namespace vantok::overlay
