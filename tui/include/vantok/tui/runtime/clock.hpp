#pragma once
// The runtime's only time source. Interactive runs read the system's
// monotonic clock; headless checks use a `ManualClock` that moves only when
// the check advances it, so that every time-based decision is reproducible.

#include <memory>

#include "vantok/tui/runtime/core/poison_mutex.hpp"
#include "vantok/tui/time.hpp"

namespace vantok::tui {

// `at + span`; stops the program with "overflow when adding duration to
// instant" when the result leaves the representable range.
Instant add_duration(Instant at, Duration span);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
};

// Shared, type-erased: the runtime holds one reference, checks may keep more.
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
    mutable core::PoisonMutex mutex;
    Instant instant;
  };
  std::shared_ptr<Cell> cell_;
};

}  // namespace vantok::tui
