/*
 * Flattens a tree of steps, sequences, parallels and staggers into steps with start offsets, and
 * samples those steps for a running timeline. Scheduling walks the tree depth first, handing each
 * child its start and getting back its end; an empty end means it never finishes. The state of a
 * playing timeline schedules from zero on each query and compares the offsets with the time since
 * its start. Scaling builds a new tree and leaves the old one alone.
 */
#include "vantok/tui/timeline.hpp"

#include <limits>

#include "vantok/render/panic.hpp"

namespace vantok::tui {

namespace {

constexpr Duration kMaxDuration = Duration::max();

Duration checked_add(Duration a, Duration b) {
  if (b > Duration::zero() && a > kMaxDuration - b) panic("overflow when adding durations");
  return a + b;
}

// Compares by division so that the product is never formed when it would overflow; the zero test
// keeps that division valid.
Duration saturating_mul(Duration d, std::uint64_t n) {
  if (n != 0 && static_cast<std::uint64_t>(d.count()) > static_cast<std::uint64_t>(kMaxDuration.count()) / n) {
    return kMaxDuration;
  }
  return Duration(d.count() * static_cast<Duration::rep>(n));
}

// An endless side wins: if either end is missing, the combined end is missing too.
std::optional<Duration> later(std::optional<Duration> a, std::optional<Duration> b) {
  if (!a || !b) return std::nullopt;
  return std::max(*a, *b);
}

bool children_equal(const std::vector<Timeline>& a, const std::vector<Timeline>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a[i].equals(b[i])) return false;
  }
  return true;
}

std::vector<Timeline> scaled_children(const std::vector<Timeline>& children, const MotionSettings& settings) {
  std::vector<Timeline> out;
  out.reserve(children.size());
  for (const Timeline& c : children) out.push_back(c.scaled(settings));
  return out;
}

}  // namespace

StepEffect StepEffect::scaled(const MotionSettings& settings) const {
  if (!transition_) return *this;
  return StepEffect(transition_->scaled(settings));
}

Timeline Timeline::scaled(const MotionSettings& settings) const {
  return std::visit(
      [&](const auto& node) -> Timeline {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, TimelineStep>) {
          return Timeline(TimelineStep{node.animation.scaled(settings), node.effect.scaled(settings)});
        } else if constexpr (std::is_same_v<T, Stagger>) {
          return Timeline(Stagger{scaled_children(node.children, settings), settings.scale_interval(node.interval)});
        } else {
          // Sequence and Parallel both hold nothing but children, so one branch rebuilds either.
          return Timeline(T{scaled_children(node.children, settings)});
        }
      },
      node_);
}

// Appends the steps below this node to `out` and returns the node's end. The entries point into
// this tree, so it must outlive them and stay unchanged.
std::optional<Duration> Timeline::schedule_into(Duration start, std::vector<ScheduledStep>& out) const {
  if (const auto* step = std::get_if<TimelineStep>(&node_)) {
    out.push_back({step, start});
    const Animation& a = step->animation;
    if (a.repeat.kind() == Repeat::Kind::Infinite) return std::nullopt;
    // The offset pushed above leaves out the delay, since sampling handles it, but the end
    // includes it: a delay of 100 ms and two cycles of 200 ms end 500 ms after `start`.
    return checked_add(checked_add(start, a.delay), saturating_mul(a.duration, a.repeat.cycles()));
  }
  if (const auto* seq = std::get_if<Sequence>(&node_)) {
    Duration at = start;
    for (const Timeline& child : seq->children) {
      std::optional<Duration> end = child.schedule_into(at, out);
      // What follows an endless child would never start, so it is not scheduled at all.
      if (!end) return std::nullopt;
      at = *end;
    }
    return at;
  }
  if (const auto* par = std::get_if<Parallel>(&node_)) {
    std::optional<Duration> end = start;
    for (const Timeline& child : par->children) end = later(end, child.schedule_into(start, out));
    return end;
  }
  const auto& stagger = std::get<Stagger>(node_);
  std::optional<Duration> end = start;
  for (std::size_t i = 0; i < stagger.children.size(); ++i) {
    // With an interval of 50 ms, child 2 starts 100 ms after `start`, whether or not the earlier
    // children have ended.
    Duration at = checked_add(start, saturating_mul(stagger.interval, i));
    end = later(end, stagger.children[i].schedule_into(at, out));
  }
  return end;
}

Schedule Timeline::schedule(Duration start) const {
  Schedule s;
  s.end = schedule_into(start, s.steps);
  return s;
}

bool Timeline::equals(const Timeline& other) const {
  if (node_.index() != other.node_.index()) return false;
  return std::visit(
      [&](const auto& node) -> bool {
        using T = std::decay_t<decltype(node)>;
        // The index check above guarantees that the other node holds the same type, so this get
        // cannot throw.
        const T& o = std::get<T>(other.node_);
        if constexpr (std::is_same_v<T, TimelineStep>) {
          return node == o;
        } else if constexpr (std::is_same_v<T, Stagger>) {
          return node.interval == o.interval && children_equal(node.children, o.children);
        } else {
          return children_equal(node.children, o.children);
        }
      },
      node_);
}

bool TimelineState::is_finished(Instant now) const {
  Schedule s = timeline.schedule(Duration::zero());
  if (!s.end) return false;
  return saturating_elapsed(now, start) >= *s.end;
}

std::vector<TimelineValue> TimelineState::values(Instant now) const {
  const Duration e = saturating_elapsed(now, start);
  std::vector<TimelineValue> out;
  for (const ScheduledStep& s : timeline.schedule(Duration::zero()).steps) {
    // Steps not yet reached are left out; a step still in its own delay is included.
    if (e < s.offset) continue;
    AnimationSample sample = s.step->animation.sample(e - s.offset);
    out.push_back({*s.step, sample.progress, sample.finished});
  }
  return out;
}

}  // namespace vantok::tui
