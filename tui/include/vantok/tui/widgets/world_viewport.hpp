#pragma once
// The world-space window of a world canvas: a finite, non-empty range on
// both axes.

#include <optional>

namespace vantok::tui {

struct WorldViewport {
  double x = 0;
  double y = 0;
  double width = 1;
  double height = 1;

  // Stops the program on an empty, inverted or non-finite range: a broken
  // invariant of the caller.
  static WorldViewport create(double x, double y, double width, double height);
  // The viewport when the range is usable, else none: for ranges that come
  // from outside the program (arguments, files).
  static std::optional<WorldViewport> checked(double x, double y, double width, double height);
  friend bool operator==(const WorldViewport&, const WorldViewport&) = default;
};

}  // namespace vantok::tui
