// Event dispatch: pointer position, hover and capture, the target and its
// route in three phases, and the fallbacks of keys nobody handled.

#include <algorithm>
#include <utility>

#include "vantok/render/panic.hpp"
#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/runtime/core/focus_sync.hpp"
#include "vantok/tui/runtime/core/tree_walk.hpp"
#include "vantok/tui/runtime/runtime_core.hpp"

namespace vantok::tui {

namespace {

using render::MouseEventKind;

// The right and bottom edges lie outside: with x 2 and right() 5, columns 2, 3 and 4 hit and 5
// does not, so adjoining rects share no cell.
bool contains(const render::Rect& r, std::uint16_t column, std::uint16_t row) {
  return r.x <= column && column < r.right() && r.y <= row && row < r.bottom();
}

const render::MouseEvent* mouse_event_of(const render::Event& event) { return std::get_if<render::MouseEvent>(&event); }

// Decides whether an event ends a running pointer capture, whoever holds it. A press of any button
// does, even over the holder itself, while letting go of Escape does not.
std::optional<CaptureLostReason> capture_loss_reason(const render::Event& event) {
  if (std::holds_alternative<render::FocusLost>(event)) return CaptureLostReason::FocusLost;
  if (std::holds_alternative<render::ResizeEvent>(event)) return CaptureLostReason::BoundsChanged;
  if (const auto* key = std::get_if<render::KeyEvent>(&event)) {
    if (key->code.is(render::KeyCode::Kind::Esc) && key->kind != render::KeyEventKind::Release) {
      return CaptureLostReason::Escape;
    }
  }
  if (const auto* mouse = mouse_event_of(event); mouse && mouse->kind == MouseEventKind::Press) {
    return CaptureLostReason::PressElsewhere;
  }
  return std::nullopt;
}

}  // namespace

// Regions are searched from the last recorded to the first, so what was drawn later wins. The
// first region under the pointer decides alone: when its widget is unregistered or lies outside
// the open modal, nothing is hovered, and regions beneath are not tried.
std::optional<WidgetPath> RuntimeCore::hit_test() const {
  if (!shared_.pointer) return std::nullopt;
  auto regions = hit_regions_.borrow();
  for (auto it = regions->rbegin(); it != regions->rend(); ++it) {
    if (!contains(it->rect, shared_.pointer->x, shared_.pointer->y)) continue;
    const FocusRegistry& registry = focus_.registry();
    if (registry.id_of(it->path) == nullptr) return std::nullopt;
    if (const FocusEntry* modal = registry.active_modal(); modal && !it->path.starts_with(modal->path)) {
      return std::nullopt;
    }
    return it->path;
  }
  return std::nullopt;
}

// Works from the event's own position and, unlike `hit_test`, checks neither the registry nor the
// modal; `route_event` applies the modal afterwards. Release and drag go to the capture holder
// wherever the pointer is.
std::optional<WidgetPath> RuntimeCore::mouse_target(const render::Event& event) const {
  const render::MouseEvent* mouse = mouse_event_of(event);
  if (mouse == nullptr) return std::nullopt;
  if (captured_ && (mouse->kind == MouseEventKind::Release || mouse->kind == MouseEventKind::Drag)) return captured_;
  auto regions = hit_regions_.borrow();
  for (auto it = regions->rbegin(); it != regions->rend(); ++it) {
    if (contains(it->rect, mouse->column, mouse->row)) return it->path;
  }
  return std::nullopt;
}

void RuntimeCore::prepare_tree() {
  // A fresh tree was just mounted with every widget synced and focus
  // settled; syncing the same tree again at once changes nothing.
  const bool fresh = !root_;
  rebuild(true);
  if (!fresh) {
    mount_pass_.mount(root(), shared_, true, tree_version_);
    sync_focus(root());
  }
  // Comes last because it judges the capture by the tree, the focus registry and the modals just
  // brought up to date.
  validate_capture();
}

void RuntimeCore::dispatch_event(std::span<const render::Event> events) {
  prepare_tree();
  {
    auto rects = drawn_rects_.borrow();
    auto regions = hit_regions_.borrow();
    for (const render::Event& event : events) {
      // A quit raised by one event drops the rest of the batch.
      if (work_.quit) break;
      dispatch_one(event);
    }
  }
  shared_.pointer_override.reset();
}

void RuntimeCore::report_input_capabilities(render::InputCapabilities capabilities) {
  observe(RuntimeInput{capabilities});
}

void RuntimeCore::observe(const RuntimeInput& input) {
  if (!config_.input_observer) return;
  if (std::optional<Message> message = config_.input_observer(input)) work_.accept_app(std::move(*message));
}

// The viewport is set for this batch only. When its origin moved during a capture, the request
// filed here is settled by `validate_capture` inside `prepare_tree`, before the first event is
// routed. The result tells whether there were events, not whether a widget handled them.
bool RuntimeCore::dispatch_event_in_viewport(std::span<const render::Event> events, const render::Rect& viewport) {
  const std::pair<std::uint16_t, std::uint16_t> origin{viewport.x, viewport.y};
  if (last_viewport_origin_ && *last_viewport_origin_ != origin && captured_) {
    shared_.capture_lost_request = CaptureLostRequest{*captured_, CaptureLostReason::BoundsChanged};
  }
  last_viewport_origin_ = origin;
  viewport_ = viewport;
  dispatch_event(events);
  viewport_.reset();
  return !events.empty();
}

void RuntimeCore::dispatch_one(render::Event event) {
  shared_.pointer_override.reset();
  bool inside = true;
  if (render::MouseEvent* mouse = std::get_if<render::MouseEvent>(&event); mouse && viewport_) {
    // Signed: a captured drag above or left of the viewport is negative.
    const std::int32_t dx = std::int32_t{mouse->column} - viewport_->x;
    const std::int32_t dy = std::int32_t{mouse->row} - viewport_->y;
    inside = dx >= 0 && dy >= 0 && dx < viewport_->width && dy < viewport_->height;
    const bool captured_motion =
        captured_ && (mouse->kind == MouseEventKind::Release || mouse->kind == MouseEventKind::Drag);
    // A mouse event outside the viewport ends here: nobody is called, the observer included, and
    // the hover is cleared. Only a drag or release of a captured pointer goes on.
    if (!inside && !captured_motion) {
      shared_.pointer.reset();
      if (shared_.hovered) {
        shared_.hovered.reset();
        shared_.changed = true;
      }
      return;
    }
    // The override keeps the true signed position, which the event's unsigned fields cannot hold:
    // with the viewport at x 10 and the mouse at column 7, dx is -3 here, while the event gets a
    // clamped column.
    shared_.pointer_override = Offset{dx, dy};
    mouse->column = cells::clamp(dx);
    mouse->row = cells::clamp(dy);
  }
  const Instant now = config_.clock->now();

  if (captured_) {
    if (std::optional<CaptureLostReason> reason = capture_loss_reason(event)) {
      // The capture is taken out before its holder is told, so the notice runs with no capture in
      // place.
      const WidgetPath target = *std::exchange(captured_, std::nullopt);
      captured_bounds_.reset();
      const bool handled = dispatch_to_path(target, *reason, now);
      // An Escape the holder handled is used up by ending the capture. With other reasons the
      // event goes on, so a press elsewhere still reaches the widget under it.
      if (*reason == CaptureLostReason::Escape && handled) return;
    }
  }

  if (const render::MouseEvent* mouse = mouse_event_of(event)) {
    if (inside) {
      shared_.pointer = render::Position{mouse->column, mouse->row};
    } else {
      // A captured drag outside the viewport leaves no pointer position, so `hit_test` below
      // clears the hover while the holder still gets the event.
      shared_.pointer.reset();
    }
  } else if (std::holds_alternative<render::FocusLost>(event) || std::holds_alternative<render::ResizeEvent>(event)) {
    shared_.pointer.reset();
  }

  std::optional<WidgetPath> hovered = hit_test();
  if (hovered != shared_.hovered) {
    shared_.hovered = std::move(hovered);
    shared_.changed = true;
  }

  if (config_.input_observer) observe(RuntimeInput{event});
  // A resize is shown to the observer and can end a capture, but no widget receives it as an
  // event.
  if (std::holds_alternative<render::ResizeEvent>(event)) return;
  route_event(event, now);
}

void RuntimeCore::route_event(const render::Event& event, Instant now) {
  // A button-up goes to the widget that held the capture, although the
  // capture ends here: the target is taken before the capture changes.
  std::optional<WidgetPath> target;
  if (const render::MouseEvent* mouse = mouse_event_of(event)) {
    target = mouse_target(event);
    if (mouse->kind == MouseEventKind::Release) {
      captured_.reset();
    } else if (mouse->kind == MouseEventKind::Press && mouse->button == render::MouseButton::Left) {
      // A left press captures its target without being asked; a press on empty space leaves no
      // capture. The bounds stored with it let `validate_capture` notice later that the target or
      // something around it moved.
      captured_ = target;
      captured_bounds_ = target ? std::optional(ancestor_bounds(*target)) : std::nullopt;
      if (target) focus_.request_focus(*target);
    }
  } else if (const WidgetPath* focused = focus_.focused_path()) {
    target = *focused;
  }
  const FocusEntry* modal = focus_.registry().active_modal();
  // With a modal open, a target outside it, or none at all, becomes the modal itself, so nothing
  // beneath the modal is addressed.
  if (modal && (!target || !target->starts_with(modal->path))) target = modal->path;
  shared_.event_target = target;

  // The route's storage is kept from event to event.
  std::vector<core::RouteFrame> route = std::move(route_scratch_);
  core::find_widget_by_path(root(), target, false, route);
  // Drops the frames above the modal too; otherwise its ancestors would see the event on the way
  // down and while bubbling.
  if (modal) core::retain_under_path(route, modal->path);

  bool handled = false;
  auto deliver = [&](const core::RouteFrame& frame, EventPhase phase) {
    Handled outcome = call_handler(
        frame, [&event](const Widget& w, EventCtx& ctx) { w.handle_event(event, ctx); }, phase, handled, now);
    // Applied after each handler, so the next one on the route already sees the new focus.
    apply_focus_request(outcome.focus_request);
    // Once set, this stays set and is passed on to later handlers, but it does not end the route;
    // only `stop` does.
    handled = handled || outcome.handled;
    return !outcome.stop;
  };
  if (!route.empty()) {
    const std::size_t last = route.size() - 1;
    bool go_on = true;
    // For a route of root, panel, button: root and panel get Down, button gets Target, then panel
    // and root get Bubbling. A route of one widget has the Target phase alone.
    for (std::size_t i = 0; go_on && i < last; ++i) go_on = deliver(route[i], EventPhase::Down);
    if (go_on) go_on = deliver(route[last], EventPhase::Target);
    for (std::size_t i = last; go_on && i-- > 0;) go_on = deliver(route[i], EventPhase::Bubbling);
  }

  route_scratch_ = std::move(route);
  // Capture requests made by handlers wait until the whole route has run, so they cannot redirect
  // the event that caused them.
  process_capture_requests(now);

  if (const auto* key = std::get_if<render::KeyEvent>(&event)) {
    if (handled) {
      if (config_.shell) config_.shell->clear_pending();
    } else if (key->kind != render::KeyEventKind::Release) {
      handle_unhandled_key(*key, now);
    }
  }
}

void RuntimeCore::process_capture_requests(Instant now) {
  if (std::optional<CaptureRequest> request = std::exchange(shared_.capture_request, std::nullopt)) {
    if (request->capture) {
      // The old holder hears of its loss before the new one is recorded. A widget asking again for
      // a capture it already has gets no notice; only its bounds are refreshed.
      if (captured_ && *captured_ != request->path) {
        dispatch_to_path(*captured_, CaptureLostReason::PressElsewhere, now);
      }
      captured_bounds_ = ancestor_bounds(request->path);
      // A release counts only when it comes from the present holder; from another widget it
      // changes nothing.
      captured_ = std::move(request->path);
    } else if (captured_ == request->path) {
      captured_.reset();
      captured_bounds_.reset();
    }
  }
  if (std::optional<CaptureLostRequest> lost = std::exchange(shared_.capture_lost_request, std::nullopt)) {
    // The request may name an ancestor: every holder at or below that path loses the capture.
    if (captured_ && captured_->starts_with(lost->path)) {
      const WidgetPath target = *std::exchange(captured_, std::nullopt);
      captured_bounds_.reset();
      dispatch_to_path(target, lost->reason, now);
    }
  }
}

// Fallbacks in order of rank: Tab, shell, exit key, commands, plain bindings. Tab is taken before
// the shell sees it and clears whatever the shell had pending.
void RuntimeCore::handle_unhandled_key(const render::KeyEvent& key, Instant now) {
  if (key.code.is(render::KeyCode::Kind::Tab)) {
    if (key.modifiers.contains(render::KeyModifiers::SHIFT)) {
      focus_.focus_prev();
    } else {
      focus_.focus_next();
    }
    dispatch_to_focus(now);
    if (config_.shell) config_.shell->clear_pending();
    return;
  }
  const FocusEntry* modal = focus_.registry().active_modal();
  if (config_.shell) {
    std::optional<WidgetId> modal_id = modal ? focus_.lookup(modal->path) : std::nullopt;
    ShellOutcome outcome = config_.shell->handle_key(key, focus_.focused(), modal_id, now);
    if (outcome.kind() == ShellOutcome::Kind::Pending) return;
    if (outcome.kind() == ShellOutcome::Kind::Message) {
      work_.accept_app(std::move(outcome.message()));
      return;
    }
  }
  // An open modal leaves the shell as the only fallback besides Tab; exit key, commands and
  // bindings are off.
  if (modal) return;
  if (config_.exit_key.matches(key)) {
    work_.record_exit(ExitReason::ExitKey, true);
    work_.quit = true;
    return;
  }
  // The first enabled command with the same code and modifiers ends the search. If its handler
  // gives no message, the key still falls through to the bindings below, which compare the code
  // alone and ignore modifiers.
  for (Command& command : config_.commands) {
    if (!command.enabled || command.key.code != key.code || command.key.modifiers != key.modifiers) continue;
    if (std::optional<Message> message = command.handler(key)) {
      work_.accept_app(std::move(*message));
      return;
    }
    break;
  }
  if (auto it = config_.key_bindings.find(key.code); it != config_.key_bindings.end()) {
    work_.accept_app(it->second());
  }
}

}  // namespace vantok::tui
