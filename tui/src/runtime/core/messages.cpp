// The message pass: everything that fell due or arrived goes through the
// app's update in bounded amounts; then transitions and animations advance.

#include <utility>

#include "vantok/render/panic.hpp"
#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/runtime/core/tree_walk.hpp"
#include "vantok/tui/runtime/runtime_core.hpp"
#include "vantok/tui/transition_ctx.hpp"

namespace vantok::tui {

namespace {

// The path, id and keyed id of the widget being visited, stepped into each
// child and back in place.
struct Cursor {
  WidgetPath path;
  WidgetId id;
  WidgetId keyed_id;
};

// Depth first over `children`: every widget re-targets its transitions.
bool broadcast(const Widget& widget, Cursor& at, const TransitionCtx& base) {
  // Each widget gets its own copy of the base, so a path and id set here do not reach its
  // siblings.
  TransitionCtx ctx = base;
  ctx.path = at.path;
  ctx.id = at.id;
  bool started = widget.update_transitions(ctx);
  std::size_t position = 0;
  for (const WidgetBox& child : widget.children()) {
    // Counts keyed children too, so an index segment is the child's place among all its siblings.
    const IdSegment segment = child_segment(*child, position++);
    // The recursive call stands first in the `||`: the other way round, one started transition
    // would keep all later siblings from being visited.
    detail::step_through(at, segment, [&] { started = broadcast(*child, at, base) || started; });
  }
  return started;
}

}  // namespace

// Takes at most one budget of messages per pass, so a busy sender cannot hold up drawing and
// input.
void RuntimeCore::receive_channel() {
  for (std::size_t received = 0; received < core::kPassBudget;) {
    std::optional<RuntimeMessage> message = channel_.receiver.try_recv();
    if (!message) return;
    ++received;
    std::visit(
        [this](auto& m) {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, RuntimeMessage::App>) {
            work_.accept_app(std::move(m.message));
          } else if constexpr (std::is_same_v<M, RuntimeMessage::FromTask>) {
            work_.accept_task_message(m.origin.task_id, m.origin.generation, std::move(m.message));
          } else {
            work_.accept_task_done(m);
          }
        },
        message->value);
    // With the budget used up, more may be waiting whose wakes are already spent; this asks for
    // another pass.
    if (received == core::kPassBudget) wake_.wake();
  }
}

void RuntimeCore::deliver(Message message, UpdateContext& context) {
  // The model is moved out for the update and put back before the gates are refreshed and the tree
  // is rebuilt.
  AnyBox model = std::move(state_mut());
  update_(model, std::move(message), context);
  state_ = std::move(model);
  // Also a change the view does not show may start or stop what a gate
  // holds back.
  refresh_gates();
  // An update that reports no change saves the rebuild.
  if (context.unchanged) return;
  mark_stale();
  rebuild(false);
}

// Gives layout changed, repaint and animating, in that order. The mutable borrow of the store ends
// on return, before `process_messages` borrows it again to tick.
std::tuple<bool, bool, bool> RuntimeCore::broadcast_transitions(Instant t) {
  auto store = animations_.borrow_mut();
  TransitionCtx base;
  base.focused = focus_.focused() ? &*focus_.focused() : nullptr;
  base.hovered = shared_.hovered;
  base.frame_time = t;
  base.motion = config_.motion;
  base.tokens = config_.theme.motion;
  base.store = &*store;
  Cursor at;
  const bool started = broadcast(root(), at, base);
  return {false, started, started};
}

bool RuntimeCore::process_messages() {
  if (work_.pending_commit) return true;
  if (work_.quit) {
    shutdown();
    return false;
  }
  work_.collect_due(config_.clock->now());
  // The channel is emptied into `work_` before the inbox runs, so what just arrived can be
  // delivered in this pass.
  receive_channel();
  work_.run_intervals();
  work_.run_frame_subscribers();
  const bool delivered =
      work_.run_inbox([this](Message message, UpdateContext& context) { deliver(std::move(message), context); });
  // A quit raised during an update leaves at once; the check at the top shuts the runtime down on
  // the next call.
  if (work_.quit) return false;

  work_.tasks.prune();
  refresh_theme();
  rebuild(true);
  if (delivered) mount_pass_.mount(root(), shared_, true, tree_version_);

  bool layout_changed = false, repaint = false, animating = false, busy = false;
  if (root_) {
    const Instant t = frame_time();
    std::tie(layout_changed, repaint, animating) = broadcast_transitions(t);
    // Ticked after the broadcast and with the same time, so transitions started just now are
    // included.
    const bool running = animations_.borrow_mut()->tick(t);
    busy = running || !layers_.empty();
  }
  // Each flag is read and cleared in one step, so a request counts for one pass.
  const bool layout_dirty = std::exchange(shared_.relayout, false);
  const bool repaint_requested = std::exchange(shared_.changed, false);
  const bool animation_requested = std::exchange(shared_.animation_request, false);
  if (layout_dirty || layout_changed) layout_cache_.clear();
  // Exit layers count as busy, so departing widgets keep getting frames. With nothing moving, the
  // wake is dropped and no frames are asked for.
  if (animation_requested || animating || busy) {
    next_animation_wake_ = add_duration(config_.clock->now(), core::kAnimationPeriod);
  } else {
    next_animation_wake_.reset();
  }
  return delivered || repaint || busy || repaint_requested || layout_dirty || layout_changed;
}

}  // namespace vantok::tui
