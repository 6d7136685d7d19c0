// Calling widget handlers along routes: event contexts, capture-lost and
// focus notices, focus requests, the pointer capture check.

#include <utility>

#include "vantok/render/panic.hpp"
#include "vantok/tui/runtime/runtime_core.hpp"

namespace vantok::tui {

// The context points at `messages` and at runtime state instead of owning them, so it must not
// outlive the handler call. Through `shared`, handlers leave requests such as a capture, which the
// caller picks up afterwards.
EventCtx RuntimeCore::event_ctx(const core::RouteFrame& frame, EventPhase phase, bool already_handled, Instant now,
                                std::vector<Message>& messages) const {
  EventCtx ctx;
  ctx.path = frame.path;
  ctx.id = frame.id;
  ctx.keyed_id = frame.keyed_id;
  ctx.focused = focus_.focused() ? &*focus_.focused() : nullptr;
  ctx.now = now;
  ctx.context_setting = config_.context_flags;
  ctx.shared = const_cast<SharedState*>(&shared_);
  ctx.messages = &messages;
  ctx.bounds = &drawn_rects_;
  ctx.theme = &config_.theme;
  ctx.frame_counter = draw_count_;
  ctx.already_handled = already_handled;
  ctx.phase = phase;
  return ctx;
}

// Messages are gathered locally and handed to `work_` in order once the handler has returned. The
// focus request is only passed back; applying it is up to the caller.
RuntimeCore::Handled RuntimeCore::call_handler(const core::RouteFrame& frame, const HandlerCall& call,
                                               EventPhase phase, bool already_handled, Instant now) {
  std::vector<Message> messages;
  EventCtx ctx = event_ctx(frame, phase, already_handled, now, messages);
  call(*frame.widget, ctx);
  for (Message& message : messages) work_.accept_app(std::move(message));
  return Handled{std::move(ctx.focus_request), ctx.handled, ctx.stop};
}

// Calls the target alone, without its ancestors. A route that ends at another path means the
// target was not found, and the result is false as if it had not handled the notice.
bool RuntimeCore::dispatch_to_path(const WidgetPath& target, CaptureLostReason reason, Instant now) {
  std::vector<core::RouteFrame> route = core::find_widget_by_path(root(), target, true);
  if (route.back().path != target) return false;
  Handled outcome = call_handler(
      route.back(), [reason](const Widget& w, EventCtx& ctx) { w.capture_lost(reason, ctx); }, EventPhase::Target,
      false, now);
  apply_focus_request(outcome.focus_request);
  return outcome.handled;
}

void RuntimeCore::dispatch_to_focus(Instant now) {
  std::optional<WidgetPath> focused;
  if (const WidgetPath* path = focus_.focused_path()) focused = *path;
  // The route is fixed before the first call: a focus request from one handler moves the focus,
  // but not who else is told in this round.
  const std::vector<core::RouteFrame> route = core::find_widget_by_path(root(), focused, false);
  for (std::size_t i = 0; i < route.size(); ++i) {
    // Ancestors are told on the way down and the last widget as the target; there is no bubbling
    // here.
    const EventPhase phase = i + 1 == route.size() ? EventPhase::Target : EventPhase::Down;
    Handled outcome = call_handler(
        route[i], [](const Widget& w, EventCtx& ctx) { w.focus_gained(ctx); }, phase, false, now);
    apply_focus_request(outcome.focus_request);
  }
}

void RuntimeCore::apply_focus_request(const std::optional<FocusRequest>& request) {
  if (!request) return;
  std::visit(
      [this](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, FocusRequest::Focus>) {
          focus_.request_focus(r.path);
        } else if constexpr (std::is_same_v<R, FocusRequest::Blur>) {
          focus_.blur();
        } else if constexpr (std::is_same_v<R, FocusRequest::Next>) {
          focus_.focus_next();
        } else if constexpr (std::is_same_v<R, FocusRequest::Prev>) {
          focus_.focus_prev();
        } else if constexpr (std::is_same_v<R, FocusRequest::NextIn>) {
          focus_.focus_next_in(r.scope);
        } else {
          focus_.focus_prev_in(r.scope);
        }
      },
      request->value);
}

// Paths without a drawn rect are left out, so a list that became shorter also counts as changed
// when `validate_capture` compares it.
std::vector<render::Rect> RuntimeCore::ancestor_bounds(const WidgetPath& path) const {
  std::vector<render::Rect> out;
  auto table = drawn_rects_.borrow();
  for (const WidgetPath& prefix : path.ancestors()) {
    if (auto it = table->find(prefix); it != table->end()) out.push_back(it->second);
  }
  return out;
}

// Ends a capture that no longer holds. The reasons are tried in order: a pending request, an open
// modal, then registration, the widget's own wish and its bounds, so the holder hears one reason
// even if several apply.
void RuntimeCore::validate_capture() {
  if (!captured_) {
    // Without a capture a pending request is void; kept, it would strike the next holder.
    shared_.capture_lost_request.reset();
    return;
  }
  const WidgetPath target = *captured_;
  const std::vector<core::RouteFrame> route = core::find_widget_by_path(root(), target, false);
  const bool retains = route.back().path == target && route.back().widget->retains_capture();
  std::optional<CaptureLostReason> reason;
  if (std::optional<CaptureLostRequest> pending = std::exchange(shared_.capture_lost_request, std::nullopt);
      pending && target.starts_with(pending->path)) {
    reason = pending->reason;
  } else if (const FocusEntry* modal = focus_.registry().active_modal(); modal && !target.starts_with(modal->path)) {
    reason = CaptureLostReason::OutsideModal;
  } else {
    const bool registered = focus_.registry().contains_path(target);
    if (retains && registered) {
      // The only way a capture survives. If an ancestor's rect moved from y 4 to y 5 since the
      // press, the lists differ and the capture ends; without stored bounds there is nothing to
      // compare.
      if (!captured_bounds_ || ancestor_bounds(target) == *captured_bounds_) return;
      reason = CaptureLostReason::BoundsChanged;
    } else {
      // A widget missing from the registry is reported as unregistered, even if it would have kept
      // the capture.
      reason = registered ? CaptureLostReason::Declined : CaptureLostReason::Unregistered;
    }
  }
  auto rects = drawn_rects_.borrow();
  // If the widget is gone, nobody is told, but the capture is cleared below all the same.
  dispatch_to_path(target, *reason, config_.clock->now());
  rects.release();
  captured_.reset();
  captured_bounds_.reset();
}

}  // namespace vantok::tui
