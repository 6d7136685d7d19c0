/*
 * Supplies overflow-checked time arithmetic and a clock that starts at the steady clock's time and
 * then moves only through advance().
 */
#include "vantok/render/clock.hpp"

#include "vantok/render/panic.hpp"

namespace vantok::render {

namespace {
constexpr std::string_view kClockPoisoned = "clock poisoned";
}

Instant add_duration(Instant at, Duration span) {
  Duration::rep sum = 0;
  // Plain signed overflow would be undefined behaviour, so the sum is checked first.
  if (__builtin_add_overflow(at.time_since_epoch().count(), span.count(), &sum)) {
    panic("overflow when adding duration to instant");
  }
  return Instant(Duration(sum));
}

ManualClock::ManualClock() : cell_(std::make_shared<Cell>()) { cell_->instant = std::chrono::steady_clock::now(); }

Instant ManualClock::now() const {
  PoisonMutex::Guard guard(cell_->mutex, kClockPoisoned);
  return cell_->instant;
}

// Const because only the cell behind the pointer changes; one lock spans read and write, so
// concurrent advances add up.
void ManualClock::advance(Duration span) const {
  PoisonMutex::Guard guard(cell_->mutex, kClockPoisoned);
  cell_->instant = add_duration(cell_->instant, span);
}

}  // namespace vantok::render
