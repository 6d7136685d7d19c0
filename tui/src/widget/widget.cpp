/*
 * Gives widgets their default behaviour: draw nothing, ignore events, have no children and fill
 * the space. Sizing forms a chain in which measure asks size_hint and size_hint asks size_spec, so
 * overriding the last is enough to change all three.
 */
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

void SyncCtx::request_capture_loss(CaptureLostReason reason) const {
  // There is a single slot, so a later request replaces an earlier one.
  shared.capture_lost_request = CaptureLostRequest{path, reason};
}

void Widget::sync_state(SyncCtx&) const {}
void Widget::render(Chunk&, const RenderCtx&) const {}
LayoutNode Widget::layout(const Rect&, const LayoutCtx&) const { return {}; }
void Widget::handle_event(const Event&, EventCtx&) const {}
// Losing capture reaches handle_event as a lost focus, so a widget that ends its drag on that
// event needs no override.
void Widget::capture_lost(CaptureLostReason, EventCtx& ctx) const {
  static const Event focus_lost{render::FocusLost{}};
  handle_event(focus_lost, ctx);
}
bool Widget::retains_capture() const { return true; }
void Widget::focus_gained(EventCtx&) const {}
bool Widget::update_transitions(TransitionCtx&) const { return false; }
const WidgetTimelines* Widget::timeline() const { return nullptr; }
std::optional<TransitionSpec> Widget::layout_transition() const { return std::nullopt; }
const SharedTransition* Widget::shared_transition() const { return nullptr; }
BoundsMode Widget::bounds_mode() const { return BoundsMode::LayoutRect; }
SizeSpec Widget::size_spec() const { return SizeSpec::fill(); }
SizeHint Widget::size_hint() const { return SizeHint::from_spec(size_spec()); }
SizeHint Widget::size_hint_in(const LayoutCtx&) const { return size_hint(); }
// Reads size_hint directly, so overriding size_hint_in alone does not change the measured size.
MeasuredSize Widget::measure(AvailableSize available, const LayoutCtx&) const {
  return measure_hint(size_hint(), available);
}
FocusPolicy Widget::focus_policy() const { return FocusPolicy::none(); }
bool Widget::is_modal() const { return false; }
std::span<const WidgetBox> Widget::children() const { return {}; }
std::span<const WidgetBox> Widget::retained_children() const { return {}; }
std::optional<std::string_view> Widget::key() const { return std::nullopt; }
std::optional<std::string_view> Widget::resource_scope() const { return std::nullopt; }

// A key keeps a child's identity when its siblings are reordered; without one, identity follows
// the position.
IdSegment child_segment(const Widget& child, std::size_t position) {
  if (auto key = child.key()) return IdSegment::key(*key);
  return IdSegment::index(position);
}

}  // namespace vantok::tui
