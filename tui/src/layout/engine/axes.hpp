#pragma once
// Helpers shared by the flex and grid algorithms: reading a size along the
// main or cross axis, resolving preferred sizes and measuring leaves.

#include <optional>

#include "layout/engine/algorithms.hpp"

namespace vantok::tui::layout::engine::detail {

template <class T>
const T& main_of(const Size<T>& s, bool row) { return row ? s.width : s.height; }
template <class T>
const T& cross_of(const Size<T>& s, bool row) { return row ? s.height : s.width; }
template <class T>
Size<T> from_axes(T main, T cross, bool row) {
  return row ? Size<T>{main, cross} : Size<T>{cross, main};
}

inline float non_negative(float v) { return v > 0 ? v : 0; }

// A preferred size against the size of the containing block.
inline std::optional<float> resolve(Dimension d, float reference) {
  switch (d.kind) {
    case Dimension::Kind::Length: return non_negative(d.value);
    case Dimension::Kind::Percent: return non_negative(d.value * reference);
    case Dimension::Kind::Auto: break;
  }
  return std::nullopt;
}

// Asks the callback only for what is not known already.
inline Size<float> measure_leaf(const Leaf& leaf, Size<std::optional<float>> known, Size<AvailableSpace> available,
                                MeasureFn measure) {
  if (known.width && known.height) return {*known.width, *known.height};
  const Size<float> measured = measure(known, available, leaf.context);
  return {known.width.value_or(measured.width), known.height.value_or(measured.height)};
}

}  // namespace vantok::tui::layout::engine::detail
