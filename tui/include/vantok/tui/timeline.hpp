#pragma once
// Timelines: trees of timed steps run in sequence, in parallel or staggered,
// started once and sampled every frame.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "vantok/tui/animation.hpp"
#include "vantok/tui/time.hpp"
#include "vantok/tui/transition_spec.hpp"

namespace vantok::tui {

// What a step does, carried for its readers: plain codes 0 to 4 (the
// departing-widget shrink reads 1, 2 and 3) or a rectangle transition.
class StepEffect {
 public:
  static constexpr StepEffect code(std::uint8_t c) { return StepEffect(c); }
  static StepEffect transition(TransitionSpec spec) { return StepEffect(std::move(spec)); }

  // The plain code; none for a transition effect.
  std::optional<std::uint8_t> plain_code() const {
    return transition_ ? std::nullopt : std::optional<std::uint8_t>(code_);
  }
  StepEffect scaled(const MotionSettings& settings) const;
  friend bool operator==(const StepEffect&, const StepEffect&) = default;

 private:
  constexpr explicit StepEffect(std::uint8_t c) : code_(c) {}
  explicit StepEffect(TransitionSpec spec) : transition_(std::move(spec)) {}
  std::uint8_t code_ = 0;
  std::optional<TransitionSpec> transition_;
};

struct TimelineStep {
  Animation animation;
  StepEffect effect = StepEffect::code(0);
  friend bool operator==(const TimelineStep&, const TimelineStep&) = default;
};

struct TimelineValue {
  TimelineStep step;
  double progress = 0.0;
  bool finished = false;
};

struct ScheduledStep {
  const TimelineStep* step;
  Duration offset;
};

struct Schedule {
  std::vector<ScheduledStep> steps;
  // Absent: the timeline never ends.
  std::optional<Duration> end;
};

class Timeline {
 public:
  struct Sequence {
    std::vector<Timeline> children;
  };
  struct Parallel {
    std::vector<Timeline> children;
  };
  struct Stagger {
    std::vector<Timeline> children;
    Duration interval{};
  };

  static Timeline step(TimelineStep step) { return Timeline(std::move(step)); }
  static Timeline step(Animation animation, StepEffect effect = StepEffect::code(0)) {
    return Timeline(TimelineStep{animation, std::move(effect)});
  }
  static Timeline sequence(std::vector<Timeline> children) { return Timeline(Sequence{std::move(children)}); }
  static Timeline parallel(std::vector<Timeline> children) { return Timeline(Parallel{std::move(children)}); }
  static Timeline stagger(std::vector<Timeline> children, Duration interval) {
    return Timeline(Stagger{std::move(children), interval});
  }

  // Every step's animation (and a transition effect's) adjusted to the
  // motion settings, stagger intervals likewise; the structure unchanged.
  Timeline scaled(const MotionSettings& settings) const;
  // The steps in depth-first order with their start offsets, and the end.
  // The schedule points into this timeline.
  Schedule schedule(Duration start) const;
  // Structural equality with exact durations; NaN parameters never equal.
  bool equals(const Timeline& other) const;

 private:
  using Node = std::variant<TimelineStep, Sequence, Parallel, Stagger>;
  explicit Timeline(Node node) : node_(std::move(node)) {}
  std::optional<Duration> schedule_into(Duration start, std::vector<ScheduledStep>& out) const;
  Node node_;
};

// A widget's enter and exit timelines, what `Widget::timeline` describes.
struct WidgetTimelines {
  std::optional<Timeline> enter;
  std::optional<Timeline> exit;
};

// A running timeline.
struct TimelineState {
  Instant start;
  Timeline timeline;
  bool active = false;

  bool is_finished(Instant now) const;
  std::vector<TimelineValue> values(Instant now) const;
};

}  // namespace vantok::tui
