#pragma once
// Instants and durations of the framework: one monotonic timeline in whole
// nanoseconds. Clocks (system or manual) produce instants of this type.

#include <chrono>

namespace vantok::tui {

using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::time_point<std::chrono::steady_clock, Duration>;

// now − then, or zero when `then` lies after `now`.
constexpr Duration saturating_elapsed(Instant now, Instant then) {
  return now > then ? now - then : Duration::zero();
}

}  // namespace vantok::tui
