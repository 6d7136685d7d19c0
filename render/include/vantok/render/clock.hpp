#pragma once
// The one time source of every run. Instants and durations lie on one
// monotonic timeline in whole nanoseconds. Interactive runs read the
// system's monotonic clock; headless checks use a `ManualClock` that moves
// only when the check advances it, so that every time-based decision is
// reproducible.

#include <chrono>
#include <memory>

#include "vantok/render/poison_mutex.hpp"

namespace vantok::render {

using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::time_point<std::chrono::steady_clock, Duration>;

// now − then, or zero when `then` lies after `now`.
constexpr Duration saturating_elapsed(Instant now, Instant then) {
  return now > then ? now - then : Duration::zero();
}

// `at + span`; stops the program with "overflow when adding duration to
// instant" when the result leaves the representable range.
Instant add_duration(Instant at, Duration span);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
};

// Shared, type-erased: a run holds one reference, checks may keep more.
using SharedClock = std::shared_ptr<const Clock>;

class SystemClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
};

// A cloneable handle to one shared instant; every clone sees and moves the
// same instant.
class ManualClock final : public Clock {
 public:
  // Starts at the current system instant.
  ManualClock();

  Instant now() const override;
  void advance(Duration span) const;

 private:
  struct Cell {
    mutable PoisonMutex mutex;
    Instant instant;
  };
  std::shared_ptr<Cell> cell_;
};

}  // namespace vantok::render
