#pragma once
// The timing record of every animation (`Animation`) and the runtime's
// motion settings that adjust animations before they start.

#include <cstdint>
#include <utility>

#include "vantok/tui/easing.hpp"
#include "vantok/tui/time.hpp"

namespace vantok::tui {

class Repeat {
 public:
  enum class Kind : std::uint16_t { Once = 0, Times = 1, Infinite = 2 };
  static constexpr Repeat once() { return Repeat(Kind::Once, 0); }
  static constexpr Repeat count(std::uint16_t n) { return Repeat(Kind::Times, n); }
  static constexpr Repeat infinite() { return Repeat(Kind::Infinite, 0); }
  constexpr Kind kind() const { return kind_; }
  constexpr std::uint16_t value() const { return count_; }
  // Cycles of a finite repeat: 1 for Once, max(n, 1) for Times(n).
  constexpr std::uint32_t cycles() const { return kind_ == Kind::Times && count_ > 0 ? count_ : 1; }
  friend constexpr bool operator==(Repeat a, Repeat b) {
    return a.kind_ == b.kind_ && (a.kind_ != Kind::Times || a.count_ == b.count_);
  }

 private:
  constexpr Repeat(Kind kind, std::uint16_t count) : kind_(kind), count_(count) {}
  Kind kind_ = Kind::Once;
  std::uint16_t count_ = 0;
};

enum class Direction : std::uint8_t { Normal = 0, Reverse = 1, Alternate = 2 };

struct MotionSettings;

struct AnimationSample {
  bool finished = false;
  double progress = 0.0;
  friend bool operator==(const AnimationSample&, const AnimationSample&) = default;
};

struct Animation {
  Duration duration{};
  Duration delay{};
  Easing easing;
  Repeat repeat = Repeat::once();
  Direction direction = Direction::Normal;

  static Animation of(Duration duration, Easing easing) { return Animation{duration, {}, easing}; }

  // The eased progress at `elapsed` since the start. A finished sample is
  // always progress 1: a finished transition lands on its target.
  AnimationSample sample(Duration elapsed) const;
  // This animation as it is stored when started under `settings`.
  Animation scaled(const MotionSettings& settings) const;

  friend bool operator==(const Animation&, const Animation&) = default;
};

struct MotionSettings {
  Duration frame_interval = Duration(16'000'000);
  double speed = 1.0;
  bool enabled = true;
  bool reduced_motion = false;
  bool fixed_step = false;

  bool jumps() const { return !enabled || reduced_motion; }
  // A stagger interval adjusted like the animations it spaces out.
  Duration scale_interval(Duration interval) const;
  friend bool operator==(const MotionSettings&, const MotionSettings&) = default;
};

}  // namespace vantok::tui
