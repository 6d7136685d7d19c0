// Headless driving and the wake-up deadline.

#include "vantok/tui/runtime/runtime_core.hpp"

namespace vantok::tui {

void RuntimeCore::draw_frame() {
  frame_.swap_frames();
  render::Chunk chunk(frame_);
  draw(chunk);
}

void RuntimeCore::complete_step_commit(StepOutcome& outcome) {
  work_.complete_commit();
  frame_.drop_previous_frame();
  // The next turn of step() sees this flag and resumes with an empty dispatch before it takes
  // another event.
  commit_completed_ = true;
  outcome.committed = true;
}

// Queues the new events behind the old ones, then handles them one per turn. A commit ends the
// step early; events not yet taken stay queued for the next call.
render::RenderResult<StepOutcome> RuntimeCore::step(std::span<const render::Event> events) {
  StepOutcome outcome;
  if (work_.quit) {
    outcome.should_quit = true;
    return outcome;
  }
  // Events are consumed by index, so the storage is emptied only once the index has reached the
  // end; clearing earlier would lose events left over after a commit.
  if (next_event_ == pending_events_.size()) {
    pending_events_.clear();
    next_event_ = 0;
  }
  pending_events_.insert(pending_events_.end(), events.begin(), events.end());

  if (needs_draw_ || work_.pending_commit) {
    draw_frame();
    outcome.drawn = true;
    if (work_.pending_commit) {
      complete_step_commit(outcome);
      outcome.should_quit = work_.quit;
      // The work after the commit has yet to run, so the driver is asked to come back at once
      // instead of waiting for input.
      if (!work_.quit) outcome.deadline = config_.clock->now();
      return outcome;
    }
  }

  for (;;) {
    // A resumed turn leaves the queue alone and dispatches nothing but an empty batch; the next
    // event waits one turn.
    const bool resumed = std::exchange(commit_completed_, false);
    std::optional<render::Event> event;
    if (!resumed && events_pending()) {
      event = std::move(pending_events_[next_event_++]);
    }
    bool dispatch = true;
    if (event) {
      if (const auto* resize = std::get_if<render::ResizeEvent>(&*event)) {
        frame_ = render::Buffer(resize->width, resize->height);
        needs_draw_ = true;
        // With a commit pending the resize only replaces the frame and asks for a draw; the event
        // is used up without being dispatched.
        if (work_.pending_commit) dispatch = false;
      }
    }
    if (dispatch) {
      if (event) {
        dispatch_event(std::span(&*event, 1));
      } else {
        dispatch_event({});
      }
    }
    const bool changed = process_messages();
    needs_draw_ = needs_draw_ || work_.pending_commit || event || changed;
    // Queued events share one draw: of three plain events, the first two only set needs_draw_ and
    // the third draws. A pending commit or a resumed turn draws without waiting for the queue to
    // empty.
    if (!work_.quit && needs_draw_ && (work_.pending_commit || resumed || !events_pending())) {
      draw_frame();
      outcome.drawn = true;
    }
    if (work_.pending_commit) {
      complete_step_commit(outcome);
      break;
    }
    if (work_.quit || !events_pending()) break;
  }

  outcome.should_quit = work_.quit;
  outcome.deadline = next_deadline();
  return outcome;
}

std::optional<Instant> RuntimeCore::next_deadline() const {
  if (work_.quit) return std::nullopt;
  const Instant now = config_.clock->now();
  // A frame still to draw, a step to resume after a commit or queued events:
  // a driver that asks before stepping must not wait for input.
  if (needs_draw_ || commit_completed_ || events_pending()) return now;
  std::optional<Instant> first = work_.next_deadline(now);
  std::optional<Instant> animation = next_animation_wake_;
  // Something is animating but no wake time was recorded, so one animation period from now stands
  // in for it.
  if (!animation && animations_.borrow()->is_animating()) animation = add_duration(now, core::kAnimationPeriod);
  if (animation && (!first || *animation < *first)) first = animation;
  return first;
}

// Goes through root(), which panics without a mounted tree; inline_height() checks for one first.
std::uint16_t RuntimeCore::inline_rows(std::uint16_t width, std::uint16_t limit) {
  LayoutCtx ctx;
  ctx.frame_time = config_.clock->now();
  ctx.context_setting = config_.context_flags;
  ctx.shared = &shared_;
  ctx.theme = &config_.theme;
  ctx.frame_counter = draw_count_;
  const MeasuredSize measured = root().measure(AvailableSize{AxisLimit::exactly(width), AxisLimit::at_most(limit)}, ctx);
  // The limit is applied again here, so a widget that measures taller than it was allowed cannot
  // exceed it.
  return std::min(measured.height, limit);
}

std::optional<render::Size> RuntimeCore::inline_height(std::uint16_t width, std::uint16_t height) {
  if (!config_.inline_mode || !root_) return std::nullopt;
  const std::uint16_t rows = inline_rows(width, config_.max_inline_height);
  if (rows == height) return std::nullopt;
  return render::Size{width, rows};
}

}  // namespace vantok::tui
