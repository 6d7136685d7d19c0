#pragma once
// The timing of animation-frame subscribers: a frame counter and the
// instants of the first and the last tick.

#include <cstdint>
#include <optional>

#include "vantok/tui/time.hpp"

namespace vantok::tui {

struct FrameTime {
  std::uint64_t frame = 0;  // the first tick is frame 0
  Instant now;
  Duration delta{0};    // since the previous tick; zero on the first
  Duration elapsed{0};  // since the first tick
};

class FrameClock {
 public:
  FrameTime tick(Instant now);
  // After a pause: the next tick measures its delta from `now`, not from the
  // tick before the pause; nothing before the first tick.
  void rest(Instant now);
  const std::optional<Instant>& last() const { return last_; }

 private:
  std::uint64_t frame_ = 0;
  std::optional<Instant> start_;
  std::optional<Instant> last_;
};

}  // namespace vantok::tui
