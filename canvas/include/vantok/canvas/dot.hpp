#pragma once
// One dot slot of a canvas cell and the paint modes that group dots into cells.

#include <array>
#include <cstdint>
#include <optional>

#include "vantok/render/style.hpp"

namespace vantok::canvas {

using render::Color;

enum class PaintMode : std::uint8_t {
  Braille = 0,    // 2 × 4 dots per cell
  HalfBlock = 1,  // 1 × 2
  Quadrant = 2,   // 2 × 2
};

struct DotGrid {
  int across;
  int down;
};

constexpr DotGrid dot_grid(PaintMode mode) {
  switch (mode) {
    case PaintMode::Braille: return {2, 4};
    case PaintMode::HalfBlock: return {1, 2};
    case PaintMode::Quadrant: return {2, 2};
  }
  return {1, 1};
}

// Empty, a dot in the terminal's default foreground, or a dot with a colour.
class Dot {
 public:
  constexpr Dot() = default;
  static constexpr Dot plain() { return Dot(State::Plain, {}); }
  static constexpr Dot colored(Color c) { return Dot(State::Colored, c); }
  static constexpr Dot with(std::optional<Color> c) { return c ? colored(*c) : plain(); }

  constexpr bool is_empty() const { return state_ == State::Empty; }
  constexpr bool is_colored() const { return state_ == State::Colored; }
  // The colour of a coloured dot; meaningless for the other two states.
  constexpr const Color& color() const { return color_; }

  friend constexpr bool operator==(const Dot&, const Dot&) = default;

 private:
  enum class State : std::uint8_t { Empty, Plain, Colored };
  constexpr Dot(State state, Color color) : state_(state), color_(color) {}
  State state_ = State::Empty;
  Color color_{};
};

// The eight slots of one cell; a mode uses only its first across × down.
// Slot (X mod across) + across × (Y mod down): slot 0 is the bottom-left dot.
using DotSlots = std::array<Dot, 8>;

}  // namespace vantok::canvas
