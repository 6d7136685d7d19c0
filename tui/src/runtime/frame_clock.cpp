/*
 * Numbers frames from the stored counter and measures the time since the previous and the first
 * tick, both zero at first.
 */
#include "vantok/tui/runtime/frame_clock.hpp"

namespace vantok::tui {

FrameTime FrameClock::tick(Instant now) {
  if (!start_) start_ = now;
  FrameTime time{frame_, now, last_ ? saturating_elapsed(now, *last_) : Duration::zero(),
                 saturating_elapsed(now, *start_)};
  last_ = now;
  ++frame_;
  return time;
}

void FrameClock::rest(Instant now) {
  // Before the first tick there is nothing to move, and the first delta stays zero.
  if (last_) last_ = now;
}

}  // namespace vantok::tui
