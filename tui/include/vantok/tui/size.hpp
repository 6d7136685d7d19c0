#pragma once
// How big a widget wants to be: the declaration it makes (`SizeSpec`), the
// form layout works with (`SizeHint`), the space offered to measurement
// (`AvailableSize`) and one placed child of a layout (`ChildPlacement`).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vantok/render/geometry.hpp"

namespace vantok::tui {

using render::Rect;

struct SizeSpec {
  std::optional<float> grow;
  // Upper bounds; a bound equal to the content size makes the size fixed.
  std::optional<std::uint16_t> width;
  std::optional<std::uint16_t> height;
  // What the content needs: the minimum, and the natural size when no fixed
  // size is declared.
  std::uint16_t content_width = 0;
  std::uint16_t content_height = 0;

  // The contract's default: fill whatever is given.
  static SizeSpec fill() { return SizeSpec{1.0F, std::nullopt, std::nullopt, 0, 0}; }
  friend bool operator==(const SizeSpec&, const SizeSpec&) = default;
};

struct SizeHint {
  std::optional<std::uint16_t> width;
  std::optional<std::uint16_t> fixed_width;
  std::optional<std::uint16_t> height;
  std::optional<std::uint16_t> fixed_height;
  float grow = 0.0F;
  float shrink = 1.0F;
  std::uint16_t content_width = 0;
  std::uint16_t content_height = 0;

  static SizeHint from_spec(const SizeSpec& spec);
  friend bool operator==(const SizeHint&, const SizeHint&) = default;
};

// How much space one axis offers.
class AxisLimit {
 public:
  enum class Kind : std::uint16_t { Unbounded = 0, AtMost = 1, Exactly = 2 };

  static constexpr AxisLimit unbounded() { return AxisLimit(Kind::Unbounded, 0); }
  static constexpr AxisLimit at_most(std::uint16_t n) { return AxisLimit(Kind::AtMost, n); }
  static constexpr AxisLimit exactly(std::uint16_t n) { return AxisLimit(Kind::Exactly, n); }

  constexpr Kind kind() const { return kind_; }
  constexpr std::uint16_t value() const { return value_; }
  // `preferred` resolved against this limit.
  constexpr std::uint16_t resolve(std::uint16_t preferred) const {
    switch (kind_) {
      case Kind::Unbounded: return preferred;
      case Kind::AtMost: return value_ < preferred ? value_ : preferred;
      case Kind::Exactly: return value_;
    }
    return preferred;
  }
  // A limit of the same kind, its value reduced by `chrome` (0 at least).
  constexpr AxisLimit less(std::uint16_t chrome) const {
    return AxisLimit(kind_, value_ > chrome ? static_cast<std::uint16_t>(value_ - chrome) : 0);
  }
  friend constexpr bool operator==(AxisLimit, AxisLimit) = default;

 private:
  constexpr AxisLimit(Kind kind, std::uint16_t value) : kind_(kind), value_(value) {}
  Kind kind_;
  std::uint16_t value_;
};

struct AvailableSize {
  AxisLimit width = AxisLimit::unbounded();
  AxisLimit height = AxisLimit::unbounded();
  friend constexpr bool operator==(const AvailableSize&, const AvailableSize&) = default;
};

struct MeasuredSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend constexpr bool operator==(const MeasuredSize&, const MeasuredSize&) = default;
};

// The contract's default measurement over a hint: the preferred size
// resolved against the limit, raised to the content size, then lowered to
// the declared upper bound (which therefore wins over the content size).
MeasuredSize measure_hint(const SizeHint& hint, AvailableSize available);
// The same steps with a container's natural size as the preferred size.
MeasuredSize measure_preferred(const SizeHint& hint, AvailableSize available, MeasuredSize preferred);

struct ChildPlacement {
  // Position of the child in its parent's `children`.
  std::size_t index = 0;
  Rect rect;
  friend bool operator==(const ChildPlacement&, const ChildPlacement&) = default;
};

// Sum of track sizes plus the gaps between them, every step saturating at
// 65535.
std::uint16_t saturating_track_sum(std::span<const std::uint16_t> sizes, std::uint16_t gap);

}  // namespace vantok::tui
